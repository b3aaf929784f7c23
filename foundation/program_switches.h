#pragma once
// The switches every program of the project answers the way Linux programs do: "-h"/"--help" print the
// usage, "-v"/"--version" the version, and an unknown switch is refused with the usage. They are read
// first thing in main, before a display, the crash report folder, the log or the data folder is touched,
// so that they work anywhere (a terminal with no desktop, a package's build checks).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zandrel {

enum class SwitchRequest {
    Run,     // nothing for the switches to do: the program starts as usual
    Help,    // print the usage on stdout, exit 0
    Version, // print the version on stdout, exit 0
    Unknown, // print what was not understood and the usage on stderr, exit kUnknownSwitchStatus
};

// The exit status of a start refused for an unknown switch (the usual status of a usage error).
inline constexpr int kUnknownSwitchStatus = 2;

struct SwitchReading {
    SwitchRequest request = SwitchRequest::Run;
    std::string unknownSwitch; // the refused argument, for the message
};

// Reads the arguments (without the program's name) in order; the first help, version or unknown switch
// decides. A switch is an argument that starts with "-" and is longer than that ("-" alone is an
// ordinary argument). `passesThrough` names the switches the program handles itself.
SwitchReading readSwitches(const std::vector<std::string> &arguments,
                           const std::function<bool(std::string_view)> &passesThrough);

// "<program> <version>", for --version.
std::string versionLine(std::string_view program);

// Prints what the reading asks for and returns the exit status; nothing printed and -1 for Run.
int answerSwitches(const SwitchReading &reading, std::string_view program, const std::string &usage);

} // namespace zandrel
