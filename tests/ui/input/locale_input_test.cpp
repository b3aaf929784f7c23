// The user's locale, as the program is started on a German desktop: the channel list's times in German,
// and an argument that cannot be read in a Latin-1 locale told to the user instead of dropped in silence.
#include "tests/ui/input/zandrel_window_test.h"

#include "platform/private_profile.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_feeds.h"

#include <clocale>
#include <ctime>
#include <locale.h>
#include <regex>
#include <string>
#include <vector>

namespace zandrel::test {
namespace {

// Today's date in UTC as the German locale writes it in numbers ("16.12.2026"); empty when the locale is
// not installed.
std::string germanToday()
{
    locale_t locale = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr))
        return {};
    freelocale(locale);
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char date[64];
    const std::size_t n = std::strftime(date, sizeof date, "%d.%m.%Y", &tm);
    return std::string(date, n);
}

class LocaleInput : public ZandrelWindowTest {};

// German times are the short numeric form, and the banner (in UTC) names its zone as the rows (in local
// time, here UTC) do.
TEST_F(LocaleInput, TheChannelListAndTheBannerShowTimesInTheUsersForm)
{
    const std::string today = germanToday();
    if (today.empty())
        GTEST_SKIP() << "the locale de_DE.UTF-8 is not generated here (scripts/setup.sh makes it)";
    LocalHttpServer server;
    for (const char *name : {"Alpha", "Beta", "Gamma"})
        server.serve(std::string("/") + name + ".xml", rss(name, {std::string(name) + " news"}));
    prepareLibrary(server.url(""));
    startProgram({},
                 {{"LANG", "de_DE.UTF-8"}, {"LC_ALL", ""}, {"LC_TIME", ""}, {"LANGUAGE", ""}, {"TZ", "UTC"}});

    // Refreshed now: each row tells when, as a German date of today and a time in UTC.
    x().key("F5");
    const std::regex germanTime(today + " \\d\\d:\\d\\d:\\d\\d UTC");
    std::string detail;
    waitUntil(
        [&](const WindowSnapshot &) {
            const std::optional<SnapshotRecord> gamma = row("Gamma");
            detail = gamma ? gamma->text("detail") : "";
            return std::regex_search(detail, germanTime);
        },
        "Gamma's time as " + today + " hh:mm:ss UTC", 15s);
    clickRow("Gamma");
    std::string updated;
    waitUntil(
        [&](const WindowSnapshot &) {
            for (const std::string &line : bannerLines())
                if (std::regex_search(line, germanTime))
                    updated = line;
            return !updated.empty();
        },
        "the banner's update time as " + today + " hh:mm:ss UTC", 10s);
    EXPECT_EQ(updated.find("GMT"), std::string::npos) << updated;
    screenshot("german");
}

// The Schedule's date field, opened by keys, shows today as a German date and reads a German date typed
// into it: the date stored is the one typed.
TEST_F(LocaleInput, TheSchedulesDateFieldShowsAndTakesTheUsersForm)
{
    const std::string today = germanToday();
    if (today.empty())
        GTEST_SKIP() << "the locale de_DE.UTF-8 is not generated here (scripts/setup.sh makes it)";
    LocalHttpServer server;
    prepareLibrary(server.url(""));
    startProgram({},
                 {{"LANG", "de_DE.UTF-8"}, {"LC_ALL", ""}, {"LC_TIME", ""}, {"LANGUAGE", ""}, {"TZ", "UTC"}});
    x().key("alt+c");
    waitUntil([&](const WindowSnapshot &) { return menuItem("Edit Schedule...").has_value(); },
              "the menu Controls");
    x().key("e");
    waitForWindow("Schedule");
    std::optional<SnapshotRecord> date;
    waitUntil(
        [&](const WindowSnapshot &s) {
            const SnapshotRecord *dialog = s.window("Schedule");
            const SnapshotRecord *field =
                dialog != nullptr ? s.findIn(*dialog, "control", {{"class", "wxComboCtrl"}}) : nullptr;
            if (field != nullptr)
                date = *field;
            return field != nullptr && field->text("value") == today;
        },
        "the date field showing " + today);
    screenshot("schedule");
    ASSERT_TRUE(date.has_value());
    x().click({date->rect().x + 12, date->rect().centre().y});
    XSession::settle();
    x().key("ctrl+a");
    x().type("24.12.2030");
    XSession::settle();
    // On to the time field; Enter there confirms.
    x().key("Tab");
    XSession::settle();
    x().key("Return");
    waitForWindowGone("Schedule");
    std::tm stored{};
    waitUntil(
        [&](const WindowSnapshot &) {
            const std::optional<std::string> start =
                platform::findProfileString("Schedule", "StartTimeOnce", iniFile());
            if (!start)
                return false;
            const std::time_t when = static_cast<std::time_t>(std::stoll(*start));
            gmtime_r(&when, &stored);
            return stored.tm_year == 2030 - 1900;
        },
        "a start in 2030 stored");
    EXPECT_EQ(stored.tm_mon, 11);
    EXPECT_EQ(stored.tm_mday, 24);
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
