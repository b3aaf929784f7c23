/*
 * Starts another program as its own process, from an argument list rather than a shell command
 * line, and reports whether it started and, when waited for, how it ended. spawnProgram builds a
 * null-ended argv from the program name and copies of the arguments. prepare then fills the spawn
 * attributes (default handling for every signal, an empty mask, optionally a new session) and a
 * file action that closes descriptors from 3 up. posix_spawnp runs the program, searching PATH,
 * with this process's environment. Afterwards the call blocks in waitpid, polls through
 * waitAWhile, or leaves the reaping to a detached thread, and fillExitStatus turns a wait status
 * into the result.
 */
#include "platform/spawn.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace zandrel::platform {

namespace {

// RAII for the two posix_spawn attribute objects.
class SpawnAttributes {
public:
    // ok_ records whether init succeeded, so the destructor destroys only an initialised object
    // and prepare can refuse to use one that failed.
    SpawnAttributes() { ok_ = ::posix_spawnattr_init(&attr_) == 0; }
    ~SpawnAttributes()
    {
        if (ok_)
            ::posix_spawnattr_destroy(&attr_);
    }
    SpawnAttributes(const SpawnAttributes &) = delete;
    SpawnAttributes &operator=(const SpawnAttributes &) = delete;
    bool ok() const { return ok_; }
    posix_spawnattr_t *get() { return &attr_; }

private:
    posix_spawnattr_t attr_{};
    bool ok_ = false;
};

class SpawnFileActions {
public:
    SpawnFileActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
    ~SpawnFileActions()
    {
        if (ok_)
            ::posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnFileActions(const SpawnFileActions &) = delete;
    SpawnFileActions &operator=(const SpawnFileActions &) = delete;
    bool ok() const { return ok_; }
    posix_spawn_file_actions_t *get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
    bool ok_ = false;
};

// Signal handling and descriptors the child should not inherit: ignored signals (SIGPIPE, say) stay
// ignored across exec unless reset, and so do blocked ones.
int prepare(SpawnAttributes &attributes, SpawnFileActions &actions, const SpawnOptions &options)
{
    // A failed init keeps no error code, so ENOMEM stands for either wrapper failing.
    if (!attributes.ok() || !actions.ok())
        return ENOMEM;
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    // The signal set and mask set below take effect only with these flags: SETSIGDEF with the full
    // set resets every signal's handling, and SETSIGMASK with the empty set unblocks all.
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (options.newSession)
        flags |= POSIX_SPAWN_SETSID;
    if (int error = ::posix_spawnattr_setsigdefault(attributes.get(), &all); error != 0)
        return error;
    if (int error = ::posix_spawnattr_setsigmask(attributes.get(), &none); error != 0)
        return error;
    if (int error = ::posix_spawnattr_setflags(attributes.get(), flags); error != 0)
        return error;
    // Descriptors 0, 1 and 2 stay open in the child; every higher one is closed there.
    return ::posix_spawn_file_actions_addclosefrom_np(actions.get(), 3);
}

void fillExitStatus(int status, SpawnResult &result)
{
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
}

// Polls for the program's end until the time is up; true when it ended (or cannot be waited for), with
// its exit in the result.
bool waitAWhile(pid_t pid, std::chrono::milliseconds limit, SpawnResult &result)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + limit;
    for (;;) {
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the child still runs, which falls through to the
        // deadline check.
        const pid_t waited = ::waitpid(pid, &status, WNOHANG);
        if (waited == pid) {
            fillExitStatus(status, result);
            return true;
        }
        // Any error other than an interruption ends the loop as if the child had ended, with errno
        // in result.error and no exit code.
        if (waited < 0 && errno != EINTR) {
            result.error = errno;
            return true;
        }
        if (Clock::now() >= deadline)
            return false;
        // With a 25 ms limit, the loop checks at roughly 0, 10, 20 and 30 ms; a zero limit still
        // checks once before giving up.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

SpawnResult spawnProgram(std::string_view program, const std::vector<std::string> &arguments,
                         const SpawnOptions &options)
{
    SpawnResult result;
    if (program.empty()) {
        result.error = ENOENT;
        return result;
    }
    std::string name(program);
    std::vector<char *> argv;
    // Two extra slots hold the program name in front and the nullptr that ends argv.
    argv.reserve(arguments.size() + 2);
    argv.push_back(name.data());
    // posix_spawnp takes char *, so the arguments are copied into strings whose data() can be
    // written. The copies outlive the spawn call.
    std::vector<std::string> copies(arguments);
    for (std::string &argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    SpawnAttributes attributes;
    SpawnFileActions actions;
    if (int error = prepare(attributes, actions, options); error != 0) {
        result.error = error;
        return result;
    }
    pid_t pid = -1;
    int error = ::posix_spawnp(&pid, name.c_str(), actions.get(), attributes.get(), argv.data(), environ);
    if (error != 0) {
        result.error = error;
        return result;
    }
    result.started = true;
    result.pid = pid;

    if (!options.waitForExit) {
        // True means the child ended in time or could not be waited for, and the result already
        // says how; otherwise the background thread reaps it.
        if (options.waitAtMost && waitAWhile(pid, *options.waitAtMost, result))
            return result;
        // Collect the exit in the background; nobody asks for it.
        std::thread([pid] {
            int status = 0;
            // Captures pid by value because the thread outlives this call; it retries after
            // interruptions until the child is reaped.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
        return result;
    }
    int status = 0;
    pid_t waited;
    do {
        waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    // Any other outcome leaves started true with waitpid's errno in error and no exit code.
    if (waited == pid)
        fillExitStatus(status, result);
    else
        result.error = errno;
    return result;
}

} // namespace zandrel::platform
