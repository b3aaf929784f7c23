// The main window as a screen reader gets it: the built program started on an accessibility bus of the
// test's own (a private session bus; the bus launcher and registry of at-spi2-core come by D-Bus
// activation), its tree read over AT-SPI by a client process (atspi_tree.py, gi's Atspi), as a screen
// reader reads it: the rows of the library tree and of the channel list with their counts and states, the
// tool bar buttons by their tips and their click action, the banner's lines, the status bar's panes and the
// page's headings (the page lives in the web engine's process; its tree hangs below the view's accessible).
#include "tests/ui/input/three_channel_window_test.h"

#include "model/db/zdb.h"
#include "tests/support/private_session_bus.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace zandrel::test {
namespace {

// One object of the tree as the client printed it.
struct BusObject {
    int depth = 0;
    std::string role;
    std::string name;
    std::string description;
    std::string states;
    std::string actions;
    std::string text; // "-": no text interface

    bool has(const std::string &state) const
    {
        return ("," + states + ",").find("," + state + ",") != std::string::npos;
    }
};

struct ClientRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string quoted(const std::string &text)
{
    std::string result = "'";
    for (const char c : text)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

std::vector<BusObject> parseTree(const std::string &text)
{
    std::vector<BusObject> objects;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::array<std::string, 7> fields;
        std::size_t at = 0;
        for (std::size_t field = 0; field < fields.size(); ++field) {
            const std::size_t tab = line.find('\t', at);
            fields[field] = line.substr(at, tab == std::string::npos ? std::string::npos : tab - at);
            if (tab == std::string::npos)
                break;
            at = tab + 1;
        }
        BusObject object;
        object.depth = std::atoi(fields[0].c_str());
        object.role = fields[1];
        object.name = fields[2];
        object.description = fields[3];
        object.states = fields[4];
        object.actions = fields[5];
        object.text = fields[6];
        objects.push_back(std::move(object));
    }
    return objects;
}

class AccessibilityBusInput : public ThreeChannelWindowTest {
protected:
    void SetUp() override
    {
        ZandrelWindowTest::SetUp();
        if (!bus_.ok())
            GTEST_SKIP()
                << "no session bus could be started here (dbus-daemon), so no accessibility bus either";
        // Gamma's feed is not served: a refresh fails it.
        for (const char *name : {"Alpha", "Beta"})
            server_.serve(std::string("/") + name + ".xml", rss(name, {std::string(name) + " news"}));
        library_ = prepareLibrary(server_.url(""));
        {
            // A folder below News, which is stored open.
            Zdb db(databaseFile().string());
            db.open();
            const folder_id_t local = db.add_folder(library_.news, "Local");
            db.add_folder_channel(local, library_.beta);
            db.set_expanded(library_.news, true);
        }
        addItems();
        // The program as a desktop starts it, with its toolkit's accessibility bridge on.
        startProgram({}, {{"DBUS_SESSION_BUS_ADDRESS", bus_.address()},
                          {"NO_AT_BRIDGE", ""},
                          {"GTK_A11Y", ""},
                          {"AT_SPI_BUS_ADDRESS", ""}});
    }

    // More of the library before the program starts (none here).
    virtual void addItems() {}

