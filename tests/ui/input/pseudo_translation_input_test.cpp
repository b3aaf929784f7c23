// The program started under the pseudo-translation the build makes (po/pseudo: every line of every text of
// the catalogue between "⟦" and "⟧"): every text the main window, its menus and its dialogs show comes from
// the catalogue (tests/support/pseudo_text.h). Texts that are not the program's own stay as they are and
// are named here: numbers and punctuation, user data (the names of the library's channels and folders;
// the values of text fields are not read), and the labels the toolkit gives its stock buttons.
#include "tests/ui/input/zandrel_window_test.h"

#include "tests/support/pseudo_text.h"

#include <set>

namespace zandrel::test {
namespace {

// The names of the prepared library (user data).
const std::set<std::string> kUserData = {"News", "Alpha", "Beta", "Gamma"};

// The labels the toolkit gives its stock buttons (GTK's own catalogue, not the program's).
const std::set<int> kStockButtonIds = {5100 /* wxID_OK */, 5101 /* wxID_CANCEL */, 5103 /* wxID_YES */,
                                       5104 /* wxID_NO */, 5106 /* wxID_CLOSE */};

bool escapes(const std::string &text)
{
    return escapesCatalogue(text, kUserData);
}

class PseudoTranslationInput : public ZandrelWindowTest {
protected:
    void SetUp() override
    {
        ZandrelWindowTest::SetUp();
        if (!std::filesystem::exists(std::filesystem::path(ZANDREL_PSEUDO_LOCALEDIR) /
                                     "de/LC_MESSAGES/zandrel3.mo"))
            GTEST_SKIP() << "the pseudo-translation is not built (target translations)";
    }

    // Starts the program under the pseudo-translation and waits for its main window with the library.
    void startPseudo()
    {
        ASSERT_NO_FATAL_FAILURE(launchProgram({}, {{"LANG", "de_DE.UTF-8"},
                                                   {"LC_ALL", ""},
                                                   {"LC_MESSAGES", ""},
                                                   {"LANGUAGE", "de"},
                                                   {"ZANDREL_LOCALEDIR", ZANDREL_PSEUDO_LOCALEDIR}}));
        waitUntil(
            [](const WindowSnapshot &s) {
                const SnapshotRecord *frame = s.window(kFrameTitle);
                if (frame == nullptr || s.findIn(*frame, "menu") == nullptr)
                    return false;
                for (const SnapshotRecord *row : s.of(*frame, "row"))
                    if (row->text("text").starts_with(kLibrary))
                        return true;
                return false;
            },
            "the main window with the library", 20s);
        waitForActiveAndQuiet();
    }

    // Every text of the window with this title that escapes the catalogue, each with its record.
    std::vector<std::string> escapedTexts(const std::string &title)
    {
        const WindowSnapshot s = snap();
        std::vector<std::string> found;
        const SnapshotRecord *window = s.window(title);
        if (window == nullptr)
            return {"no window " + title};
        const auto check = [&](const SnapshotRecord &record, const std::string &key) {
            if (escapes(record.text(key)))
                found.push_back(record.describe());
        };
        check(*window, "title");
        for (const SnapshotRecord *menu : s.of(*window, "menu"))
            check(*menu, "label");
        for (const SnapshotRecord *pane : s.of(*window, "status"))
            check(*pane, "text");
        for (const SnapshotRecord *part : s.of(*window, "part"))
            check(*part, "text");
        for (const SnapshotRecord *row : s.of(*window, "row")) {
            check(*row, "text");
            // The channel list's second line (type, state, time) and tip.
            check(*row, "detail");
        }
        for (const SnapshotRecord *control : s.of(*window, "control")) {
            if (!control->flag("shown"))
                continue;
            const std::string &kind = control->text("class");
            if (!(kind == "wxButton" && kStockButtonIds.count(control->number("id")) != 0))
                check(*control, "label");
            // A box to tick or a choice to make always says what it is for.
            if ((kind == "wxCheckBox" || kind == "wxRadioButton") && control->text("label").empty())
                found.push_back("no label: " + control->describe());
            // The values of fields hold user data or the program's own texts (a choice's entry).
            if (control->text("class") == "wxChoice")
                check(*control, "value");
        }
        return found;
    }

    // Every item of the open menu (a toolkit popup) whose label escapes the catalogue; the shortcut after
    // the label is the toolkit's ("Strg+N") and not looked at.
    std::vector<std::string> escapedMenuItems()
    {
        const WindowSnapshot s = snap();
        std::vector<std::string> found;
        for (const SnapshotRecord *popup : s.all("gtkwindow", {{"type", "popup"}}))
            for (const SnapshotRecord *item : s.of(*popup, "gtkitem", {{"kind", "menuitem"}}))
                if (escapes(item->text("label")))
                    found.push_back(item->describe());
        return found;
    }

    // Opens a dialog through a menu of the menu bar, checks its texts, and closes it with Escape.
    void checkDialogFromMenu(const std::string &menu, const std::string &item, const std::string &title,
                             const std::string &step)
    {
        SCOPED_TRACE(title);
        clickMenuTitle(menu);
        clickMenuItem(item);
        waitForWindow(title);
        waitForQuiet();
        screenshot(step);
        EXPECT_EQ(escapedTexts(title), std::vector<std::string>());
        x().key("Escape");
        waitForWindowGone(title);
    }

