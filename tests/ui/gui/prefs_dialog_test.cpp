/*
 * Drives the preferences dialog through its controls and checks what reaches the profile file and
 * the in-memory Prefs singleton. Each test gets a temporary home holding a seeded profile file, a
 * fresh database and an image cache with one listed file. Tests that need the dialog modal arm a
 * ModalAnswer before ShowModal, so its timer clicks controls inside the dialog's own loop; others
 * build the dialog without showing it and click its controls directly. Results are read back from
 * the file, from Prefs and from the dialog's problem and status texts.
 */
#include "ui/prefs_dialog.h"

#include "engine/image_cache.h"
#include "engine/prefs.h"
#include "foundation/zk/colour_popup.h"
#include "model/db/zdb.h"
#include "platform/private_profile.h"
#include "platform/secret_store.h"
#include "tests/support/temp_home.h"
#include "tests/ui/gui/dialog_text.h"
#include "tests/ui/gui/modal_answer.h"
#include "ui/res/dialog_resources.h"
#include "ui/zdb_exception_dialog.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

using zandrel::platform::getProfileKeys;
using zandrel::platform::getProfileString;
using zandrel::test::click;
using zandrel::test::clickId;
using zandrel::test::ModalAnswer;
using zandrel::test::readFile;
using zandrel::test::writeFile;

// Keys outside [Preferences] and keys the dialog has no control for, such as FramePos, let the
// tests check that a save leaves them as they were.
const char *const kSeed = "[Preferences]\n"
                          "ConfirmDeleteChannel=1\n"
                          "ConfirmDeleteFolder=1\n"
                          "FramePos=10 20 810 620\n"
                          "MinimiseToTray=0\n"
                          "UseProxy=0\n"
                          "ProxyURL=\n"
                          "ProxyType=0\n"
                          "ProxyTunnel=1\n"
                          "Font=Arial, sans-serif\n"
                          "HiliteNewItems=1\n"
                          "NewItemHiliteColor=255 255 204\n"
                          "FontSizeStr=medium\n"
                          "[Ticker]\n"
                          "TickerRect=1 2 300 40\n"
                          "[Schedule]\n"
                          "When=3\n";

using zandrel::test::setText;

// Members are built in declaration order, so home exists before db's constructor asks it for the
// database path.
class PrefsDialogTest : public testing::Test {
protected:
    PrefsDialogTest() : db((home.home() / "zandrel.db").string())
    {
        // The profile file sits under the temporary data home, so nothing the tests write reaches
        // the user's own profile.
        ini = home.dataHome() / "Zandrel" / Prefs::fileName;
        writeFile(ini, kSeed);
        Prefs::instance().loadFrom(ini);
        db.recreate();
        ImageCache::instance().setFolder(home.home() / "imagecache");
        // A 3000-byte file listed in the cache index gives the cache a size other than zero, which
        // the clear-cache test needs to see drop to "0 bytes".
        writeFile(home.home() / "imagecache" / "logo.png", std::string(3000, 'x'));
        writeFile(home.home() / "imagecache" / "cache.dat",
                  "IMCH 2\nhttp://example.com/logo.png=" +
                      (home.home() / "imagecache" / "logo.png").string() + "\n");
        ImageCache::instance().load();
    }
    ~PrefsDialogTest() override
    {
        // Prefs and ImageCache are singletons that outlive the fixture, so both are pointed away
        // from the temporary home before it is removed.
        Prefs::instance().loadFrom({});
        ImageCache::instance().setFolder({});
        ImageCache::instance().load();
    }

    std::string stored(const char *key) const
    {
        // The "<missing>" default tells an absent key apart from one stored empty.
        return getProfileString("Preferences", key, "<missing>", ini);
    }

    zandrel::test::TempHome home;
    std::filesystem::path ini;
    Zdb db;
};