    ClientRun client(const std::string &arguments)
    {
        const std::filesystem::path errors = home_.home() / "atspi-errors.txt";
        const std::string command = "DBUS_SESSION_BUS_ADDRESS=" + quoted(bus_.address()) +
                                    " AT_SPI_BUS_ADDRESS= " + ZANDREL_ATSPI_PYTHON + " " +
                                    ZANDREL_ATSPI_CLIENT + " " + arguments + " 2>" + quoted(errors.string());
        ClientRun run;
        if (FILE *out = popen(command.c_str(), "r")) {
            std::array<char, 4096> buffer{};
            for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), out)) > 0;)
                run.out.append(buffer.data(), got);
            const int status = pclose(out);
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::ifstream in(errors);
        run.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return run;
    }

    // A screen reader's click on a tool bar button, which opens a dialog (shot at `step` when one is
    // named); Esc then closes the dialog.
    void clickButtonByBus(const std::string &button, const std::string &dialog, const std::string &step = {})
    {
        const ClientRun run =
            client("click " + std::to_string(program().pid()) + " 'push button' '" + button + "'");
        EXPECT_EQ(run.status, 0) << run.err;
        waitForWindow(dialog);
        if (!step.empty())
            screenshot(step);
        x().key("Escape");
        waitForWindowGone(dialog);
    }

    // The program's tree as the bus gives it now; skips the test when the accessibility bus cannot start.
    std::vector<BusObject> busTree()
    {
        const ClientRun run = client("tree " + std::to_string(program().pid()) + " 20");
        if (run.status == 77)
            skipped_ = "the accessibility bus cannot start here: " + run.err;
        EXPECT_EQ(run.status, 0) << run.err;
        return parseTree(run.out);
    }

    // The objects below the first object with this role and name.
    static std::vector<BusObject> below(const std::vector<BusObject> &tree, const std::string &role,
                                        const std::string &name)
    {
        std::vector<BusObject> found;
        for (std::size_t at = 0; at < tree.size(); ++at) {
            if (tree[at].role != role || tree[at].name != name)
                continue;
            for (std::size_t next = at + 1; next < tree.size() && tree[next].depth > tree[at].depth; ++next)
                found.push_back(tree[next]);
            break;
        }
        return found;
    }

    // The objects of the page: below its document, whatever the document is named.
    static std::vector<BusObject> pageObjects(const std::vector<BusObject> &tree)
    {
        for (const BusObject &object : tree)
            if (object.role == "document web")
                return below(tree, object.role, object.name);
        return {};
    }

    static std::optional<BusObject> find(const std::vector<BusObject> &objects, const std::string &role,
                                         const std::string &name)
    {
        for (const BusObject &object : objects)
            if (object.role == role && object.name == name)
                return object;
        return std::nullopt;
    }

    // Reads the tree until the condition holds on it (the program tells changes as it gets to them).
    std::vector<BusObject> busTreeWhen(const std::function<bool(const std::vector<BusObject> &)> &condition,
                                       const std::string &what)
    {
        std::vector<BusObject> tree;
        const auto until = std::chrono::steady_clock::now() + 15s;
        do {
            tree = busTree();
            if (!skipped_.empty() || condition(tree))
                return tree;
            XSession::settle(300ms);
        } while (std::chrono::steady_clock::now() < until);
        ADD_FAILURE() << "the accessibility tree never showed " << what;
        return tree;
    }

    // The objects of the program's window of that title, once the tree shows it.
    std::vector<BusObject> windowObjects(const std::string &title)
    {
        const std::vector<BusObject> tree = busTreeWhen(
            [&title](const std::vector<BusObject> &objects) { return !below(objects, "frame", title).empty(); },
            "the window " + title);
        return below(tree, "frame", title);
    }

    // The objects that gained the focus while `act` ran, as the client heard them: role, name, description.
    std::vector<std::array<std::string, 3>> focusEventsDuring(const std::function<void()> &act,
                                                              std::chrono::seconds listening = 12s)
    {
        const std::filesystem::path heard = home_.home() / "focus-events.txt";
        std::filesystem::remove(heard);
        const std::string command = "DBUS_SESSION_BUS_ADDRESS=" + quoted(bus_.address()) +
                                    " AT_SPI_BUS_ADDRESS= " + ZANDREL_ATSPI_PYTHON + " " +
                                    ZANDREL_ATSPI_CLIENT + " focus " + std::to_string(program().pid()) + " " +
                                    std::to_string(listening.count()) + " " + quoted(heard.string()) +
                                    " 2>/dev/null &";
        EXPECT_EQ(std::system(command.c_str()), 0);
        const auto ready = [&] { return readFile(heard).starts_with("ready\n"); };
        for (int i = 0; i < 100 && !ready(); ++i)
            XSession::settle(100ms);
        EXPECT_TRUE(ready()) << "the listener never started";
        const auto started = std::chrono::steady_clock::now();
        act();
        std::this_thread::sleep_until(started + listening + 1s);
        std::vector<std::array<std::string, 3>> events;
        std::istringstream lines(readFile(heard));
        std::string line;
        std::getline(lines, line); // ready
        while (std::getline(lines, line)) {
            std::array<std::string, 3> fields;
            std::istringstream parts(line);
            for (std::string &field : fields)
                std::getline(parts, field, '\t');
            events.push_back(fields);
        }
        return events;
    }

    // The whole tree the bus gives now, as the client printed it, saved beside the screenshots.
    std::vector<BusObject> saveDump(const std::string &step)
    {
        const ClientRun run = client("tree " + std::to_string(program().pid()) + " 20");
        std::filesystem::path file = screenshotPath(step);
        file.replace_extension(".atspi.txt");
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << run.out;
        return parseTree(run.out);
    }

    // What a screen reader meets in a window's tree: no focusable object without a name, and no panel or
    // scroll pane without one (a box that only lays things out is a filler, which it passes over).
    static void expectEverythingNamed(const std::vector<BusObject> &tree, const std::string &window)
    {
        SCOPED_TRACE(window);
        EXPECT_FALSE(tree.empty());
        // The page's own objects (below the web view) live in the web engine's process and are checked by
        // the page's tests.
        int pageDepth = -1;
        for (const BusObject &object : tree) {
            if (pageDepth >= 0 && object.depth > pageDepth)
                continue;
            pageDepth = object.role == "filler" && object.name == "Headlines" ? object.depth : -1;
            if (object.role == "panel" || object.role == "scroll pane") {
                EXPECT_NE(object.name, "") << "an unnamed " << object.role << " at depth " << object.depth;
            }
            if (object.has("focusable")) {
                EXPECT_NE(object.name, "") << "a focusable " << object.role << " without a name at depth "
                                           << object.depth << " (" << object.states << ")";
            }
        }
    }

    PrivateSessionBus bus_;
    std::string skipped_;
};

#define SKIP_WITHOUT_ACCESSIBILITY_BUS()                                                                     \
    if (!skipped_.empty())                                                                                   \
    GTEST_SKIP() << skipped_

