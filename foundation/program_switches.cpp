/*
 * Reads the start-up switches and answers them: readSwitches scans the arguments in order and
 * stops at the first help, version or unknown switch, and answerSwitches prints what that reading
 * asks for and returns the exit status, or -1 when the program should go on starting.
 */
#include "foundation/program_switches.h"

#include "foundation/version_info.h"

#include <cstdio>

namespace zandrel {

SwitchReading readSwitches(const std::vector<std::string> &arguments,
                           const std::function<bool(std::string_view)> &passesThrough)
{
    for (const std::string &argument : arguments) {
        if (argument == "-h" || argument == "--help")
            return {SwitchRequest::Help, {}};
        if (argument == "-v" || argument == "--version")
            return {SwitchRequest::Version, {}};
        // "-" alone is an ordinary argument, and so is a switch that passesThrough claims; an
        // empty passesThrough claims none.
        if (argument.size() > 1 && argument.front() == '-' && !(passesThrough && passesThrough(argument)))
            return {SwitchRequest::Unknown, argument};
    }
    return {};
}

std::string versionLine(std::string_view program)
{
    return std::string(program) + " " + version::text;
}

int answerSwitches(const SwitchReading &reading, std::string_view program, const std::string &usage)
{
    switch (reading.request) {
    case SwitchRequest::Run:
        return -1;
    case SwitchRequest::Help:
        std::fputs(usage.c_str(), stdout);
        return 0;
    case SwitchRequest::Version:
        std::printf("%s\n", versionLine(program).c_str());
        return 0;
    case SwitchRequest::Unknown:
        std::fprintf(stderr, "%.*s: unknown option '%s'\n%s", static_cast<int>(program.size()),
                     program.data(), reading.unknownSwitch.c_str(), usage.c_str());
        return kUnknownSwitchStatus;
    }
    // Reached only for a request value outside the four named ones; it is treated like Run.
    return -1;
}

} // namespace zandrel
