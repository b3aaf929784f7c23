// The main window as a screen reader gets it: the built program started on an accessibility bus of the
// test's own (a private session bus; the bus launcher and registry of at-spi2-core come by D-Bus
// activation), its tree read over AT-SPI by a client process (atspi_tree.py, gi's Atspi), as a screen
// reader reads it: the rows of the library tree and of the channel list with their counts and states, the
// tool bar buttons by their tips and their click action, the banner's lines, the status bar's panes and the
// page's headings (the page lives in the web engine's process; its tree hangs below the view's accessible).
#include "tests/ui/input/three_channel_window_test.h"

#include "model/db/zdb.h"
#include "tests/support/private_session_bus.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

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
        std::array<std::string, 6> fields;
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
    EXPECT_TRUE(find(folders, "tree item", "News (6)")) << "no row News (6) in the tree";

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
    EXPECT_TRUE(find(panes, "label", "Ready")) << "no pane Ready in the status bar";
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
                   find(below(t, "document web", ""), "heading", "Beta item 1");
        },
        "Beta selected, in the banner and its page");
    const std::optional<BusObject> alpha = find(tree, "list item", "Alpha (3)");
    ASSERT_TRUE(alpha);
    EXPECT_FALSE(alpha->has("selected")) << alpha->states;
    const std::optional<BusObject> beta = find(tree, "list item", "Beta (3)");
    ASSERT_TRUE(beta);
    EXPECT_TRUE(beta->has("focused")) << "the clicked row has the focus: " << beta->states;
    // The page (in the web engine's own process, reached through the view's accessible): each item's
    // title a heading, its links named with it.
    const std::vector<BusObject> page = below(tree, "document web", "");
    for (const char *title : {"Beta item 1", "Beta item 2", "Beta item 3"})
        EXPECT_TRUE(find(page, "heading", title)) << "no heading " << title << " in the page";
    EXPECT_TRUE(find(page, "link", "Delete Beta item 2")) << "the Delete link does not name its item";
    screenshot("beta");
}

// Beta with a page of many items: groups of them far below the first screen.
class AccessibilityBusBigPageInput : public AccessibilityBusInput {
protected:
    static constexpr int kMore = 260;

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

// Every item of a big page reaches a screen reader a little after the page shows, also those of groups far
// below the view that nobody scrolled to (the page builds them in the background).
TEST_F(AccessibilityBusBigPageInput, EveryItemOfABigPageIsInTheTreeWithoutScrolling)
{
    busTree();
    SKIP_WITHOUT_ACCESSIBILITY_BUS();
    showChannelPage("Beta");
    const auto everyHeading = [](const std::vector<BusObject> &tree) {
        const std::vector<BusObject> page = below(tree, "document web", "");
        for (int n = 1; n <= kMore; ++n)
            if (!find(page, "heading", "Beta story " + std::to_string(n)))
                return false;
        return true;
    };
    const std::vector<BusObject> tree = busTreeWhen(everyHeading, "a heading for every item of the page");
    std::string missing;
    const std::vector<BusObject> page = below(tree, "document web", "");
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

TEST_F(AccessibilityBusInput, AButtonsClickActionGivesItsCommand)
{
    busTree();
    SKIP_WITHOUT_ACCESSIBILITY_BUS();
    const ClientRun run = client("click " + std::to_string(program().pid()) + " 'push button' 'New Channel'");
    EXPECT_EQ(run.status, 0) << run.err;
    waitForWindow("Add New Channel");
    screenshot("new-channel");
    x().key("Escape");
    waitForWindowGone("Add New Channel");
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
    const ClientRun run = client("click " + pid + " 'push button' 'New Folder'");
    EXPECT_EQ(run.status, 0) << run.err;
    waitForWindow("Add Library Folder");
    x().key("Escape");
    waitForWindowGone("Add Library Folder");
}

} // namespace
} // namespace zandrel::test
