#pragma once
// Starting other programs (xdg-open, the updater) with an argument list, never through a shell: each
// argument reaches the program as it is, blanks, quotes and shell characters included.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace zandrel::platform {

struct SpawnOptions {
    // Wait for the program to end and report how it ended. Otherwise the call returns once the program
    // runs, and a background thread collects its exit so that it leaves no zombie.
    bool waitForExit = false;
    // Start the program in a session of its own, so that it outlives this one and its terminal (the
    // updater, which replaces this program's files).
    bool newSession = false;
    // Without waitForExit: wait at most this long for the program to end. When it ends in time its exit
    // is reported; when it still runs, the call returns without one (and the exit is collected in the
    // background), as when not waiting at all.
    std::optional<std::chrono::milliseconds> waitAtMost;
};

struct SpawnResult {
    // True when the program was found and started.
    bool started = false;
    pid_t pid = -1;
    // errno of the failure when it was not started (ENOENT: no such program).
    int error = 0;
    // When waited for: the exit code when it ended normally, the signal when one ended it.
    std::optional<int> exitCode;
    std::optional<int> signal;

    bool succeeded() const { return started && exitCode && *exitCode == 0; }
};

// Starts the program, found on PATH unless the name holds a "/" (posix_spawnp), with the arguments after
// its name; the program's name is its argv[0]. The child gets no descriptor of ours beyond standard
// input, output and error, default signal handling and an empty signal mask.
SpawnResult spawnProgram(std::string_view program, const std::vector<std::string> &arguments,
                         const SpawnOptions &options = {});

} // namespace zandrel::platform
