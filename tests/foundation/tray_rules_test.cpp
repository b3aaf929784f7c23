#include "foundation/tray_rules.h"

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(TrayRules, TooltipKeepsItsFirst127Characters)
{
    EXPECT_EQ(trayTooltip(std::string(200, 'a')), std::string(127, 'a'));
    EXPECT_EQ(trayTooltip("Zandrel"), "Zandrel");
    // Counted in characters: 200 two-byte characters keep 127 of them, none split.
    std::string wide;
    for (int i = 0; i < 200; ++i)
        wide += "\xC3\xA9";
    EXPECT_EQ(trayTooltip(wide).size(), 254u);
    EXPECT_EQ(trayTooltip("bad \xFF"), "bad \xEF\xBF\xBD");
}

TEST(TrayRules, PixelsBecomeArgbWordsInNetworkOrder)
{
    const std::array<std::uint8_t, 6> rgb{10, 20, 30, 40, 50, 60};
    const std::array<std::uint8_t, 2> alpha{255, 0};
    EXPECT_EQ(argbNetworkOrder(rgb.data(), alpha.data(), 2, 1),
              (std::vector<std::uint8_t>{255, 10, 20, 30, 0, 40, 50, 60}));
    EXPECT_EQ(argbNetworkOrder(rgb.data(), nullptr, 1, 2),
              (std::vector<std::uint8_t>{255, 10, 20, 30, 255, 40, 50, 60}));
    EXPECT_TRUE(argbNetworkOrder(rgb.data(), nullptr, 0, 2).empty());
    EXPECT_TRUE(argbNetworkOrder(nullptr, nullptr, 1, 1).empty());
}

TEST(TrayRules, MenuLabelsUseUnderscoreMnemonicsWithoutAccelerators)
{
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

} // namespace
