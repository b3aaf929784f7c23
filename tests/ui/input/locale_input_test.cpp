// The user's locale, as the program is started on a German desktop: the channel list's times in German,
// and an argument that cannot be read in a Latin-1 locale told to the user instead of dropped in silence.
#include "tests/ui/input/zandrel_window_test.h"

#include "tests/support/local_http_server.h"
#include "tests/support/test_feeds.h"

#include <clocale>
#include <ctime>
#include <locale.h>

namespace zandrel::test {
namespace {

// Today's week day and month as the locale abbreviates them (strftime "%a", "%b"), in UTF-8; empty when
// the locale is not installed.
std::pair<std::string, std::string> todayIn(const char *localeName)
{
    locale_t locale = newlocale(LC_ALL_MASK, localeName, static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr))
        return {};
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char day[64];
    char month[64];
    const std::size_t d = strftime_l(day, sizeof day, "%a", &tm, locale);
    const std::size_t m = strftime_l(month, sizeof month, "%b", &tm, locale);
    freelocale(locale);
    return {std::string(day, d), std::string(month, m)};
}

class LocaleInput : public ZandrelWindowTest {};

TEST_F(LocaleInput, TheChannelListShowsTimesInTheUsersLanguage)
{
    const auto [day, month] = todayIn("de_DE.UTF-8");
    if (day.empty())
        GTEST_SKIP() << "the locale de_DE.UTF-8 is not generated here (scripts/setup.sh makes it)";
    LocalHttpServer server;
    for (const char *name : {"Alpha", "Beta", "Gamma"})
        server.serve(std::string("/") + name + ".xml", rss(name, {std::string(name) + " news"}));
    prepareLibrary(server.url(""));
    startProgram({}, {{"LANG", "de_DE.UTF-8"}, {"LC_ALL", ""}, {"LC_TIME", ""}, {"LANGUAGE", ""}});

    // Refreshed now: each row tells when, in the locale's words for today.
    x().key("F5");
    std::string detail;
    waitUntil(
        [&](const WindowSnapshot &) {
            const std::optional<SnapshotRecord> gamma = row("Gamma");
            detail = gamma ? gamma->text("detail") : "";
            return detail.find(month) != std::string::npos;
        },
        "Gamma's time with the German month " + month, 15s);
    EXPECT_NE(detail.find(day), std::string::npos) << detail;
    screenshot("german");
}

TEST_F(LocaleInput, AnArgumentTheLocaleCannotReadIsToldToTheUser)
{
    LocalHttpServer server;
    prepareLibrary(server.url(""));
    // A UTF-8 name under the ASCII locale: its bytes above 127 are no letters there, and the toolkit drops
    // the argument.
    launchProgram({std::string("/tmp/caf\xC3\xA9.opml")}, {{"LANG", "C"}, {"LC_ALL", "C"}});
    const SnapshotRecord box = waitForMessage("cannot be read");
    std::string label;
    const WindowSnapshot shown = snap();
    for (const SnapshotRecord *control : shown.of(box, "control"))
        if (control->text("label").find("cannot be read") != std::string::npos)
            label = control->text("label");
    EXPECT_NE(label.find("/tmp/caf\\xC3\\xA9.opml"), std::string::npos) << label;
    screenshot("told");
    x().key("Return");
    waitUntil([](const WindowSnapshot &s) { return s.window("Zandrel") != nullptr; }, "the main window");
}

} // namespace
} // namespace zandrel::test
