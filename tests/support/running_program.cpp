/*
 * Spawns the program with posix_spawn, with stdout and stderr both appended to output.txt, and
 * follows it by its pid. running() reaps it without blocking and records the exit status, stop()
 * and waitForExit() poll running() until the end or a deadline, and waitFor() rereads the window
 * report every 50 ms. Once the child is reaped, pid_ is -1 and exitStatus_ keeps the result, so
 * later calls return that result without touching any process.
 */
#include "tests/support/running_program.h"

#include "tests/support/temp_home.h"

#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace zandrel::test {

namespace {

// Each inherited variable is kept unless extra names it, and extra's non-empty values are then
// appended, so a name mapped to an empty value is dropped: {DISPLAY: ""} leaves no DISPLAY at all.
std::vector<std::string> childEnvironment(const RunningProgram::Environment &extra)
{
    std::vector<std::string> entries;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const std::string name = text.substr(0, text.find('='));
        if (extra.count(name) == 0)
            entries.push_back(text);
    }
    for (const auto &[name, value] : extra)
        if (!value.empty())
            entries.push_back(name + "=" + value);
    return entries;
}

int statusOf(int status)
{
    // A death by signal becomes 128 plus the signal's number: SIGTERM, 15, gives 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

RunningProgram::RunningProgram(const std::filesystem::path &program,
                               const std::vector<std::string> &arguments, const std::filesystem::path &folder,
                               const Environment &extra)
    : reportFile_(folder / "windows.txt"), outputFile_(folder / "output.txt")
{
    std::filesystem::create_directories(folder);
    // An older report is removed so that snapshots never show a previous run's windows.
    std::filesystem::remove(reportFile_);
    Environment environment = extra;
    environment["ZANDREL_WINDOW_REPORT"] = reportFile_.string();
    const std::vector<std::string> variables = childEnvironment(environment);
    std::vector<char *> envp;
    for (const std::string &variable : variables)
        envp.push_back(const_cast<char *>(variable.c_str()));
    envp.push_back(nullptr);

    const std::string path = program.string();
    std::vector<char *> argv{const_cast<char *>(path.c_str())};
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Descriptor 2 becomes a copy of descriptor 1, so both streams interleave in the one file.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // On failure pid_ is -1, so started() and running() report false and the destructor does
    // nothing.
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

RunningProgram::~RunningProgram()
{
    if (running())
        stop(SIGKILL, std::chrono::seconds(5));
}

bool RunningProgram::running()
{
    if (pid_ <= 0)
        return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exitStatus_ = statusOf(status);
        pid_ = -1;
        return false;
    }
    return true;
}

bool RunningProgram::waitFor(const std::function<bool(const WindowSnapshot &)> &condition,
                             std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
        last_ = snapshot();
        if (condition(last_))
            return true;
        // The condition is tried at least once, even with a zero limit, before the deadline is
        // checked.
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

int RunningProgram::stop(int signal, std::chrono::milliseconds limit)
{
    if (!running())
        return exitStatus_;
    kill(pid_, signal);
    return waitForExit(limit);
}

int RunningProgram::waitForExit(std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (running()) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
            exitStatus_ = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return exitStatus_;
}

std::string RunningProgram::output() const
{
    return readFile(outputFile_);
}

} // namespace zandrel::test
