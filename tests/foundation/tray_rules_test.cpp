/*
 * Checks the rules that turn the tray data into what a desktop tray and notification server take.
 * Tooltips and balloon texts are cut by characters, with invalid bytes replaced. Icon pixels
 * become ARGB bytes, and menu labels get underscore mnemonics. A balloon's flags and seconds
 * become an icon name and milliseconds, and its body is escaped only for a server that reads
 * markup. Animation timing decides when an animation is over and which frame follows.
 */
#include "foundation/tray_rules.h"

#include <gtest/gtest.h>

#include <array>
#include <tuple>

namespace {

TEST(TrayRules, TooltipKeepsItsFirst127Characters)
{
    EXPECT_EQ(trayTooltip(std::string(200, 'a')), std::string(127, 'a'));
    EXPECT_EQ(trayTooltip("Zandrel"), "Zandrel");
    // Counted in characters: 200 two-byte characters keep 127 of them, none split.
    std::string wide;
    for (int i = 0; i < 200; ++i)
        wide += "\xC3\xA9";
    // 127 characters of two bytes each are 254 bytes.
    EXPECT_EQ(trayTooltip(wide).size(), 254u);
    // An invalid byte becomes the three UTF-8 bytes of the replacement character.
    EXPECT_EQ(trayTooltip("bad \xFF"), "bad \xEF\xBF\xBD");
}

TEST(TrayRules, PixelsBecomeArgbWordsInNetworkOrder)
{
    const std::array<std::uint8_t, 6> rgb{10, 20, 30, 40, 50, 60};
    const std::array<std::uint8_t, 2> alpha{255, 0};
    // Each pixel becomes alpha, red, green, blue; with no alpha array every pixel is opaque (255).
    // Zero pixels or no colour data give nothing.
    EXPECT_EQ(argbNetworkOrder(rgb.data(), alpha.data(), 2, 1),
              (std::vector<std::uint8_t>{255, 10, 20, 30, 0, 40, 50, 60}));
    EXPECT_EQ(argbNetworkOrder(rgb.data(), nullptr, 1, 2),
              (std::vector<std::uint8_t>{255, 10, 20, 30, 255, 40, 50, 60}));
    EXPECT_TRUE(argbNetworkOrder(rgb.data(), nullptr, 0, 2).empty());
    EXPECT_TRUE(argbNetworkOrder(nullptr, nullptr, 1, 1).empty());
}

TEST(TrayRules, MenuLabelsUseUnderscoreMnemonicsWithoutAccelerators)
{
    // A single & marks the mnemonic and becomes _, and && is a literal &. A literal _ is doubled
    // so it is not read as a mnemonic, and a tab with the accelerator after it is dropped.
    const std::pair<const char *, const char *> cases[] = {
        {"&Show Zandrel", "_Show Zandrel"},
        {"E&xit\tAlt+F4", "E_xit"},
        {"Tom && Jerry", "Tom & Jerry"},
        {"snake_case", "snake__case"},
        {"", ""},
        {"trailing&", "trailing_"},
    };
    for (const auto &[label, expected] : cases)
        EXPECT_EQ(dbusMenuLabel(label), expected) << label;
}

TEST(TrayRules, ABalloonIsCutToItsLengthsByCharactersNeverSplittingOne)
{
    std::string wideTitle;
    std::string wideText;
    for (int i = 0; i < 100; ++i)
        wideTitle += "\xE2\x82\xAC"; // three bytes each
    for (int i = 0; i < 300; ++i)
        wideText += "\xC3\xA9";
    // The first text is the body, cut to 255 characters; the second is the summary, cut to 63. In
    // bytes that is 255 × 2 = 510 and 63 × 3 = 189, with no character split.
    const BalloonNotice notice = balloonNotice(wideText, wideTitle, kBalloonIconInfo, 10, true);
    EXPECT_EQ(notice.summary.size(), 63u * 3);
    EXPECT_EQ(notice.body.size(), 255u * 2);
    EXPECT_EQ(balloonNotice(std::string(300, 'x'), std::string(64, 't'), 0, 1, false).body,
              std::string(255, 'x'));
    EXPECT_EQ(balloonNotice("", std::string(64, 't'), 0, 1, false).summary, std::string(63, 't'));
    EXPECT_EQ(balloonNotice("bad \xFF", "", 0, 1, false).body, "bad \xEF\xBF\xBD");
}

TEST(TrayRules, ABalloonsTextReachesAMarkupReadingServerOnlyEscaped)
{
    // The cut counts the text's own characters: 254 letters and "<b>" keep the "<" alone, escaped.
    const std::string text = std::string(254, 'a') + "<b>";
    // The cut comes before the escaping: 254 letters and "<" are 255 characters, and only then
    // does "<" become "&lt;".
    EXPECT_EQ(balloonNotice(text, "", 0, 1, true).body, std::string(254, 'a') + "&lt;");
    // The body's &, < and > are escaped and its quotes left; the summary is never escaped.
    const BalloonNotice feed = balloonNotice("<a href=\"x\">Tom & Jerry</a>", "Fish & <Chips>", 0, 1, true);
    EXPECT_EQ(feed.body, "&lt;a href=\"x\"&gt;Tom &amp; Jerry&lt;/a&gt;");
    EXPECT_EQ(feed.summary, "Fish & <Chips>") << "the summary is plain text to every server";
    EXPECT_EQ(balloonNotice("Tom & <b>", "", 0, 1, false).body, "Tom & <b>")
        << "a server that reads no markup shows the text as it is";
}

TEST(TrayRules, BalloonIconFlagsAndSecondsBecomeAnIconNameAndMilliseconds)
{
    // Bit 0x10 is ignored, and a value that is none of the named icons, 7, gets no icon name.
    const std::pair<unsigned, const char *> icons[] = {
        {kBalloonIconNone, ""},
        {kBalloonIconInfo, "dialog-information"},
        {kBalloonIconWarning, "dialog-warning"},
        {kBalloonIconError, "dialog-error"},
        {kBalloonIconWarning | 0x10u, "dialog-warning"}, // "no sound" has no counterpart
        {7, ""},
    };
    for (const auto &[flags, name] : icons)
        EXPECT_EQ(balloonNotice("t", "", flags, 1, false).iconName, name) << flags;
    // Seconds become milliseconds, and 0 becomes -1. 4000000000 × 1000 would not fit in an int, so
    // it is capped at 2147483 × 1000, the largest whole second that fits.
    const std::pair<unsigned, int> times[] = {{10, 10000}, {1, 1000}, {0, -1}, {4000000000u, 2147483000}};
    for (const auto &[seconds, ms] : times)
        EXPECT_EQ(balloonNotice("t", "", 0, seconds, false).timeoutMs, ms) << seconds;
}

TEST(TrayRules, AnAnimationEndsWhenItsRoundedSecondsExceedItsDuration)
{
    using std::chrono::milliseconds;
    // The elapsed time is rounded to seconds first: 1499 ms is 1 s, not over 1, while 1500 is 2,
    // over 1. 2400 is 2, not over 2, and 2500 is 3. A duration of 0 never ends.
    const std::tuple<long, unsigned, bool> cases[] = {
        {0, 1, false},    {1499, 1, false}, {1500, 1, true},
        {2400, 2, false}, {2500, 2, true},  {999999, 0, false} /* until stopped */,
    };
    for (const auto &[elapsed, duration, over] : cases)
        EXPECT_EQ(trayAnimationOver(milliseconds(elapsed), duration), over)
            << elapsed << " ms of " << duration;
    // The frames go round: 1, 2, 0, 1 ...; none without frames.
    EXPECT_EQ(nextTrayAnimationFrame(0, 3), 1);
    // The next frame is the current one plus one, wrapping to 0 at the count; with no frames it is
    // 0.
    EXPECT_EQ(nextTrayAnimationFrame(2, 3), 0);
    EXPECT_EQ(nextTrayAnimationFrame(0, 1), 0);
    EXPECT_EQ(nextTrayAnimationFrame(5, 0), 0);
}

} // namespace