    static constexpr const char *kFrameTitle = "⟦Zandrel⟧";
    static constexpr const char *kLibrary = "⟦Library⟧";
};

TEST(PseudoTranslationRule, BracketedTextsPassAndOthersEscape)
{
    struct Case {
        const char *text;
        bool escapes;
    };
    const Case cases[] = {
        {"⟦Library⟧", false},
        {"⟦Library⟧ (12)", false},                  // a count the program adds
        {"⟦Updating - ⟦Alpha⟧ - 3 Unread⟧", false}, // nested
        {"⟦Updating - Alpha⟧", false},              // user data inside
        {"Alpha", false},                           // user data alone
        {"", false},
        {"3.2.0.0", false},
        {"Library", true},
        {"⟦Channels⟧: unread", true},
        {"⟦Refresh⟧ Refresh", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(escapes(c.text), c.escapes) << c.text;
}

// The menu bar through the X server: each title clicked, and every item of each menu read.
TEST_F(PseudoTranslationInput, EveryMenuOfTheMenuBarShowsTranslatedTexts)
{
    prepareLibrary("http://127.0.0.1:9");
    startPseudo();
    const WindowSnapshot s = snap();
    const std::vector<const SnapshotRecord *> menus = s.all("menu");
    ASSERT_EQ(menus.size(), 5u);
    for (const SnapshotRecord *menu : menus) {
        const std::string title = plainLabel(menu->text("label"));
        SCOPED_TRACE(title);
        EXPECT_FALSE(escapes(title));
        clickMenuTitle(title);
        waitUntil(
            [&](const WindowSnapshot &now) {
                return now.find("gtkwindow", {{"type", "popup"}}) != nullptr;
            },
            "the menu " + title + " open");
        waitForQuiet(300ms);
        screenshot("menu " + std::to_string(menu->number("index")));
        EXPECT_EQ(escapedMenuItems(), std::vector<std::string>());
        x().key("Escape");
        waitUntil(
            [&](const WindowSnapshot &now) {
                return now.find("gtkwindow", {{"type", "popup"}}) == nullptr;
            },
            "the menu closed");
    }
    closeProgramByKey();
}

// The main window (title, menu titles, panes' captions, tool bar tips, status panes, the library's row),
// a channel's context menu, its properties, the deletion questions of a channel and a folder, and each
// dialog the menus open.
TEST_F(PseudoTranslationInput, TheMainWindowAndItsDialogsShowTranslatedTexts)
{
    prepareLibrary("http://127.0.0.1:9");
    startPseudo();
    screenshot("main window");
    EXPECT_EQ(escapedTexts(kFrameTitle), std::vector<std::string>());

    // A channel's context menu, and its properties.
    clickRow("Alpha", 3);
    waitUntil(
        [&](const WindowSnapshot &now) {
            return now.find("gtkwindow", {{"type", "popup"}}) != nullptr;
        },
        "the channel's context menu");
    waitForQuiet(300ms);
    EXPECT_EQ(escapedMenuItems(), std::vector<std::string>());
    clickMenuItem("⟦Properties⟧");
    waitForWindow("⟦Channel Properties⟧");
    waitForQuiet();
    screenshot("channel properties");
    EXPECT_EQ(escapedTexts("⟦Channel Properties⟧"), std::vector<std::string>());
    x().key("Escape");
    waitForWindowGone("⟦Channel Properties⟧");

    // The deletion question of the selected channel.
    clickRow("Alpha");
    x().key("Delete");
    waitForWindow("⟦Confirm Channel Deletion⟧");
    waitForQuiet();
    screenshot("confirm deletion");
    EXPECT_EQ(escapedTexts("⟦Confirm Channel Deletion⟧"), std::vector<std::string>());
    x().key("Escape");
    waitForWindowGone("⟦Confirm Channel Deletion⟧");

    // The deletion question of a folder.
    clickRow(waitForRowStartingWith("News"));
    x().key("Delete");
    waitForWindow("⟦Confirm Folder Deletion⟧");
    waitForQuiet();
    screenshot("confirm folder deletion");
    EXPECT_EQ(escapedTexts("⟦Confirm Folder Deletion⟧"), std::vector<std::string>());
    x().key("Escape");
    waitForWindowGone("⟦Confirm Folder Deletion⟧");

    checkDialogFromMenu("⟦File⟧", "⟦New Channel...⟧", "⟦Add New Channel⟧", "add new channel");
    checkDialogFromMenu("⟦File⟧", "⟦New Folder...⟧", "⟦Add Library Folder⟧", "add library folder");
    checkDialogFromMenu("⟦Edit⟧", "⟦Preferences...⟧", "⟦Preferences⟧", "preferences");
    checkDialogFromMenu("⟦Controls⟧", "⟦Edit Schedule...⟧", "⟦Schedule⟧", "schedule");
    checkDialogFromMenu("⟦Help⟧", "⟦About Zandrel...⟧", "⟦About Zandrel⟧", "about");
    closeProgramByKey();
}

// The ticker (Ctrl+T): its title and its close box's menu; the items it runs are the channels' (user data).
TEST_F(PseudoTranslationInput, TheTickerShowsTranslatedTexts)
{
    prepareLibrary("http://127.0.0.1:9");
    startPseudo();
    x().key("ctrl+t");
    const SnapshotRecord ticker = waitForWindow("⟦Zandrel MiniTicker⟧");
    waitForQuiet();
    // The close box at the ticker's top left corner opens its menu.
    x().click({ticker.rect().x + 8, ticker.rect().y + 8});
    waitUntil(
        [&](const WindowSnapshot &now) {
            return now.find("gtkwindow", {{"type", "popup"}}) != nullptr;
        },
        "the ticker's menu");
    waitForQuiet(300ms);
    screenshot("ticker menu");
    EXPECT_TRUE(menuItem("⟦Close⟧").has_value());
    EXPECT_EQ(escapedMenuItems(), std::vector<std::string>());
    x().key("Escape");
    endProgram();
}

} // namespace
} // namespace zandrel::test
