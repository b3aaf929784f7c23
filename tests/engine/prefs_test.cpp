/*
 * Tests the preferences singleton against an INI file in a temporary home, covering several areas:
 * defaults for a missing file, a round trip of every value, the full key set written on one
 * change, and unknown sections kept. Further tests cover lenient parsing of odd values, proxy
 * addresses stored protected with a per-user key, and all-or-nothing saves. Each setter saves the
 * whole file, so the tests change a value and then inspect the file through the platform's
 * separate profile reader, or re-read it with loadFrom(). A forked child finally checks that the
 * singletons stay readable while the process runs its exit handlers.
 */
#include "engine/prefs.h"

#include "engine/image_cache.h"
#include "platform/clock.h"

#include "platform/private_profile.h"
#include "platform/secret_store.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using zandrel::platform::getProfileKeys;
using zandrel::platform::getProfileString;
using zandrel::test::TempHome;
using zandrel::test::writeFile;

// Points the preferences at a "zandrel.ini" of a temporary home (where the secret key lives too) and
// leaves them pointing at nothing afterwards.
class PrefsTest : public testing::Test {
protected:
    // Only the path is computed here; neither the file nor its folder exists yet, so tests that
    // save create the folder first.
    void SetUp() override { ini_ = home_.dataHome() / "Zandrel" / Prefs::fileName; }
    // Detaches the singleton so later setter calls do not write into this test's home.
    void TearDown() override { prefs().loadFrom({}); }

    Prefs &prefs() { return Prefs::instance(); }
    void load(const std::string &text)
    {
        writeFile(ini_, text);
        prefs().loadFrom(ini_);
    }
    // The "<missing>" default tells an absent key apart from a stored empty value.
    std::string stored(const char *section, const char *key) const
    {
        return getProfileString(section, key, "<missing>", ini_);
    }

    TempHome home_;
    std::filesystem::path ini_;
};

TEST_F(PrefsTest, MissingFileGivesTheLoadDefaults)
{
    prefs().loadFrom(ini_);

    EXPECT_TRUE(prefs().confirmDeleteChannel());
    EXPECT_TRUE(prefs().confirmDeleteFolder());
    EXPECT_EQ(prefs().framePos(), (WindowRect{0, 0, 0, 0}));
    EXPECT_TRUE(prefs().minimiseToTray());
    EXPECT_EQ(prefs().libraryPaneWidth(), -1);
    EXPECT_EQ(prefs().channelPaneWidth(), -1);
    EXPECT_EQ(prefs().proxySettings(), ProxySettings{});
    EXPECT_EQ(prefs().schedule(), ScheduleSettings{});
    EXPECT_EQ(prefs().font(), "Arial, sans-serif");
    EXPECT_EQ(prefs().tickerSettings().font(), "");
    EXPECT_EQ(prefs().tickerSettings().rect(), (WindowRect{10, 10, 320, 72}));
    EXPECT_EQ(prefs().tickerSettings().transparency(), 255);
    EXPECT_TRUE(prefs().tickerSettings().topmost());
    EXPECT_TRUE(prefs().hiliteNewItems());
    // The colour's components are held low byte first, so this default is 255, 255, 204 from the
    // low byte upwards (0xCCFFFF).
    EXPECT_EQ(prefs().newItemHiliteColor(), 255u | (255u << 8) | (204u << 16));
    EXPECT_EQ(prefs().fontSize(), "medium");
    EXPECT_FALSE(std::filesystem::exists(ini_)) << "reading must not create the file";
}