TEST_F(AccessibilityBusInput, RowsButtonsAndStatusBarAreReadWithTheirNamesCountsAndStates)
{
    const std::vector<BusObject> tree = busTree();
    SKIP_WITHOUT_ACCESSIBILITY_BUS();

    // The library tree: every folder a tree item named with its count; the library's row selected.
    const std::vector<BusObject> folders = below(tree, "tree", "Library");
    const std::optional<BusObject> library = find(folders, "tree item", "Library (9)");
    ASSERT_TRUE(library) << "no row Library (9) in the tree";
    EXPECT_TRUE(library->has("selected")) << library->states;
    EXPECT_TRUE(library->has("selectable")) << library->states;
    // Folders nested below their parent as the tree draws them (News beside the Library row, Local below
    // News), with their expandable and expanded states.
    const std::optional<BusObject> news = find(folders, "tree item", "News (6)");
    ASSERT_TRUE(news) << "no row News (6) in the tree";
    EXPECT_EQ(news->depth, library->depth);
    EXPECT_TRUE(news->has("expandable") && news->has("expanded")) << news->states;
    const std::optional<BusObject> local =
        find(below(tree, "tree item", "News (6)"), "tree item", "Local (3)");
    ASSERT_TRUE(local) << "no row Local (3) below News";
    EXPECT_EQ(local->depth, news->depth + 1);
    EXPECT_FALSE(local->has("expandable")) << "Local has no folders below it: " << local->states;

    // The channel list of the library: each channel with its count, its format in the description.
    const std::vector<BusObject> rows = below(tree, "list", "Channels");
    for (const char *name : {"Alpha (3)", "Beta (3)", "Gamma (3)"}) {
        const std::optional<BusObject> row = find(rows, "list item", name);
        ASSERT_TRUE(row) << "no row " << name << " in the channel list";
        EXPECT_NE(row->description.find("RSS"), std::string::npos) << row->description;
        EXPECT_TRUE(row->has("showing")) << row->states;
    }

    // Tool bar buttons: named by their tips, enabled or not as drawn, clicked through their action.
    const std::optional<BusObject> refresh =
        find(below(tree, "tool bar", "New Folder, Refresh"), "push button", "Refresh");
    ASSERT_TRUE(refresh) << "no Refresh button in the library's tool bar";
    EXPECT_TRUE(refresh->has("enabled") && refresh->has("sensitive")) << refresh->states;
    EXPECT_EQ(refresh->actions, "click");
    const std::optional<BusObject> stop = find(tree, "push button", "Stop");
    ASSERT_TRUE(stop) << "no Stop button";
    EXPECT_FALSE(stop->has("enabled")) << "Stop is drawn disabled while nothing refreshes: " << stop->states;

    // The status bar's panes as labels.
    const std::vector<BusObject> panes = below(tree, "status bar", "");
    const std::optional<BusObject> ready = find(panes, "label", "Ready");
    ASSERT_TRUE(ready) << "no pane Ready in the status bar";
    EXPECT_EQ(ready->text, "Ready") << "a label is read through its text";
    bool counts = false;
    for (const BusObject &pane : panes)
        counts = counts || pane.name.starts_with("Channels: 3");
    EXPECT_TRUE(counts) << "no pane with the channel count in the status bar";
}

TEST_F(AccessibilityBusInput, AClickedRowIsToldSelectedAndTheBannerAndThePagesHeadingsShowItsChannel)
{
    busTree();
    SKIP_WITHOUT_ACCESSIBILITY_BUS();
    showChannelPage("Beta");

    const std::vector<BusObject> tree = busTreeWhen(
        [](const std::vector<BusObject> &t) {
            const std::optional<BusObject> beta = find(t, "list item", "Beta (3)");
            return beta && beta->has("selected") && find(t, "label", "Beta") &&
                   find(pageObjects(t), "heading", "Beta item 1");
        },
        "Beta selected, in the banner and its page");
    const std::optional<BusObject> alpha = find(tree, "list item", "Alpha (3)");
    ASSERT_TRUE(alpha);
    EXPECT_FALSE(alpha->has("selected")) << alpha->states;
    // The banner: named by its channel, its lines read through their text.
    const std::vector<BusObject> banner = below(tree, "panel", "Beta");
    const std::optional<BusObject> title = find(banner, "label", "Beta");
    ASSERT_TRUE(title) << "no banner named Beta with its title line";
    EXPECT_EQ(title->text, "Beta");
    const std::optional<BusObject> beta = find(tree, "list item", "Beta (3)");
    ASSERT_TRUE(beta);
    EXPECT_TRUE(beta->has("focused")) << "the clicked row has the focus: " << beta->states;
    // The page (in the web engine's own process, reached through the view's accessible): each item's
    // title a heading, its links named with it.
    const std::vector<BusObject> page = pageObjects(tree);
    for (const char *title : {"Beta item 1", "Beta item 2", "Beta item 3"})
        EXPECT_TRUE(find(page, "heading", title)) << "no heading " << title << " in the page";
    EXPECT_TRUE(find(page, "link", "Delete Beta item 2")) << "the Delete link does not name its item";
    EXPECT_TRUE(find(page, "link", "More... Beta item 2")) << "the More... link does not name its item";
    screenshot("beta");
}

// A screen reader names the page by its channel (the document's title follows the channel shown), and the
// panes' caption strips and the banner, which no key reaches, are not told focusable.
TEST_F(AccessibilityBusInput, ThePageIsNamedByItsChannelAndTheStripsAreNotFocusable)
{
    busTree();
    SKIP_WITHOUT_ACCESSIBILITY_BUS();
    const auto documentNamed = [](const std::string &name) {
        return [name](const std::vector<BusObject> &t) {
            return find(t, "document web", name).has_value() && !pageObjects(t).empty();
        };
    };
    showChannelPage("Beta");
    const std::vector<BusObject> tree = busTreeWhen(documentNamed("Beta"), "the page's document named Beta");
    for (const BusObject &object : tree)
        if (object.role == "document web") {
            EXPECT_EQ(object.name, "Beta") << "one document, named by the channel shown";
        }
    for (const char *caption : {"Library", "Channels", "Headlines"}) {
        const std::optional<BusObject> strip = find(below(tree, "panel", caption), "label", caption);
        ASSERT_TRUE(strip) << "no caption " << caption;
        EXPECT_FALSE(strip->has("focusable")) << caption << ": " << strip->states;
    }
    const std::optional<BusObject> banner = find(tree, "panel", "Beta");
    ASSERT_TRUE(banner) << "no banner named Beta";
    EXPECT_FALSE(banner->has("focusable")) << banner->states;
    showChannelPage("Alpha");
    busTreeWhen(documentNamed("Alpha"), "the page's document renamed Alpha");
}

