// The switches both programs read before anything else starts: help and version in their short and long
// forms, an unknown switch refused, and the program's own switches and ordinary arguments left alone.
#include "foundation/program_switches.h"

#include <gtest/gtest.h>

namespace {

using zandrel::readSwitches;
using zandrel::SwitchRequest;

bool ownSwitch(std::string_view argument)
{
    return argument == "-Embedding" || argument == "/Embedding";
}

TEST(ProgramSwitches, EachArgumentListIsReadInOrder)
{
    struct Case {
        std::vector<std::string> arguments;
        SwitchRequest request;
        std::string unknown;
    };
    const Case cases[] = {
        {{}, SwitchRequest::Run, ""},
        {{"--help"}, SwitchRequest::Help, ""},
        {{"-h"}, SwitchRequest::Help, ""},
        {{"--version"}, SwitchRequest::Version, ""},
        {{"-v"}, SwitchRequest::Version, ""},
        {{"feed://example.org/rss", "--help"}, SwitchRequest::Help, ""},
        {{"--version", "--help"}, SwitchRequest::Version, ""},
        {{"--verbose"}, SwitchRequest::Unknown, "--verbose"},
        {{"-x", "--help"}, SwitchRequest::Unknown, "-x"},
        {{"--"}, SwitchRequest::Unknown, "--"},
        {{"-H"}, SwitchRequest::Unknown, "-H"},
        {{"--help=1"}, SwitchRequest::Unknown, "--help=1"},
        // The program's own switches, "-" alone, paths and addresses are the program's to read.
        {{"-Embedding"}, SwitchRequest::Run, ""},
        {{"/Embedding", "-"}, SwitchRequest::Run, ""},
        {{"/tmp/-h"}, SwitchRequest::Run, ""},
        {{"https://example.org/?q=--help"}, SwitchRequest::Run, ""},
    };
    for (const Case &c : cases) {
        std::string shown;
        for (const auto &a : c.arguments)
            shown += "[" + a + "]";
        const auto reading = readSwitches(c.arguments, ownSwitch);
        EXPECT_EQ(reading.request, c.request) << shown;
        EXPECT_EQ(reading.unknownSwitch, c.unknown) << shown;
    }
}

TEST(ProgramSwitches, TheVersionLineNamesTheProgramAndTheProjectVersion)
{
    EXPECT_EQ(zandrel::versionLine("zandrel3"), "zandrel3 " PROJECT_VERSION_TEXT);
}

} // namespace
