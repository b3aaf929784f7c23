/*
 * Tests openUrl and openUrlAndWait through a fake starter that records each program start and
 * answers as the test tells it, so no real program runs. The table expects http, https and mailto
 * links, with leading blanks trimmed, to reach xdg-open as one argument, and every other link to
 * start nothing. When xdg-open cannot be started, gio is tried with "open" before the link. With
 * openUrlAndWait, an opener that ends with a failing status counts like a missing one, so the next
 * opener is tried.
 */
#include "foundation/open_url.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

namespace zandrel {
namespace {

// Records every program the opener would start and answers as if it was (or was not) found.
struct RecordingStarter {
    struct Call {
        std::string program;
        std::vector<std::string> arguments;
    };

    std::vector<Call> calls;
    std::vector<std::string> missing;     // programs that cannot be started
    std::map<std::string, int> exitCodes; // programs that end at once, with this status

    // The lambda captures this, so the recorder must outlive every call to the starter it hands
    // out; each test keeps it on the stack beside the call.
    ProgramStarter starter()
    {
        return [this](std::string_view program, const std::vector<std::string> &arguments) {
            calls.push_back({std::string(program), arguments});
            platform::SpawnResult result;
            // A program listed in missing reports ENOENT and leaves started false; any other start
            // succeeds with a fixed pid, and an exitCodes entry makes the program look as if it
            // has already ended with that status, while without one it still runs.
            if (std::find(missing.begin(), missing.end(), program) != missing.end()) {
                result.error = ENOENT;
            } else {
                result.started = true;
                result.pid = 4242;
                if (auto code = exitCodes.find(std::string(program)); code != exitCodes.end())
                    result.exitCode = code->second;
            }
            return result;
        };
    }
};

struct OpenCase {
    const char *name;
    std::string url;
    std::string passed; // the single argument xdg-open gets; empty when the link is refused
};

// Keeps the case's name, not its bytes, in the test listing.
void PrintTo(const OpenCase &c, std::ostream *os)
{
    *os << c.name;
}

class OpenUrlAllowList : public testing::TestWithParam<OpenCase> {};

TEST_P(OpenUrlAllowList, PassesOnlyWebAndMailLinksAsOneArgument)
{
    const OpenCase &c = GetParam();
    RecordingStarter recorder;
    const bool opened = openUrl(c.url, recorder.starter());

    // An empty expected argument marks a refused link: openUrl must return false and start nothing
    // at all.
    if (c.passed.empty()) {
        EXPECT_FALSE(opened);
        EXPECT_TRUE(recorder.calls.empty()) << "a refused link starts nothing";
        return;
    }
    EXPECT_TRUE(opened);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].program, "xdg-open");
    EXPECT_EQ(recorder.calls[0].arguments, std::vector<std::string>{c.passed});
}

// The last argument names each instance after OpenCase::name, because the raw URLs hold characters
// that gtest does not accept in test names.
INSTANTIATE_TEST_SUITE_P(
    Links, OpenUrlAllowList,
    testing::Values(
        OpenCase{"Http", "http://example.org/news?id=1&x=2", "http://example.org/news?id=1&x=2"},
        OpenCase{"Https", "https://example.org/a#top", "https://example.org/a#top"},
        OpenCase{"Mailto", "mailto:editor@example.org", "mailto:editor@example.org"},
        OpenCase{"ShellCharactersStayInsideTheArgument", "https://example.org/$(reboot);`id`|x",
                 "https://example.org/$(reboot);`id`|x"},
        OpenCase{"LeadingBlanksTrimmed", "  https://example.org/", "https://example.org/"},
        OpenCase{"OptionLike", "-x", ""}, OpenCase{"OptionLikeUrl", "--help=https://example.org/", ""},
        OpenCase{"Javascript", "javascript:alert(1)", ""}, OpenCase{"File", "file:///etc/passwd", ""},
        OpenCase{"Data", "data:text/html,<b>x</b>", ""}, OpenCase{"NoScheme", "example.org/feed", ""},
        OpenCase{"Empty", "", ""}, OpenCase{"AboutBlank", "about:blank", ""}),
    [](const testing::TestParamInfo<OpenCase> &info) { return info.param.name; });

TEST(OpenUrl, FallsBackToGioWhenXdgOpenIsMissing)
{
    RecordingStarter recorder;
    // Only xdg-open is missing, so two starts are recorded: the failed xdg-open, then gio with
    // "open" and the link.
    recorder.missing = {"xdg-open"};
    EXPECT_TRUE(openUrl("https://example.org/", recorder.starter()));
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.calls[1].program, "gio");
    EXPECT_EQ(recorder.calls[1].arguments, (std::vector<std::string>{"open", "https://example.org/"}));
}

TEST(OpenUrl, FailsWhenNoOpenerCanBeStarted)
{
    RecordingStarter recorder;
    recorder.missing = {"xdg-open", "gio"};
    // Both openers are tried, and recorded, before openUrl gives up.
    EXPECT_FALSE(openUrl("https://example.org/", recorder.starter()));
    EXPECT_EQ(recorder.calls.size(), 2u);
}

// Waiting for the verdict: an opener that ends with a failure did not open the link, and the next one is
// tried; one that ends well or still runs did.
TEST(OpenUrlAndWait, AFailedOpenerCountsLikeAMissingOne)
{
    const struct {
        const char *name;
        std::vector<std::string> missing;
        std::map<std::string, int> exitCodes;
        bool opened;
        std::size_t starts;
    } cases[] = {
        {"XdgOpenStillRuns", {}, {}, true, 1},
        {"XdgOpenEndsWell", {}, {{"xdg-open", 0}}, true, 1},
        {"XdgOpenFailsGioWorks", {}, {{"xdg-open", 3}}, true, 2},
        {"BothFail", {}, {{"xdg-open", 3}, {"gio", 1}}, false, 2},
        {"XdgOpenMissingGioFails", {"xdg-open"}, {{"gio", 2}}, false, 2},
        {"NoneThere", {"xdg-open", "gio"}, {}, false, 2},
    };
    // A fresh recorder per case keeps one case's starts out of the next case's count;
    // "XdgOpenFailsGioWorks" expects two starts because status 3 makes xdg-open count as failed.
    for (const auto &c : cases) {
        RecordingStarter recorder;
        recorder.missing = c.missing;
        recorder.exitCodes = c.exitCodes;
        EXPECT_EQ(openUrlAndWait("https://example.org/", recorder.starter()), c.opened) << c.name;
        EXPECT_EQ(recorder.calls.size(), c.starts) << c.name;
    }
    RecordingStarter refused;
    // A refused link fails before any opener is tried, whether or not the call waits.
    EXPECT_FALSE(openUrlAndWait("javascript:alert(1)", refused.starter()));
    EXPECT_TRUE(refused.calls.empty());
}

} // namespace
} // namespace zandrel