// Beta with kMore more items, "Beta story 1" to "Beta story <kMore>", each a minute older than the last.
template <int More> class AccessibilityBusStoriesInput : public AccessibilityBusInput {
protected:
    static constexpr int kMore = More;

    void addItems() override
    {
        Zdb db(databaseFile().string());
        db.open();
        for (int n = 1; n <= kMore; ++n)
            db.insert(ZdbItem(library_.beta, "Beta story " + std::to_string(n), "", server_.url("/story"),
                              std::time(nullptr) - 3600 - n * 60),
                      library_.beta);
    }
};

// Beta with a page of many items: groups of them far below the first screen.
using AccessibilityBusBigPageInput = AccessibilityBusStoriesInput<260>;

// Every item of a big page reaches a screen reader a little after the page shows, also those of groups far
// below the view that nobody scrolled to (the page builds them in the background).
TEST_F(AccessibilityBusBigPageInput, EveryItemOfABigPageIsInTheTreeWithoutScrolling)
{
    busTree();
    SKIP_WITHOUT_ACCESSIBILITY_BUS();
    showChannelPage("Beta");
    const auto everyHeading = [](const std::vector<BusObject> &tree) {
        const std::vector<BusObject> page = pageObjects(tree);
        for (int n = 1; n <= kMore; ++n)
            if (!find(page, "heading", "Beta story " + std::to_string(n)))
                return false;
        return true;
    };
    const std::vector<BusObject> tree = busTreeWhen(everyHeading, "a heading for every item of the page");
    std::string missing;
    const std::vector<BusObject> page = pageObjects(tree);
    for (int n = 1; n <= kMore; ++n)
        if (!find(page, "heading", "Beta story " + std::to_string(n)))
            missing += " " + std::to_string(n);
    EXPECT_EQ(missing, "") << page.size() << " objects in the page";
    screenshot("big-page");
}

TEST_F(AccessibilityBusInput, AFailedChannelsRowTellsTheFailureAndWhyInItsDescription)
{
    busTree();
    SKIP_WITHOUT_ACCESSIBILITY_BUS();
    x().key("F5");
    const std::vector<BusObject> tree = busTreeWhen(
        [](const std::vector<BusObject> &t) {
            const std::optional<BusObject> gamma = find(t, "list item", "Gamma (3)");
            return gamma && gamma->description.find("Error") != std::string::npos;
        },
        "Gamma's row telling its failure");
    const std::optional<BusObject> gamma = find(tree, "list item", "Gamma (3)");
    ASSERT_TRUE(gamma);
    EXPECT_NE(gamma->description.find("404"), std::string::npos) << gamma->description;
    const std::optional<BusObject> alpha = find(tree, "list item", "Alpha (4)");
    ASSERT_TRUE(alpha) << "Alpha's row with its new item";
    EXPECT_EQ(alpha->description.find("Error"), std::string::npos) << alpha->description;
    screenshot("failed");
}

// A refresh renames the tree's rows (their counts change); a folder clicked after it takes the focus, and
// the tree tells the row that has it: the program lives on and the row is read with its new name.
TEST_F(AccessibilityBusInput, AFolderClickedAfterARefreshIsToldFocusedWithItsNewCount)
{
    busTree();
    SKIP_WITHOUT_ACCESSIBILITY_BUS();
    // A screen reader listens all along: the bridge then tells the changes as they come, the refresh's
    // renamed rows as well as the focus.
    const auto events = focusEventsDuring(
        [&] {
            x().key("F5");
            busTreeWhen(
                [](const std::vector<BusObject> &t) {
                    const std::optional<BusObject> stop = find(t, "push button", "Stop");
                    return find(t, "tree item", "Local (4)") && stop && !stop->has("enabled");
                },
                "the refresh ended with Local's new count");
            for (const char *folder : {"Local (", "News (", "Local ("}) {
                clickRow(waitForRowStartingWith(folder));
                XSession::settle(400ms);
            }
        },
        12s);
    ASSERT_TRUE(program().running()) << "the program ended after the clicks";
    std::string heard;
    for (const auto &event : events)
        heard += "\n  " + event[0] + " \"" + event[1] + "\"";
    ASSERT_FALSE(events.empty()) << "no focus event";
    EXPECT_EQ(events.back()[0], "tree item") << heard;
    EXPECT_EQ(events.back()[1], "Local (4)") << heard;
    const std::vector<BusObject> tree = busTree();
    const std::vector<BusObject> folders = below(tree, "tree", "Library");
    const std::optional<BusObject> local = find(folders, "tree item", "Local (4)");
    ASSERT_TRUE(local) << "no row Local (4) in the tree";
    EXPECT_TRUE(local->has("focused") && local->has("selected")) << local->states;
    const auto focused = std::count_if(folders.begin(), folders.end(),
                                       [](const BusObject &row) { return row.has("focused"); });
    EXPECT_EQ(focused, 1) << "one row of the tree has the focus";
    screenshot("focused-after-refresh");
}

TEST_F(AccessibilityBusInput, AButtonsClickActionGivesItsCommand)
{
    busTree();
    SKIP_WITHOUT_ACCESSIBILITY_BUS();
    clickButtonByBus("New Channel", "Add New Channel", "new-channel");
}