// The folder is created first, because each setter saves the file and saving fails without a
// folder. The schedule folder 7'000'000'000 does not fit in 32 bits, so it checks that a 64-bit
// value survives. The proxy address holds '=' and '@' to check that the INI value is not split.
TEST_F(PrefsTest, EveryValueSurvivesARoundTripThroughTheFile)
{
    std::filesystem::create_directories(ini_.parent_path());
    prefs().loadFrom(ini_);
    prefs().setConfirmDeleteChannel(false);
    prefs().setConfirmDeleteFolder(false);
    prefs().setFramePos({-8, 20, 1930, 1090});
    prefs().setMinimiseToTray(false);
    prefs().setLibraryPaneWidth(210);
    prefs().setChannelPaneWidth(0);
    prefs().setUseProxy(true);
    prefs().setProxyUrl("user:pa=ss@proxy.example:3128");
    prefs().setProxyType(ProxySettings::socks5);
    prefs().setProxyTunnel(true);
    ScheduleSettings schedule;
    schedule.setWhat(ScheduleSettings::whatFolder);
    schedule.setWhen(ScheduleSettings::whenPeriodically);
    schedule.setEvery(ScheduleSettings::everyHour);
    schedule.setFolder(7'000'000'000LL);
    schedule.setStartTimeEvery(1'700'000'000);
    schedule.setContPause(45);
    prefs().setSchedule(schedule);
    prefs().setFont("Ünïcode Sans, serif");
    TickerSettings ticker;
    ticker.setFont("Sans 9");
    ticker.setRect({1, 2, 300, 40});
    ticker.setTransparency(7);
    ticker.setTopmost(false);
    prefs().setTickerSettings(ticker);
    prefs().setHiliteNewItems(false);
    prefs().setNewItemHiliteColor(0x00102030);
    prefs().setFontSize("x-large");

    // Nothing may come from memory: read a fresh copy of the file.
    writeFile(ini_, zandrel::test::readFile(ini_));
    prefs().loadFrom(ini_);

    EXPECT_FALSE(prefs().confirmDeleteChannel());
    EXPECT_FALSE(prefs().confirmDeleteFolder());
    EXPECT_EQ(prefs().framePos(), (WindowRect{-8, 20, 1930, 1090}));
    EXPECT_FALSE(prefs().minimiseToTray());
    EXPECT_EQ(prefs().libraryPaneWidth(), 210);
    EXPECT_EQ(prefs().channelPaneWidth(), 0);
    EXPECT_EQ(prefs().proxySettings(), (ProxySettings{true, "user:pa=ss@proxy.example:3128", 5, true}));
    EXPECT_EQ(prefs().schedule(), schedule);
    EXPECT_EQ(prefs().font(), "Ünïcode Sans, serif");
    EXPECT_EQ(prefs().tickerSettings(), ticker);
    EXPECT_FALSE(prefs().hiliteNewItems());
    EXPECT_EQ(prefs().newItemHiliteColor(), 0x00102030u);
    EXPECT_EQ(prefs().fontSize(), "x-large");

    // The stored forms other programs' readers of the file rely on.
    EXPECT_EQ(stored("Preferences", "FramePos"), "-8 20 1930 1090");
    EXPECT_EQ(stored("Preferences", "NewItemHiliteColor"), "48 32 16");
    EXPECT_EQ(stored("Preferences", "ConfirmDeleteChannel"), "0");
    EXPECT_EQ(stored("Ticker", "TickerTopmost"), "0");
    EXPECT_EQ(stored("Schedule", "Folder"), "7000000000");
}

// A single setter rewrites the Preferences section as all 15 keys in this fixed order,
// FrameMaximized included though nothing set it, plus 4 Ticker and 10 Schedule keys.
TEST_F(PrefsTest, ASingleChangeWritesEveryKeyAtOnce)
{
    std::filesystem::create_directories(ini_.parent_path());
    prefs().loadFrom(ini_);
    prefs().setLibraryPaneWidth(99);

    EXPECT_EQ(stored("Preferences", "LibraryPaneWidth"), "99");
    const std::vector<std::string> preferences = getProfileKeys("Preferences", ini_);
    const std::vector<std::string> expected = {"ConfirmDeleteChannel",
                                               "ConfirmDeleteFolder",
                                               "FramePos",
                                               "FrameMaximized",
                                               "MinimiseToTray",
                                               "LibraryPaneWidth",
                                               "ChannelPaneWidth",
                                               "UseProxy",
                                               "ProxyURL",
                                               "ProxyType",
                                               "ProxyTunnel",
                                               "Font",
                                               "HiliteNewItems",
                                               "NewItemHiliteColor",
                                               "FontSizeStr"};
    EXPECT_EQ(preferences, expected);
    EXPECT_EQ(getProfileKeys("Ticker", ini_).size(), 4u);
    EXPECT_EQ(getProfileKeys("Schedule", ini_).size(), 10u);
}

// Saving rewrites only the program's own keys; the ToolBars section it does not know survives the
// setter's save.
TEST_F(PrefsTest, KeepsUnknownKeysOfTheFile)
{
    load("[Preferences]\nFramePos=1 2 3 4\n[ToolBars]\nBar0=visible\n");
    prefs().setHiliteNewItems(false);
    EXPECT_EQ(stored("ToolBars", "Bar0"), "visible");
}

struct OddValue {
    const char *name;
    const char *ini;
    std::function<void(const Prefs &)> check;
};

void PrintTo(const OddValue &value, std::ostream *os)
{
    *os << value.name;
}

class PrefsOddValueTest : public PrefsTest, public testing::WithParamInterface<OddValue> {};

TEST_P(PrefsOddValueTest, ReadsAsDocumented)
{
    load(GetParam().ini);
    GetParam().check(prefs());
}

// Missing components keep their defaults: FramePos defaults to zeros and TickerRect to 10 10 320
// 72, hence {5,6,0,0} and {1,2,320,72}. Parsing stops at "x". Values beyond int32 saturate. 300
// keeps its low byte, 300 & 0xFF = 44. The absent third colour component keeps 204. The schedule
// accepts What 0..1, When 0..3 and Every 0..2, falls back to 0 outside those ranges, and has a
// default folder of -1.
INSTANTIATE_TEST_SUITE_P(
    Values, PrefsOddValueTest,
    testing::Values(
        OddValue{"EmptyFontIsTheDefault", "[Preferences]\nFont=\n",
                 [](const Prefs &p) { EXPECT_EQ(p.font(), "Arial, sans-serif"); }},
        OddValue{"ShortFramePosLeavesTheRestAtZero", "[Preferences]\nFramePos=5 6\n",
                 [](const Prefs &p) {
                     EXPECT_EQ(p.framePos(), (WindowRect{5, 6, 0, 0}));
                 }},
        OddValue{"ShortTickerRectKeepsItsDefaults", "[Ticker]\nTickerRect=1 2\n",
                 [](const Prefs &p) {
                     EXPECT_EQ(p.tickerSettings().rect(), (WindowRect{1, 2, 320, 72}));
                 }},
        OddValue{"RectStopsAtText", "[Preferences]\nFramePos=1 x 3 4\n",
                 [](const Prefs &p) {
                     EXPECT_EQ(p.framePos(), (WindowRect{1, 0, 0, 0}));
                 }},
        OddValue{"HugeNumbersSaturate", "[Preferences]\nFramePos=99999999999 -99999999999 0 0\n",
                 [](const Prefs &p) {
                     EXPECT_EQ(p.framePos(), (WindowRect{INT32_MAX, INT32_MIN, 0, 0}));
                 }},
        OddValue{"TransparencyKeepsItsLowByte", "[Ticker]\nTickerTransparency=300\n",
                 [](const Prefs &p) { EXPECT_EQ(p.tickerSettings().transparency(), 44); }},
        OddValue{"ColourComponentsKeepTheirLowByte", "[Preferences]\nNewItemHiliteColor=300 1\n",
                 [](const Prefs &p) { EXPECT_EQ(p.newItemHiliteColor(), 44u | (1u << 8) | (204u << 16)); }},
        OddValue{"BooleansAreAnyNonZeroNumber", "[Preferences]\nConfirmDeleteFolder=7\nHiliteNewItems=0\n",
                 [](const Prefs &p) {
                     EXPECT_TRUE(p.confirmDeleteFolder());
                     EXPECT_FALSE(p.hiliteNewItems());
                 }},
        OddValue{"SectionsAndKeysIgnoreCase", "[preferences]\nlibrarypanewidth=12\n",
                 [](const Prefs &p) { EXPECT_EQ(p.libraryPaneWidth(), 12); }},
        OddValue{"ScheduleOutOfRangeFallsBack", "[Schedule]\nWhat=2\nWhen=7\nEvery=3\n",
                 [](const Prefs &p) {
                     EXPECT_EQ(p.schedule().what(), 0);
                     EXPECT_EQ(p.schedule().when(), 0);
                     EXPECT_EQ(p.schedule().every(), 0);
                 }},
        OddValue{"ScheduleNegativeFallsBack", "[Schedule]\nWhat=-1\nWhen=-2\nEvery=-1\n",
                 [](const Prefs &p) {
                     EXPECT_EQ(p.schedule().what(), 0);
                     EXPECT_EQ(p.schedule().folder(), -1);
                     EXPECT_EQ(p.schedule().when(), 0);
                     EXPECT_EQ(p.schedule().every(), 0);
                 }},
        OddValue{"ScheduleLastValidValues", "[Schedule]\nWhat=1\nWhen=3\nEvery=2\nFolder=42\n",
                 [](const Prefs &p) {
                     EXPECT_EQ(p.schedule().what(), 1);
                     EXPECT_EQ(p.schedule().folder(), 42);
                     EXPECT_EQ(p.schedule().when(), 3);
                     EXPECT_EQ(p.schedule().every(), 2);
                 }}),
    [](const testing::TestParamInfo<OddValue> &info) { return std::string(info.param.name); });

// Any later save, here one triggered by setProxyTunnel(), rewrites the plain address in protected
// form, so the password no longer appears anywhere in the file, and a reload decrypts it back.
TEST_F(PrefsTest, PlainProxyAddressOfAnEarlierReleaseIsReadAndStoredProtectedAtTheNextSave)
{
    load("[Preferences]\nUseProxy=1\nProxyURL=bob:secret@10.0.0.1:8080\nProxyType=0\n");
    EXPECT_EQ(prefs().proxyUrl(), "bob:secret@10.0.0.1:8080");

    prefs().setProxyTunnel(true);

    const std::string raw = stored("Preferences", "ProxyURL");
    EXPECT_TRUE(zandrel::platform::isProtectedSecret(raw)) << raw;
    EXPECT_EQ(zandrel::test::readFile(ini_).find("secret"), std::string::npos);
    prefs().loadFrom(ini_);
    EXPECT_EQ(prefs().proxySettings(), (ProxySettings{true, "bob:secret@10.0.0.1:8080", 0, true}));
}

TEST_F(PrefsTest, ProxyAddressThatCannotBeDecryptedReadsAsEmpty)
{
    std::filesystem::create_directories(ini_.parent_path());
    prefs().loadFrom(ini_);
    prefs().setProxyUrl("proxy.example:3128");
    const std::string raw = stored("Preferences", "ProxyURL");
    // Another user's key: the stored value stays unreadable instead of turning into garbage.
    std::filesystem::remove(home_.configHome() / "Zandrel" / "key");

    prefs().loadFrom(ini_);

    EXPECT_TRUE(zandrel::platform::isProtectedSecret(raw));
    EXPECT_EQ(prefs().proxyUrl(), "");
}

// With no proxy address to protect, saving stores an empty value and creates no key file.
TEST_F(PrefsTest, NoProxyAddressNeedsNoKey)
{
    std::filesystem::create_directories(ini_.parent_path());
    prefs().loadFrom(ini_);
    prefs().setUseProxy(false);
    EXPECT_EQ(stored("Preferences", "ProxyURL"), "");
    EXPECT_FALSE(std::filesystem::exists(home_.configHome() / "Zandrel" / "key"));
}

// Both an empty path and a path whose folder is missing make save() return false.
TEST_F(PrefsTest, SaveWithoutAFileOrFolderFails)
{
    prefs().loadFrom({});
    EXPECT_FALSE(prefs().save());
    prefs().loadFrom(ini_); // its folder does not exist
    EXPECT_FALSE(prefs().save());
}

// setPreferenceValues() applies all the dialog's values in one save, the tunnel flag included,
// while leaving the ticker rectangle it does not cover untouched after a reload.
TEST_F(PrefsTest, DialogValuesAreSetWithOneSaveTheTunnelAmongThem)
{
    load("[Preferences]\nProxyTunnel=1\nProxyType=4\n[Ticker]\nTickerRect=1 2 3 4\n");
    PreferenceValues values = prefs().preferenceValues();
    EXPECT_EQ(values.proxyType, 4);
    EXPECT_TRUE(values.proxyTunnel);
    values.confirmDeleteChannel = false;
    values.useProxy = true;
    values.proxyUrl = "u:p@proxy.example:8080";
    values.proxyType = ProxySettings::socks5;
    values.font = "Serif";
    values.fontSize = "large";
    values.newItemHiliteColor = 0x010203;
    values.proxyTunnel = false;
    ASSERT_TRUE(prefs().setPreferenceValues(values));
    EXPECT_EQ(prefs().preferenceValues(), values);
    EXPECT_EQ(prefs().proxySettings(), (ProxySettings{true, "u:p@proxy.example:8080", 5, false}));

    prefs().loadFrom(ini_);
    EXPECT_EQ(prefs().preferenceValues(), values);
    EXPECT_FALSE(prefs().proxyTunnel());
    EXPECT_EQ(prefs().tickerSettings().rect(), (WindowRect{1, 2, 3, 4}));
    EXPECT_EQ(stored("Preferences", "ProxyTunnel"), "0");
}

TEST_F(PrefsTest, FailedSaveOfDialogValuesOrScheduleChangesNothing)
{
    load("[Preferences]\nFont=Sans\nProxyTunnel=1\n");
    const PreferenceValues before = prefs().preferenceValues();
    const ScheduleSettings scheduleBefore = prefs().schedule();
    // A folder where the file should be: the atomic rewrite cannot rename over it.
    std::filesystem::remove(ini_);
    std::filesystem::create_directory(ini_);

    PreferenceValues values = before;
    values.font = "Mono";
    values.useProxy = true;
    values.proxyUrl = "proxy.example";
    values.proxyTunnel = false;
    // A failed save must leave every in-memory value as it was before, including the proxy flag
    // and the tunnel flag; setSchedule() below is held to the same rule.
    EXPECT_FALSE(prefs().setPreferenceValues(values));
    EXPECT_EQ(prefs().preferenceValues(), before);
    EXPECT_FALSE(prefs().proxySettings().useProxy);
    EXPECT_TRUE(prefs().proxyTunnel());

    ScheduleSettings schedule;
    schedule.setWhen(ScheduleSettings::whenNever);
    EXPECT_FALSE(prefs().setSchedule(schedule));
    EXPECT_EQ(prefs().schedule(), scheduleBefore);
}

} // namespace

// The process may end while a worker still reads the proxy settings (a transfer that outlived the pool's
// shutdown wait): the preferences are never destroyed, so the worker reads whole values to the end. In a
// forked child: a thread keeps reading while the main thread runs the exit handlers and static
// destructors. The sanitizer build reports a read of destroyed preferences.
TEST(PrefsLifetime, OutlivesTheStaticDestructorsAtExit)
{
    // The child sets values, then starts a detached thread that exits with 3 if the proxy address
    // reads empty, or with 4 if the cache's index path is empty or the clock returns 0. _exit()
    // skips the exit handlers, so only std::exit() running to completion yields status 0, which
    // the parent requires.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Prefs::instance().setProxyUrl("proxy.example:3128");
        ImageCache::instance().setFolder("/tmp/image-cache-that-is-never-written");
        std::thread([] {
            for (;;) {
                if (Prefs::instance().proxyUrl().empty())
                    ::_exit(3);
                if (ImageCache::instance().indexPath().empty() ||
                    zandrel::platform::SystemClock::instance().now() == 0)
                    ::_exit(4);
            }
        }).detach();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