TEST_F(PrefsDialogTest, EveryControlChangedAndClosedStoresExactlyTheNewValues)
{
    // The answer must exist before ShowModal, because ShowModal only returns once the dialog is
    // answered or cancelled.
    ModalAnswer answer([](wxDialog &dialog) {
        for (int id : {kIdConfirmChannelDeletion, kIdConfirmFolderDeletion, kIdMinimiseToTray, kIdUseProxy,
                       kIdHiliteNewItems})
            clickId(dialog, id);
        setText(dialog, kIdProxyUrl, "user:secret@proxy.example:3128");
        clickId(dialog, kIdProxySocks5);
        setText(dialog, kIdFont, "Gëorgia, serif");
        setText(dialog, kIdFontSize, "large");
        // 0x00302010 holds red in its low byte, so it is stored as "16 32 48".
        setColourChoiceValue(*dynamic_cast<ColourChoiceCtrl *>(dialog.FindWindow(kIdHiliteColour)),
                             0x00302010);
        clickId(dialog, wxID_OK);
    });
    CPrefsDialog dialog(nullptr, &db);
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_TRUE(answer.answered());

    EXPECT_EQ(stored("ConfirmDeleteChannel"), "0");
    EXPECT_EQ(stored("ConfirmDeleteFolder"), "0");
    EXPECT_EQ(stored("MinimiseToTray"), "1");
    EXPECT_EQ(stored("UseProxy"), "1");
    EXPECT_EQ(stored("ProxyType"), "5");
    EXPECT_EQ(stored("ProxyTunnel"), "0") << "Close turns the tunnel off";
    EXPECT_EQ(stored("Font"), "Gëorgia, serif");
    EXPECT_EQ(stored("HiliteNewItems"), "0");
    EXPECT_EQ(stored("NewItemHiliteColor"), "16 32 48");
    EXPECT_EQ(stored("FontSizeStr"), "large");
    // Keys the dialog has no control for keep their seeded values.
    EXPECT_EQ(stored("FramePos"), "10 20 810 620");
    // The address carries a password: stored protected, never in the clear.
    const std::string url = stored("ProxyURL");
    EXPECT_EQ(url.find("secret"), std::string::npos) << url;
    EXPECT_EQ(zandrel::platform::unprotectSecret(url), "user:secret@proxy.example:3128");
    // The other sections of the file survive the rewrite unchanged.
    EXPECT_EQ(getProfileString("Ticker", "TickerRect", "", ini), "1 2 300 40");
    EXPECT_EQ(getProfileString("Schedule", "When", "", ini), "3");

    // What a fresh start reads back.
    Prefs::instance().loadFrom(ini);
    const PreferenceValues values = Prefs::instance().preferenceValues();
    EXPECT_EQ(values.proxyUrl, "user:secret@proxy.example:3128");
    EXPECT_EQ(values.newItemHiliteColor, 0x00302010u);
    EXPECT_FALSE(Prefs::instance().proxyTunnel());
}

TEST_F(PrefsDialogTest, HighlightColourChosenInTheColourButtonsGridIsStored)
{
    ColourRef chosen = 0;
    ModalAnswer answer([&](wxDialog &dialog) {
        auto *button = dynamic_cast<CColorButton *>(dialog.FindWindow(kIdHiliteColour));
        ASSERT_NE(button, nullptr);
        // Down and right twice move the grid's selection away from the current colour, and
        // End(true) accepts it as a user's choice would.
        button->DropDown();
        ASSERT_TRUE(button->IsDroppedDown());
        for (int key : {WXK_DOWN, WXK_RIGHT, WXK_RIGHT})
            button->GetPopup()->HandleKey(key);
        button->GetPopup()->End(true);
        chosen = button->GetColor();
        clickId(dialog, wxID_OK);
    });
    CPrefsDialog dialog(nullptr, &db);
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    // Checks that the keys really changed the colour, or the stored value would prove nothing.
    EXPECT_NE(chosen, Prefs::defaultHiliteColor);
    EXPECT_EQ(Prefs::instance().newItemHiliteColor(), chosen);
    EXPECT_EQ(stored("NewItemHiliteColor"), std::to_string(colourRed(chosen)) + " " +
                                                std::to_string(colourGreen(chosen)) + " " +
                                                std::to_string(colourBlue(chosen)));
}

TEST_F(PrefsDialogTest, CancelLeavesTheFileByteForByte)
{
    // Saving first puts the file in Prefs' own written form, so a later byte difference can only
    // come from the dialog.
    Prefs::instance().save();
    const std::string before = readFile(ini);
    const PreferenceValues valuesBefore = Prefs::instance().preferenceValues();
    ModalAnswer answer([](wxDialog &dialog) {
        clickId(dialog, kIdConfirmChannelDeletion);
        clickId(dialog, kIdUseProxy);
        setText(dialog, kIdProxyUrl, "proxy.example");
        setText(dialog, kIdFont, "Mono");
        // Closing through the close box must count as cancel: ShowModal returns wxID_CANCEL and
        // the changes above are dropped.
        dialog.Close(); // the close box
    });
    CPrefsDialog dialog(nullptr, &db);
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(readFile(ini), before);
    EXPECT_EQ(Prefs::instance().preferenceValues(), valuesBefore);
}