// A screen reader's click goes past the toolkit's modality: while Preferences is open every tool bar button
// says it cannot be used and refuses its action (no refresh starts, no second dialog opens over the first);
// once it is closed the same action works again.
TEST_F(AccessibilityBusInput, WhileAModalDialogRunsNoButtonTakesAScreenReadersClick)
{
    busTree();
    SKIP_WITHOUT_ACCESSIBILITY_BUS();
    x().key("ctrl+comma");
    waitForWindow("Preferences");
    const std::string pid = std::to_string(program().pid());
    const std::vector<BusObject> held = busTreeWhen(
        [](const std::vector<BusObject> &t) {
            const std::optional<BusObject> refresh = find(t, "push button", "Refresh");
            return refresh && !refresh->has("sensitive");
        },
        "Refresh told insensitive under Preferences");
    for (const char *name : {"Refresh", "New Folder", "New Channel", "Update"}) {
        const std::optional<BusObject> button = find(held, "push button", name);
        ASSERT_TRUE(button) << "no button " << name;
        EXPECT_FALSE(button->has("sensitive") || button->has("enabled")) << name << ": " << button->states;
    }
    screenshot("preferences-up");

    // The bus answers an action before the program has done it: what it did is judged by its effect.
    const int hitsBefore = server_.totalHits();
    for (const char *name : {"Refresh", "New Folder", "New Channel"})
        client("click " + pid + " 'push button' '" + name + "'");
    XSession::settle(1500ms);
    EXPECT_EQ(server_.totalHits(), hitsBefore) << "a refresh started under the dialog";
    const WindowSnapshot after = snap();
    int modal = 0;
    for (const SnapshotRecord *window : after.all("window"))
        modal += window->flag("modal") ? 1 : 0;
    EXPECT_EQ(modal, 1) << "a second dialog opened over Preferences";
    EXPECT_EQ(after.window("Add Library Folder"), nullptr) << "New Folder opened its dialog";
    EXPECT_EQ(after.window("Add New Channel"), nullptr) << "New Channel opened its dialog";

    x().key("Escape");
    waitForWindowGone("Preferences");
    busTreeWhen(
        [](const std::vector<BusObject> &t) {
            const std::optional<BusObject> folder = find(t, "push button", "New Folder");
            return folder && folder->has("sensitive");
        },
        "New Folder sensitive again");
    clickButtonByBus("New Folder", "Add Library Folder");
}

// Beta with a page of 40 items, several screens high.
using AccessibilityBusLongPageInput = AccessibilityBusStoriesInput<37>;

// The page read by keys alone from a fresh start: F6 into it, Page_Down moves it by about a screen, End
// reaches its last item, Shift+F10 opens the focused link's item menu at the link (not at the pointer),
// and the link gives the focus up when F6 leaves the page. Where things are is asked of the bus (the
// page's objects know their place on the screen).
TEST_F(AccessibilityBusLongPageInput, ThePageIsReadByKeysAlone)
{
    busTree();
    SKIP_WITHOUT_ACCESSIBILITY_BUS();
    // The selected row of the channel list (the control that shows Alpha's row), both read from one
    // snapshot that lives while its rows are read.
    const auto selected = [&]() -> std::string {
        const WindowSnapshot s = snap();
        const SnapshotRecord *alpha = s.find("row", {{"text", "Alpha"}});
        if (alpha == nullptr)
            return "";
        for (const SnapshotRecord *r : s.all("row"))
            if (r->flag("selected") && r->number("control") == alpha->number("control"))
                return r->text("text");
        return "";
    };
    ASSERT_TRUE(row("Alpha").has_value());
    // The tree has the focus at start: F6 to the channel list, down to Beta.
    x().key("F6");
    XSession::settle(500ms);
    x().key("Home");
    for (int i = 0; i < 4 && !selected().starts_with("Beta"); ++i) {
        XSession::settle(400ms);
        if (!selected().starts_with("Beta"))
            x().key("Down");
    }
    waitUntil([&](const WindowSnapshot &) { return selected().starts_with("Beta"); }, "Beta chosen by keys");
    // The page's headings in their order on the page.
    std::vector<std::string> headings;
    busTreeWhen(
        [&](const std::vector<BusObject> &t) {
            headings.clear();
            for (const BusObject &object : pageObjects(t))
                if (object.role == "heading")
                    headings.push_back(object.name);
            return headings.size() == kMore + 3;
        },
        "Beta's page with all its headings");
    ASSERT_EQ(headings.size(), kMore + 3u);
    x().key("F6");
    SnapshotRecord view;
    waitUntil(
        [&](const WindowSnapshot &s) {
            for (const SnapshotRecord *c = s.find("control", {{"focus", "1"}}); c != nullptr;
                 c = s.parentOf(*c))
                if (c->text("name") == "wxWebView") {
                    view = *c;
                    return true;
                }
            return false;
        },
        "the page focused by F6");
    const int viewTop = static_cast<int>(view.number("y"));
    const int viewHeight = static_cast<int>(view.number("h"));
    // The pointer far from the page: a menu opened by keys must not go there.
    x().move({5, 5});

    const auto top = [&](const std::string &role, const std::string &name) -> std::optional<ScreenRect> {
        const ClientRun run =
            client("extents " + std::to_string(program().pid()) + " " + quoted(role) + " " + quoted(name));
        std::istringstream in(run.out);
        ScreenRect rect;
        if (run.status != 0 || !(in >> rect.x >> rect.y >> rect.width >> rect.height))
            return std::nullopt;
        return rect;
    };
    const std::optional<ScreenRect> first = top("heading", headings.front());
    ASSERT_TRUE(first);
    x().key("Next");
    std::optional<ScreenRect> moved;
    waitUntil(
        [&](const WindowSnapshot &) {
            moved = top("heading", headings.front());
            return moved && moved->y < first->y;
        },
        "Page_Down moving the page");
    ASSERT_TRUE(moved) << "the bus no longer told where the first heading is";
    EXPECT_GE(first->y - moved->y, viewHeight * 2 / 3) << "Page_Down moved less than a screen";
    EXPECT_LE(first->y - moved->y, viewHeight) << "Page_Down moved more than a screen";
    screenshot("page-down");

    x().key("End");
    waitUntil(
        [&](const WindowSnapshot &) {
            const std::optional<ScreenRect> last = top("heading", headings.back());
            return last && last->y >= viewTop && last->y + last->height <= viewTop + viewHeight;
        },
        "End showing the last item");
    screenshot("end");

    // Back to the top, then Tab to the first item's Delete link and its menu by Shift+F10.
    x().key("Home");
    XSession::settle(800ms);
    const std::string deleteFirst = "Delete " + headings.front();
    std::optional<ScreenRect> link;
    for (int i = 0; i < 4; ++i) {
        x().key("Tab");
        XSession::settle(500ms);
        const std::vector<BusObject> tree = busTree();
        const std::optional<BusObject> del = find(tree, "link", deleteFirst);
        if (del && del->has("focused")) {
            link = top("link", deleteFirst);
            break;
        }
    }
    ASSERT_TRUE(link) << "Tab never reached the first item's Delete link: " << deleteFirst;
    x().key("shift+F10");
    waitForMenuWith("Copy Link");
    const std::optional<SnapshotRecord> item = menuItem("Copy Link");
    ASSERT_TRUE(item);
    screenshot("item-menu");
    // The menu opens below the link's left end (the toolkit may shift it to keep it on the screen).
    EXPECT_NEAR(item->number("x"), link->x, 250) << "the menu opened away from the focused link";
    EXPECT_NEAR(item->number("y"), link->y + link->height, 120)
        << "the menu opened away from the focused link";
    x().key("Escape");
    XSession::settle(500ms);

    // F6 leaves the page: no link stays focused.
    x().key("F6");
    busTreeWhen(
        [](const std::vector<BusObject> &t) {
            for (const BusObject &object : pageObjects(t))
                if (object.has("focused"))
                    return false;
            return true;
        },
        "no object of the page focused after F6 left it");
}

