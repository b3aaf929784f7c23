#include "platform/private_profile.h"

#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

namespace zandrel::platform {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

TEST(PrivateProfile, ReadsWithDefaultsAndWithoutCase)
{
    TempDir dir;
    auto ini = dir / "zandrel.ini";
    writeFile(ini,
              "[Preferences]\nFontSizeStr = medium \nHiliteNewItems=1\n[Ticker]\nTickerTransparency=300\n");
    EXPECT_EQ(getProfileString("preferences", "fontsizestr", "x", ini), "medium");
    EXPECT_EQ(getProfileString("Preferences", "Missing", "dflt", ini), "dflt");
    EXPECT_EQ(getProfileString("Missing", "FontSizeStr", "dflt", ini), "dflt");
    EXPECT_EQ(getProfileInt("TICKER", "TickerTransparency", 255, ini), 300);
    EXPECT_EQ(getProfileInt("Ticker", "Missing", 255, ini), 255);
    EXPECT_EQ(getProfileString("Preferences", "FontSizeStr", "dflt", dir / "none.ini"), "dflt");
}

TEST(PrivateProfile, WriteKeepsUnknownKeysAndComments)
{
    TempDir dir;
    auto ini = dir / "zandrel.ini";
    writeFile(ini, "; comment\n[A]\nUnknown=keep\nKey=old\n\n[B]\nOther=1\n");
    ASSERT_TRUE(writeProfileString("a", "key", "new", ini));
    ASSERT_TRUE(writeProfileString("A", "Added", "v", ini));
    ASSERT_TRUE(writeProfileString("C", "K", "v", ini));
    EXPECT_EQ(readFile(ini), "; comment\n[A]\nUnknown=keep\nKey=new\nAdded=v\n\n[B]\nOther=1\n\n[C]\nK=v\n");
}

} // namespace
} // namespace zandrel::platform