TEST_F(PrefsDialogTest, RefusedValuesKeepTheDialogOpenWithTheirMessages)
{
    const std::string before = readFile(ini);
    bool stayedOpen = false;
    wxString fontProblem, sizeProblem, proxyProblem;
    ModalAnswer answer([&](wxDialog &shown) {
        // The only modal dialog open here is the one built below, so the cast holds.
        auto &dialog = static_cast<CPrefsDialog &>(shown);
        clickId(dialog, kIdUseProxy); // and no address
        setText(dialog, kIdFont, "Arial\nX");
        setText(dialog, kIdFontSize, "large\x01");
        clickId(dialog, wxID_OK);
        // Read right after the refused OK, before the corrected values below are entered.
        stayedOpen = dialog.IsModal() && dialog.IsShown();
        fontProblem = dialog.problemText(PrefsField::font);
        sizeProblem = dialog.problemText(PrefsField::fontSize);
        proxyProblem = dialog.problemText(PrefsField::proxyUrl);
        // Put right, the same Close goes through.
        setText(dialog, kIdFont, "Arial");
        setText(dialog, kIdFontSize, "small");
        setText(dialog, kIdProxyUrl, "proxy.example:8080");
        clickId(dialog, wxID_OK);
    });
    CPrefsDialog dialog(nullptr, &db);
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(fontProblem, kTextControlCharacters);
    EXPECT_EQ(sizeProblem, kTextControlCharacters);
    EXPECT_EQ(proxyProblem, kTextProxyAddressNeeded);
    // The second OK went through, so the file was rewritten and the earlier problems were cleared.
    EXPECT_NE(readFile(ini), before);
    EXPECT_EQ(stored("FontSizeStr"), "small");
    EXPECT_EQ(dialog.problemText(PrefsField::font), "");
}

TEST_F(PrefsDialogTest, ARefusedValueLeavesTheFileUntouched)
{
    const std::string before = readFile(ini);
    ModalAnswer answer([&](wxDialog &dialog) {
        // A line break in the font name would otherwise start a new section in the file; it is
        // refused like other control characters.
        setText(dialog, kIdFont, "Arial\r\n[Evil]");
        clickId(dialog, wxID_OK);
        // The refused OK leaves the dialog open, so Close ends it and ShowModal returns
        // wxID_CANCEL.
        dialog.Close();
    });
    CPrefsDialog dialog(nullptr, &db);
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(readFile(ini), before);
}

TEST_F(PrefsDialogTest, AFailedSaveIsToldAndChangesNothing)
{
    const PreferenceValues valuesBefore = Prefs::instance().preferenceValues();
    std::filesystem::remove(ini);
    std::filesystem::create_directory(ini); // the rewrite cannot rename over a folder
    wxString status;
    bool stayedOpen = false;
    ModalAnswer answer([&](wxDialog &shown) {
        setText(shown, kIdFont, "Mono");
        clickId(shown, wxID_OK);
        // A failed save keeps the dialog modal and puts the reason in its status text.
        stayedOpen = shown.IsModal();
        status = static_cast<CPrefsDialog &>(shown).statusText();
        shown.Close();
    });
    CPrefsDialog dialog(nullptr, &db);
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(status, kTextPrefsNotSaved);
    // Prefs in memory keeps its old values when the file could not be written.
    EXPECT_EQ(Prefs::instance().preferenceValues(), valuesBefore);
}

TEST_F(PrefsDialogTest, EnablingOfTheControls)
{
    // The first flag is whether a tray is available and the second whether a refresh is running,
    // as the expectations at the end of this test show; the dialog is never shown, so clicks reach
    // its handlers directly.
    CPrefsDialog dialog(nullptr, &db, {false, true});
    auto *url = dialog.FindWindow(kIdProxyUrl);
    EXPECT_FALSE(url->IsEnabled()); // "Use proxy" is off in the file
    // Each click on the check box turns the proxy controls on or off together.
    clickId(dialog, kIdUseProxy);
    EXPECT_TRUE(url->IsEnabled());
    EXPECT_TRUE(dialog.FindWindow(kIdProxySocks5)->IsEnabled());
    EXPECT_TRUE(dialog.FindWindow(kIdProxyHint)->IsEnabled());
    clickId(dialog, kIdUseProxy);
    EXPECT_FALSE(url->IsEnabled());
    EXPECT_FALSE(dialog.FindWindow(kIdProxyHttp)->IsEnabled());

    EXPECT_TRUE(dialog.FindWindow(kIdHiliteColour)->IsEnabled());
    clickId(dialog, kIdHiliteNewItems);
    EXPECT_FALSE(dialog.FindWindow(kIdHiliteColour)->IsEnabled());

    // No tray, and a refresh running.
    EXPECT_FALSE(dialog.FindWindow(kIdMinimiseToTray)->IsEnabled());
    EXPECT_FALSE(dialog.FindWindow(kIdCompact)->IsEnabled());

    CPrefsDialog withTray(nullptr, &db, {true, false});
    EXPECT_TRUE(withTray.FindWindow(kIdMinimiseToTray)->IsEnabled());
    EXPECT_TRUE(withTray.FindWindow(kIdCompact)->IsEnabled());
}