// F6 round the panes and Tab into the page: each object that takes the focus is told with its name, never as
// an unnamed panel or scroll pane.
TEST_F(AccessibilityBusInput, EveryFocusEventNamesWhatHasTheFocus)
{
    busTree();
    SKIP_WITHOUT_ACCESSIBILITY_BUS();
    showChannelPage("Beta");
    const auto events = focusEventsDuring([&] {
        for (const char *keys : {"F6", "Tab", "F6", "F6"}) {
            x().key(keys);
            XSession::settle(1200ms);
        }
    });
    std::string heard;
    for (const auto &event : events)
        heard += "\n  " + event[0] + " \"" + event[1] + "\"";
    EXPECT_GE(events.size(), 4u) << "the focus moved four times:" << heard;
    for (const auto &event : events) {
        EXPECT_NE(event[0], "error") << heard;
        EXPECT_FALSE(event[1].empty()) << "an unnamed " << event[0] << " took the focus:" << heard;
    }
    const auto heardRole = [&](const std::string &role, const std::string &name) {
        return std::any_of(events.begin(), events.end(),
                           [&](const auto &event) { return event[0] == role && event[1] == name; });
    };
    EXPECT_TRUE(heardRole("list", "Channels")) << heard;
    EXPECT_TRUE(heardRole("tree", "Library")) << heard;
    screenshot("after-round");
}

// The ticker's shown headlines are links named by their titles; a link's action opens it as a click does.
TEST_F(AccessibilityBusInput, TheTickerShowsItsHeadlinesAsLinksThatOpenByTheirAction)
{
    busTree();
    SKIP_WITHOUT_ACCESSIBILITY_BUS();
    // The ticker shows the headlines of the folder chosen.
    clickRow("News (6)");
    waitForQuiet();
    x().key("ctrl+t");
    waitForWindow("Zandrel MiniTicker");
    std::string linkName;
    const std::vector<BusObject> tree = busTreeWhen(
        [&](const std::vector<BusObject> &t) {
            for (const BusObject &object : below(t, "panel", "Zandrel MiniTicker"))
                if (object.role == "link" && object.name.find(" item ") != std::string::npos) {
                    linkName = object.name;
                    return true;
                }
            return false;
        },
        "the ticker's headlines as links");
    ASSERT_FALSE(linkName.empty());
    for (const BusObject &object : below(tree, "panel", "Zandrel MiniTicker")) {
        EXPECT_EQ(object.role, "link");
        EXPECT_NE(object.name, "") << "an unnamed object in the ticker";
        EXPECT_EQ(object.actions, "click") << object.name;
        EXPECT_TRUE(object.has("showing")) << object.name << ": " << object.states;
    }
    screenshot("ticker");

    const ClientRun run = client("click " + std::to_string(program().pid()) + " link '" + linkName + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    // "Alpha item 2" links to /Alpha/2.
    const std::string channel = linkName.substr(0, linkName.find(' '));
    const std::string number = linkName.substr(linkName.rfind(' ') + 1);
    const std::string address = server_.url("/" + channel + "/" + number);
    waitUntil(
        [&](const WindowSnapshot &) {
            return readFile(openedAddresses()).find(address) != std::string::npos;
        },
        "the browser asked for " + address);
}

// With a screen reader's bus up and the ticker scrolling its headlines, Ctrl+Q ends the program at once
// (the bound is generous for a loaded machine; the time taken is printed).
TEST_F(AccessibilityBusInput, CtrlQWithTheTickerOpenEndsTheProgramPromptly)
{
    busTree();
    SKIP_WITHOUT_ACCESSIBILITY_BUS();
    clickRow("News (6)");
    waitForQuiet();
    x().key("ctrl+t");
    waitForWindow("Zandrel MiniTicker");
    busTreeWhen(
        [&](const std::vector<BusObject> &t) {
            for (const BusObject &object : below(t, "panel", "Zandrel MiniTicker"))
                if (object.role == "link")
                    return true;
            return false;
        },
        "the ticker's headlines as links");
    XSession::settle(1s);
    const auto pressed = std::chrono::steady_clock::now();
    x().key("ctrl+q");
    EXPECT_EQ(program().waitForExit(10s), 0) << program().output();
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressed);
    std::cout << "Ctrl+Q with the ticker open and the accessibility bus up: the program ended after "
              << took.count() << " ms\n";
    EXPECT_LT(took, 2s) << "the program took " << took.count() << " ms to end";
}

