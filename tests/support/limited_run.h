#pragma once
// Runs a piece of work in a forked child under a time limit (and, outside sanitizer builds, a limit on
// the memory it adds), so that a test of hostile input fails cleanly instead of hanging or exhausting the
// machine when a guard is missing. The limits are far above what the guarded code needs; they catch a guard
// that is gone, they do not measure speed.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zandrel::test {

enum class LimitedOutcome { Passed, Failed, TimedOut, Crashed };

inline const char *describe(LimitedOutcome outcome)
{
    switch (outcome) {
    case LimitedOutcome::Passed:
        return "passed";
    case LimitedOutcome::Failed:
        return "failed its check";
    case LimitedOutcome::TimedOut:
        return "ran out of time";
    case LimitedOutcome::Crashed:
        return "crashed or ran out of memory";
    }
    return "?";
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif
constexpr bool kLimitMemory = !kSanitized; // the sanitizers reserve address space far beyond any limit

// The bytes of address space the process has mapped.
inline rlim_t currentAddressSpace()
{
    std::FILE *statm = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (statm != nullptr) {
        if (std::fscanf(statm, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

// Runs work in a child process; the child exits 0 when work returns true.
inline LimitedOutcome runLimited(const std::function<bool()> &work, unsigned seconds = 20,
                                 unsigned long megabytes = 1024)
{
    const pid_t child = ::fork();
    if (child < 0)
        return LimitedOutcome::Crashed;
    if (child == 0) {
        if (kLimitMemory) {
            // On top of what the process has mapped already (the parent's thread stacks and arenas
            // come with the fork).
            const rlim_t bytes = currentAddressSpace() + (rlim_t{megabytes} << 20);
            const rlimit limit{bytes, bytes};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        ::alarm(seconds);
        bool ok = false;
        try {
            ok = work();
        } catch (...) {
            ok = false;
        }
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status) == 0 ? LimitedOutcome::Passed : LimitedOutcome::Failed;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
        return LimitedOutcome::TimedOut;
    return LimitedOutcome::Crashed;
}

} // namespace zandrel::test