TEST_F(PrefsDialogTest, ClearEmptiesTheImageCache)
{
    CPrefsDialog dialog(nullptr, &db);
    auto *size = static_cast<wxStaticText *>(dialog.FindWindow(kIdCacheSize));
    EXPECT_NE(size->GetLabelText(), "0 bytes");
    EXPECT_TRUE(dialog.FindWindow(kIdClearCache)->IsEnabled());
    clickId(dialog, kIdClearCache);
    // Clearing updates the shown size at once and disables the button, since there is nothing left
    // to clear.
    EXPECT_EQ(size->GetLabelText(), "0 bytes");
    EXPECT_FALSE(dialog.FindWindow(kIdClearCache)->IsEnabled());
    EXPECT_FALSE(std::filesystem::exists(home.home() / "imagecache" / "logo.png"));
}

TEST_F(PrefsDialogTest, CompactShowsTheNewSizeOrTheDatabaseError)
{
    // Pages freed by a deletion stay in the file until it is compacted.
    const channel_id_t cid = db.add_new_channel("c", "http://example.com/c");
    for (int i = 0; i < 300; ++i)
        db.insert(
            ZdbItem(cid, "title " + std::to_string(i), std::string(2000, 's'), "http://example.com/", i),
            cid);
    ASSERT_EQ(sqlite3_exec(db.get_handle(), "DELETE FROM items", nullptr, nullptr, nullptr), SQLITE_OK);
    // The size with the freed pages still in the file, which the dialog's label must match before
    // compacting.
    const std::uintmax_t bigger = db.file_size();
    CPrefsDialog dialog(nullptr, &db);
    auto *size = static_cast<wxStaticText *>(dialog.FindWindow(kIdDatabaseSize));
    EXPECT_EQ(size->GetLabelText(), formatByteSize(bigger));
    clickId(dialog, kIdCompact);
    EXPECT_LT(db.file_size(), bigger);
    EXPECT_EQ(size->GetLabelText(), formatByteSize(db.file_size()));

    // VACUUM cannot run inside a transaction: the error dialog shows it.
    db.transaction_begin();
    bool errorShown = false;
    // Armed before the click, since the click opens the error dialog modally and does not return
    // until it is closed.
    ModalAnswer answer([&](wxDialog &shown) {
        errorShown = dynamic_cast<CZdbExceptionDialog *>(&shown) != nullptr;
        clickId(shown, wxID_OK);
    });
    clickId(dialog, kIdCompact);
    EXPECT_TRUE(errorShown);
    db.transaction_rollback();
}

TEST_F(PrefsDialogTest, ProtocolRegistrationResultIsReported)
{
    CPrefsDialog dialog(nullptr, &db);
    std::vector<std::string> asked;
    // The registrar stands in for the system registration; it succeeds only for "rss", so "feed"
    // shows the failure text.
    dialog.setProtocolRegistrar([&](std::string_view scheme) {
        asked.emplace_back(scheme);
        return scheme == "rss";
    });
    clickId(dialog, kIdRegisterFeed);
    EXPECT_EQ(dialog.statusText(), "feed: links could not be handed to Zandrel.");
    clickId(dialog, kIdRegisterRss);
    EXPECT_EQ(dialog.statusText(), "rss: links now open in Zandrel.");
    EXPECT_EQ(asked, (std::vector<std::string>{"feed", "rss"}));
}

TEST_F(PrefsDialogTest, StoredTextThatIsNotUtf8StillShows)
{
    // The byte 0xE9 alone is not valid UTF-8, and the ampersand would be a mnemonic marker in a
    // label.
    writeFile(ini, "[Preferences]\nFont=Caf\xE9 Sans\nFontSizeStr=a&b\n");
    Prefs::instance().loadFrom(ini);
    CPrefsDialog dialog(nullptr, &db);
    // The invalid byte shows as the Unicode replacement character, encoded EF BF BD, instead of
    // emptying the field.
    EXPECT_EQ(static_cast<wxTextCtrl *>(dialog.FindWindow(kIdFont))->GetValue().utf8_string(),
              "Caf\xEF\xBF\xBD Sans");
    // The ampersand comes through as typed text, not as a mnemonic.
    EXPECT_EQ(static_cast<wxTextCtrl *>(dialog.FindWindow(kIdFontSize))->GetValue(), "a&b");
}

} // namespace