// "Add New Channel" opened by its key puts the focus in its address field, which a screen reader names by
// the label over it; the fields of the other pages are named by theirs too (each text object of the
// dialog has a name).
TEST_F(AccessibilityBusInput, TheFieldsOfAddNewChannelAreNamedByTheirLabels)
{
    busTree();
    SKIP_WITHOUT_ACCESSIBILITY_BUS();
    x().key("ctrl+n");
    waitForWindow("Add New Channel");
    const std::vector<BusObject> dialog = windowObjects("Add New Channel");
    saveDump("add-new-channel");
    const std::optional<BusObject> address = find(dialog, "text", "Enter URL of a feed or an OPML file:");
    ASSERT_TRUE(address) << "no text object named by the address label";
    EXPECT_TRUE(address->has("focused")) << address->states;
    int fields = 0;
    for (const BusObject &object : dialog)
        if (object.role == "text") {
            ++fields;
            EXPECT_NE(object.name, "") << "a field without a name (" << object.states << ")";
        }
    EXPECT_EQ(fields, 4) << "the address, file, folder and new folder fields";
    x().key("Escape");
    waitForWindowGone("Add New Channel");
}

// Add New Channel's pages are panels named by their titles, and the address page's two values by the
// labels before them.
TEST_F(AccessibilityBusInput, TheAddNewChannelPagesAndValuesAreNamed)
{
    busTree();
    SKIP_WITHOUT_ACCESSIBILITY_BUS();
    x().key("ctrl+n");
    waitForWindow("Add New Channel");
    const auto dialogShows = [](const std::string &role, const std::string &name) {
        return [role, name](const std::vector<BusObject> &objects) {
            return find(below(objects, "frame", "Add New Channel"), role, name).has_value();
        };
    };
    const std::vector<BusObject> dialog = below(
        busTreeWhen(dialogShows("panel", "Add URL"), "the page Add URL named"), "frame", "Add New Channel");
    // Each label and the value named by it.
    for (const std::string name : {"Link information:", "Status:"}) {
        const auto labels = std::count_if(dialog.begin(), dialog.end(), [&](const BusObject &object) {
            return object.role == "label" && object.name == name;
        });
        EXPECT_EQ(labels, 2) << name;
    }
    x().key("ctrl+Next");
    busTreeWhen(dialogShows("panel", "Add File"), "the page Add File named");
    x().key("ctrl+Next");
    busTreeWhen(dialogShows("panel", "Add Folder"), "the page Add Folder named");
    x().key("Escape");
    waitForWindowGone("Add New Channel");
}

// Preferences' colour button is read as a push button named by its label, not as a panel; no other
// control of the dialog is left a focusable panel.
TEST_F(AccessibilityBusInput, ThePreferencesColourButtonIsANamedPushButton)
{
    busTree();
    SKIP_WITHOUT_ACCESSIBILITY_BUS();
    x().key("ctrl+comma");
    waitForWindow("Preferences");
    const std::vector<BusObject> dialog = windowObjects("Preferences");
    const std::optional<BusObject> colour = find(dialog, "push button", "Highlight colour");
    ASSERT_TRUE(colour) << "no push button named by the colour label";
    EXPECT_TRUE(colour->has("focusable")) << colour->states;
    for (const BusObject &object : dialog)
        EXPECT_FALSE(object.role == "panel" && object.has("focusable"))
            << "a focusable panel \"" << object.name << "\" (" << object.states << ")";
    x().key("Escape");
    waitForWindowGone("Preferences");
}

// The colour button's popup is read by what it chooses, the colour the button is named after: neither
// the window nor the area inside it is left without a name.
TEST_F(AccessibilityBusInput, ThePreferencesColourPopupIsNamedByItsButton)
{
    busTree();
    SKIP_WITHOUT_ACCESSIBILITY_BUS();
    x().key("ctrl+comma");
    waitForWindow("Preferences");
    windowObjects("Preferences");
    const ClientRun extents =
        client("extents " + std::to_string(program().pid()) + " 'push button' 'Highlight colour'");
    ASSERT_EQ(extents.status, 0) << extents.err;
    int left = 0, top = 0, width = 0, height = 0;
    std::istringstream(extents.out) >> left >> top >> width >> height;
    x().click({left + width / 2, top + height / 2});
    const std::vector<BusObject> popup = busTreeWhen(
        [](const std::vector<BusObject> &tree) {
            return std::any_of(tree.begin(), tree.end(), [](const BusObject &object) {
                return object.depth == 1 && object.role == "window";
            });
        },
        "the colour popup's window");
    screenshot("colour-popup");
    bool seen = false;
    for (std::size_t at = 0; at < popup.size(); ++at) {
        if (popup[at].depth != 1 || popup[at].role != "window")
            continue;
        seen = true;
        EXPECT_EQ(popup[at].name, "Highlight colour");
        for (std::size_t inside = at + 1; inside < popup.size() && popup[inside].depth > 1; ++inside)
            EXPECT_FALSE(popup[inside].role == "panel" && popup[inside].name.empty())
                << "an unnamed panel in the popup at depth " << popup[inside].depth;
    }
    EXPECT_TRUE(seen) << "no popup window on the bus";
    x().key("Escape");
    XSession::settle(300ms);
    x().key("Escape");
    waitForWindowGone("Preferences");
}

