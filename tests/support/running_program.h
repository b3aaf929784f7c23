#pragma once
// A program under a real-input test: started as a child process with the test's environment (HOME and
// the XDG folders of a TempHome), its window reporter writing to a file beside its output, and ended at
// the end with SIGTERM like a session that logs out. Its output (stdout and stderr) is kept in a file so
// the test can check that the toolkit asserted nothing.
#include "tests/support/window_snapshot.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

namespace zandrel::test {

class RunningProgram {
public:
    using Environment = std::map<std::string, std::string>;

    // Starts the program; folder receives "windows.txt" and "output.txt". Extra variables are set (or,
    // with an empty value, removed) in the child's environment only.
    RunningProgram(const std::filesystem::path &program, const std::vector<std::string> &arguments,
                   const std::filesystem::path &folder, const Environment &extra = {});
    ~RunningProgram();
    RunningProgram(const RunningProgram &) = delete;
    RunningProgram &operator=(const RunningProgram &) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    bool running();

    WindowSnapshot snapshot() const { return WindowSnapshot::read(reportFile_); }
    // Waits until the condition holds on a snapshot; the last snapshot is kept for messages.
    bool waitFor(const std::function<bool(const WindowSnapshot &)> &condition,
                 std::chrono::milliseconds limit = std::chrono::seconds(10));
    const WindowSnapshot &last() const { return last_; }

    // Sends a signal and waits for the end: the exit status (128 + signal for a signal), or -1 when the
    // program did not end in time (it is then killed).
    int stop(int signal, std::chrono::milliseconds limit = std::chrono::seconds(15));
    int waitForExit(std::chrono::milliseconds limit);

    // What the program printed so far.
    std::string output() const;

private:
    pid_t pid_ = -1;
    int exitStatus_ = -1;
    std::filesystem::path reportFile_;
    std::filesystem::path outputFile_;
    WindowSnapshot last_;
};

} // namespace zandrel::test
