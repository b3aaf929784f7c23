#pragma once
// What the benchmark programs measure with: times, the median of rounds, the process's peak memory, and a
// child process to run one measurement in, so that each starts from the same memory.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <type_traits>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The most resident memory the process has held, in KiB.
inline long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Runs work in a child process and hands back what it returns (a plain struct) through a pipe. The child
// leaves with _exit: nothing of the parent's (its temporary folder) is destroyed by it. A child that fails
// ends the benchmark.
template <class Result> Result inChild(const std::function<Result()> &work)
{
    static_assert(std::is_trivially_copyable_v<Result>);
    int fds[2];
    if (::pipe(fds) != 0)
        std::exit(1);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const Result result = work();
        const char *bytes = reinterpret_cast<const char *>(&result);
        for (std::size_t done = 0; done < sizeof result;) {
            const ssize_t n = ::write(fds[1], bytes + done, sizeof result - done);
            if (n <= 0)
                ::_exit(1);
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    Result result{};
    char *bytes = reinterpret_cast<char *>(&result);
    std::size_t done = 0;
    while (done < sizeof result) {
        const ssize_t n = ::read(fds[0], bytes + done, sizeof result - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (done != sizeof result || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "a measuring process failed\n");
        std::exit(1);
    }
    return result;
}

} // namespace bench