// What a screen reader meets of a dialog that shows: each text field and -/+ button named (by the label
// before it), and no box it would stop at without a name.
void expectShownFieldsNamed(const std::vector<BusObject> &dialog, const std::string &title)
{
    SCOPED_TRACE(title);
    EXPECT_FALSE(dialog.empty());
    for (const BusObject &object : dialog) {
        if (!object.has("showing"))
            continue;
        if (object.role == "text" || object.role == "spin button" || object.has("focusable")) {
            EXPECT_NE(object.name, "") << "a " << object.role << " without a name, showing \"" << object.text
                                       << "\" at depth " << object.depth;
        }
        if (object.role == "panel" || object.role == "scroll pane") {
            EXPECT_NE(object.name, "") << "an unnamed " << object.role << " at depth " << object.depth;
        }
    }
}

// Channel Properties, opened by its key, reads its fields by their labels: the title field that has the
// focus, the link, the description and the days to keep; the source it shows by View Source is named too.
TEST_F(AccessibilityBusInput, TheFieldsOfChannelPropertiesAreNamedByTheirLabels)
{
    busTree();
    SKIP_WITHOUT_ACCESSIBILITY_BUS();
    showChannelPage("Beta");
    x().key("alt+Return");
    waitForWindow("Channel Properties");
    const std::vector<BusObject> dialog = windowObjects("Channel Properties");
    saveDump("channel-properties");
    const std::optional<BusObject> title = find(dialog, "text", "Channel Title:");
    ASSERT_TRUE(title) << "no text object named by the title's label";
    EXPECT_TRUE(title->has("focused")) << title->states;
    EXPECT_EQ(title->text, "Beta");
    for (const char *name : {"Link:", "Description:", "Keep in history for:"})
        EXPECT_TRUE(find(dialog, "text", name)) << name;
    expectShownFieldsNamed(dialog, "Channel Properties");
    // View Source, a window named by the channel, names its text, which has the focus, by it too.
    x().key("alt+s");
    waitForWindow("Beta");
    const std::vector<BusObject> source = windowObjects("Beta");
    const std::optional<BusObject> text = find(source, "text", "Beta");
    ASSERT_TRUE(text) << "no text object named by the channel";
    EXPECT_TRUE(text->has("focused")) << text->states;
    expectShownFieldsNamed(source, "View Source");
    x().key("Escape");
    waitForWindowGone("Beta");
    x().key("Escape");
    waitForWindowGone("Channel Properties");
}

// The Schedule dialog, opened from the menu by keys, names its date, time and count fields and their -/+
// buttons by the labels before them.
TEST_F(AccessibilityBusInput, TheFieldsOfTheScheduleAreNamedByTheirLabels)
{
    busTree();
    SKIP_WITHOUT_ACCESSIBILITY_BUS();
    x().key("alt+c");
    waitForMenuWith("Edit Schedule...");
    x().key("e");
    waitForWindow("Schedule");
    const std::vector<BusObject> dialog = windowObjects("Schedule");
    saveDump("schedule");
    EXPECT_TRUE(find(dialog, "text", "Once on:")) << "the date";
    EXPECT_TRUE(find(dialog, "text", "Once every:")) << "the count";
    EXPECT_TRUE(find(dialog, "spin button", "Once every:")) << "the count's -/+";
    EXPECT_TRUE(find(dialog, "text", "Continuously, waiting")) << "the seconds between channels";
    const auto times = std::count_if(dialog.begin(), dialog.end(), [](const BusObject &object) {
        return object.role == "text" && object.name == "at:";
    });
    EXPECT_EQ(times, 2) << "the two times";
    expectShownFieldsNamed(dialog, "Schedule");
    x().key("Escape");
    waitForWindowGone("Schedule");
}

// What a screen reader gets of the main window, the ticker and Preferences, saved as text beside the
// screenshots (*.atspi.txt) for a reader to look through; the other tests check what matters in it.
TEST_F(AccessibilityBusInput, TreesOfTheMainWindowTheTickerAndPreferencesAreSaved)
{
    busTree();
    SKIP_WITHOUT_ACCESSIBILITY_BUS();
    showChannelPage("Beta");
    expectEverythingNamed(saveDump("main-window"), "main window");
    clickRow("News (6)");
    waitForQuiet();
    x().key("ctrl+t");
    waitForWindow("Zandrel MiniTicker");
    XSession::settle(2s);
    const std::vector<BusObject> withTicker = saveDump("ticker");
    expectEverythingNamed(below(withTicker, "frame", "Zandrel MiniTicker"), "ticker");
    x().key("ctrl+t");
    waitForWindowGone("Zandrel MiniTicker");
    x().key("ctrl+comma");
    waitForWindow("Preferences");
    XSession::settle(1s);
    const std::vector<BusObject> withPreferences = saveDump("preferences");
    expectEverythingNamed(below(withPreferences, "frame", "Preferences"), "Preferences");
    x().key("Escape");
    waitForWindowGone("Preferences");
}

} // namespace
} // namespace zandrel::test
