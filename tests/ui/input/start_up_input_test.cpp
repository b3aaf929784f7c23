// Starting zandrel3 on what a user's disk may hold: a damaged database, older library files that are cut
// short, no image cache yet, and the automation server's switches. What the user reads, the choice given
// (answered with the mouse), and what is left on disk.
#include "tests/ui/input/zandrel_window_test.h"

#include "model/db/sqlite_stmt.h"
#include "model/db/zdb.h"

#include <fstream>
#include <functional>

#include <random>
#include <regex>

#include <csignal>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zandrel::test {
namespace {

namespace fs = std::filesystem;

std::string randomBytes(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    std::mt19937 random(seed);
    for (char &byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

class StartUpInput : public ZandrelWindowTest {
protected:
    void SetUp() override
    {
        ZandrelWindowTest::SetUp();
        fs::create_directories(dataFolder());
    }

    // The texts of the message box on screen, joined by blanks (it shows one text per line).
    std::string messageText(const SnapshotRecord &message)
    {
        std::string text;
        const WindowSnapshot s = snap();
        for (const SnapshotRecord *control : s.of(message, "control", {{"class", "wxStaticText"}}))
            text += control->text("label") + " ";
        return text;
    }

    // Clicks the message box's button with that label.
    void clickInMessage(const SnapshotRecord &message, const std::string &label)
    {
        const WindowSnapshot s = snap();
        for (const SnapshotRecord *button : s.of(message, "control", {{"class", "wxButton"}}))
            if (plainLabel(button->text("label")) == label) {
                x().click(button->rect().centre());
                return;
            }
        ADD_FAILURE() << "no button " << label << " in\n" << s.source();
    }

    std::vector<std::string> buttonsOf(const SnapshotRecord &message)
    {
        std::vector<std::string> labels;
        const WindowSnapshot s = snap();
        for (const SnapshotRecord *button : s.of(message, "control", {{"class", "wxButton"}}))
            labels.push_back(plainLabel(button->text("label")));
        std::sort(labels.begin(), labels.end());
        return labels;
    }

    std::string log() const { return readFile(logFile()); }
};

// The program killed by SIGSEGV on its window's thread while it runs: the report waiting for the next start
// names the loaded objects and, for the program's own frames, the source file and line.
TEST_F(StartUpInput, AProgramKilledBySegvLeavesAReportWithItsModulesFilesAndLines)
{
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore); // the program inherits it: no core file beside the test
    startProgram();
    const pid_t pid = program().pid();
    ASSERT_EQ(::syscall(SYS_tgkill, pid, pid, SIGSEGV), 0);
    EXPECT_EQ(program().waitForExit(30s), 128 + SIGSEGV) << program().output();

    const fs::path folder = logFile().parent_path().parent_path();
    std::vector<fs::path> reports;
    for (const auto &entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("crash-"))
            reports.push_back(entry.path());
    ASSERT_EQ(reports.size(), 1u) << folder;
    const std::string report = readFile(reports[0]);
    EXPECT_TRUE(report.starts_with("Zandrel crash report\nSignal: 11 (SIGSEGV)\n")) << report;
    EXPECT_NE(report.find("\nSymbols path: "), std::string::npos) << report;
    EXPECT_TRUE(std::regex_search(report, std::regex(R"(\n[0-9A-F]{16}h +\d+ zandrel3 +/\S+/zandrel3\n)")))
        << report;
    EXPECT_TRUE(std::regex_search(
        report, std::regex(R"(\n[0-9A-F]{16}h +\d+ libwx_gtk3u_cor +/\S+/libwx_gtk3u_core\S*\n)")))
        << report;
    EXPECT_NE(report.find("\nSymbols loaded: \"zandrel3\"\n"), std::string::npos) << report;
    EXPECT_NE(report.find("--# PC-------------- RetAddr--------- Symbol\n"), std::string::npos) << report;
    // main() is on the window thread's stack, with its file and line.
    EXPECT_TRUE(std::regex_search(
        report, std::regex(R"(\n +\d+ [0-9a-f]{16} [0-9a-f]{16} main \+\d+ bytes\n)"
                           R"(    Sig:  main\n    Decl: main\n)"
                           R"(    Line: \S*/ui/main/zandrel3_main\.cpp\(\d+\) \+\d+ bytes\n)"
                           R"(    Mod:  zandrel3\[/\S+/zandrel3\], base: [0-9a-f]{16}h\n)")))
        << report;
    EXPECT_TRUE(report.ends_with("End of report\n")) << report;
}

// libcurl that cannot start would fail every refresh in silence: the user is told once, naming it, and the
// program ends without a main window.
TEST_F(StartUpInput, ANetworkLibraryThatCannotStartIsToldAndTheProgramEnds)
{
    launchProgram({}, {{"LD_PRELOAD", ZANDREL_CURL_INIT_FAILS}});
    const SnapshotRecord message = waitForMessage("libcurl");
    screenshot("network");
    EXPECT_NE(messageText(message).find("The network library (libcurl) could not be initialised."),
              std::string::npos)
        << messageText(message);
    EXPECT_EQ(snap().find("control", {{"name", "treeCtrl"}}), nullptr) << "no main window";
    x().key("Return");
    EXPECT_NE(program().waitForExit(15s), 0) << program().output();
    EXPECT_NE(log().find(" *** Network initialisation failed\n"), std::string::npos) << log();
}

TEST_F(StartUpInput, ADamagedDatabaseIsToldPlainlyThenQuitLeavesItAndANewLibrarySetsItAside)
{
    const std::string bytes = randomBytes(8192, 22);
    const std::string wal = randomBytes(100, 23);
    writeFile(databaseFile(), bytes);
    writeFile(databaseFile().string() + "-wal", wal);

    launchProgram();
    SnapshotRecord message = waitForMessage("cannot be opened");
    screenshot("question");
    std::string text = messageText(message);
    EXPECT_NE(text.find(databaseFile().string()), std::string::npos) << text;
    EXPECT_NE(text.find("damaged"), std::string::npos) << text;
    EXPECT_NE(text.find("zandrel.db.damaged"), std::string::npos) << "the new name is told: " << text;
    // The developer's detail stays out of the message; the path (random, it may hold "26") is not looked in.
    std::string words = text;
    for (std::size_t at; (at = words.find(databaseFile().parent_path().string())) != std::string::npos;)
        words.erase(at, databaseFile().parent_path().string().size());
    for (const char *detail : {"sqlite", "Stmt", "code", "26"})
        EXPECT_EQ(words.find(detail), std::string::npos) << detail << " in: " << text;
    EXPECT_EQ(buttonsOf(message), (std::vector<std::string>{"Quit", "Start with a New Library"}));

    clickInMessage(message, "Quit");
    EXPECT_EQ(program().waitForExit(15s), 1) << program().output();
    EXPECT_EQ(readFile(databaseFile()), bytes) << "left as it was";
    EXPECT_EQ(readFile(databaseFile().string() + "-wal"), wal);
    EXPECT_FALSE(fs::exists(databaseFile().string() + ".damaged"));
    EXPECT_NE(log().find("code 26"), std::string::npos) << "the detail is in the log";

    // The next start, and the other choice.
    launchProgram();
    message = waitForMessage("cannot be opened");
    clickInMessage(message, "Start with a New Library");
    waitUntil(
        [](const WindowSnapshot &s) {
            return s.find("row", {{"text", "Library"}}) != nullptr;
        },
        "the main window with a new, empty library", 20s);
    screenshot("new-library");
    EXPECT_EQ(readFile(databaseFile().string() + ".damaged"), bytes) << "renamed beside itself, not deleted";
    EXPECT_EQ(readFile(databaseFile().string() + ".damaged-wal"), wal) << "with its log";
    EXPECT_TRUE(program().running());
    Zdb db(databaseFile().string());
    EXPECT_NO_THROW(db.open());
    EXPECT_EQ(db.channel_count(), 0);
}

// A real library, closed (its log copied into the file), whose pages `damaged` picks are overwritten with
// random bytes; the first page, which holds the schema, is left whole, so the file opens and the damage is
// met by whichever statement first reads those pages.
void damageLibrary(const fs::path &file, const std::function<std::vector<std::int64_t>(Zdb &)> &damaged)
{
    std::vector<std::int64_t> pages;
    std::int64_t pageSize = 0;
    {
        Zdb db(file.string());
        db.recreate();
        for (int f = 0; f < 3; ++f) {
            const folder_id_t fid = db.add_folder(-1, "Folder " + std::to_string(f));
            for (int c = 0; c < 5; ++c) {
                const channel_id_t cid =
                    db.add_new_channel("Channel " + std::to_string(f) + "." + std::to_string(c),
                                       "http://example.test/" + std::to_string(f * 10 + c));
                db.add_folder_channel(fid, cid);
                for (int i = 0; i < 20; ++i)
                    db.insert(ZdbItem(cid, "Item " + std::to_string(i), std::string(300, 'd'),
                                      "http://example.test/i", i),
                              cid);
            }
        }
        SQLiteStmt size(db.get_handle(), "PRAGMA page_size");
        ASSERT_TRUE(size.next_row());
        pageSize = size.column_int64(0);
        pages = damaged(db);
    }
    ASSERT_FALSE(fs::exists(file.string() + "-wal")) << "the closed library is whole in its file";
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    unsigned seed = 40;
    for (const std::int64_t page : pages) {
        ASSERT_GT(page, 1);
        out.seekp((page - 1) * pageSize);
        out.write(randomBytes(static_cast<std::size_t>(pageSize), ++seed).data(), pageSize);
    }
    ASSERT_TRUE(out.good());
}

// The pages of every table and index, the schema's first page aside.
std::vector<std::int64_t> everyPageButTheFirst(Zdb &db)
{
    SQLiteStmt count(db.get_handle(), "PRAGMA page_count");
    EXPECT_TRUE(count.next_row());
    std::vector<std::int64_t> pages;
    for (std::int64_t page = 2; page <= count.column_int64(0); ++page)
        pages.push_back(page);
    return pages;
}

// The first page of one table.
std::function<std::vector<std::int64_t>(Zdb &)> rootPageOf(const std::string &table)
{
    return [table](Zdb &db) {
        SQLiteStmt root(db.get_handle(),
                        "SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = ?");
        root.bind(1, table);
        EXPECT_TRUE(root.next_row()) << table;
        return std::vector<std::int64_t>{root.column_int64(0)};
    };
}

// A library damaged inside opens, and the damage is met later in the start: the user is offered the same
// plain message and choice as for a file that does not open, and both choices work. The window is never
// shown without its "Library" row.
TEST_F(StartUpInput, ALibraryDamagedInsideIsOfferedTheSameChoiceAsAGarbageFile)
{
    struct Case {
        const char *name;
        std::function<std::vector<std::int64_t>(Zdb &)> damaged;
    };
    const Case cases[] = {{"every page but the schema", everyPageButTheFirst},
                          {"the folders", rootPageOf("folders")},
                          {"the channels", rootPageOf("channels")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *suffix : {"", "-wal", "-shm", ".damaged", ".damaged-wal", ".damaged-shm"})
            fs::remove(databaseFile().string() + suffix);
        damageLibrary(databaseFile(), c.damaged);
        const std::string bytes = readFile(databaseFile());

        launchProgram();
        SnapshotRecord message = waitForMessage("cannot be opened", 20s);
        std::string text = messageText(message);
        EXPECT_NE(text.find(databaseFile().string()), std::string::npos) << text;
        EXPECT_NE(text.find("damaged"), std::string::npos) << text;
        EXPECT_NE(text.find("zandrel.db.damaged"), std::string::npos) << text;
        for (const char *detail : {"sqlite", "Stmt", "Error code", "Exception"})
            EXPECT_EQ(text.find(detail), std::string::npos) << detail << " in: " << text;
        EXPECT_EQ(buttonsOf(message), (std::vector<std::string>{"Quit", "Start with a New Library"}));

        clickInMessage(message, "Quit");
        EXPECT_EQ(program().waitForExit(15s), 1) << program().output();
        EXPECT_EQ(readFile(databaseFile()), bytes) << "left as it was";
        EXPECT_FALSE(fs::exists(databaseFile().string() + ".damaged"));

        launchProgram();
        message = waitForMessage("cannot be opened", 20s);
        clickInMessage(message, "Start with a New Library");
        waitUntil(
            [](const WindowSnapshot &s) {
                return s.find("row", {{"text", "Library"}}) != nullptr;
            },
            "the main window with a new, empty library", 20s);
        screenshot(std::string("new-library-") + c.name);
        EXPECT_EQ(readFile(databaseFile().string() + ".damaged"), bytes) << "renamed beside itself";
        EXPECT_TRUE(program().running());
        EXPECT_EQ(program().stop(SIGTERM), 0);
        Zdb db(databaseFile().string());
        EXPECT_NO_THROW(db.open());
        EXPECT_EQ(db.channel_count(), 0);
    }
}

TEST_F(StartUpInput, AContentFileCutShortStillBringsTheLibraryIn)
{
    fs::copy_file(ZANDREL_TEST_DATA "/older_library.xml", dataFolder() / "ZandrelLibrary.xml");
    // Channel 2's cache is whole; the file breaks off inside channel 3's.
    writeFile(dataFolder() / "ZandrelContent.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZandrelContent>\n"
              "<FeedCache ChannelId=\"2\"><FeedItem id=\"1\"><title>One</title><subtitle/>"
              "<uri>http://a.test/1</uri></FeedItem><FeedItem id=\"2\"><title>Two</title><subtitle/>"
              "<uri>http://a.test/2</uri></FeedItem></FeedCache>\n"
              "<FeedCache ChannelId=\"3\"><FeedItem id=\"3\"><title>Thr");
    startProgram();
    screenshot("converted");
    EXPECT_EQ(snap().find("window", {{"modal", "1"}}), nullptr) << "nothing to tell";
    EXPECT_NE(statusPane(3).find("Channels: 3"), std::string::npos) << statusPane(3);
    EXPECT_NE(log().find("XML exception in loadItems"), std::string::npos);

    Zdb db(databaseFile().string());
    db.open();
    EXPECT_EQ(db.channel_count(), 3);
    ZdbChannels channels;
    db.get_all_channels(channels);
    std::map<std::string, std::size_t> items;
    for (const ZdbChannel &channel : channels) {
        ZdbItems channelItems;
        db.get_items(channel.get_cid(), channelItems);
        items[channel.get_name()] = channelItems.size();
    }
    EXPECT_EQ(items, (std::map<std::string, std::size_t>{{"Local", 0}, {"Net", 2}, {"Page", 0}}));
}

TEST_F(StartUpInput, AnOlderLibraryThatCannotBeConvertedIsNamedAndAnEmptyLibraryOffered)
{
    const std::string whole = readFile(ZANDREL_TEST_DATA "/older_library.xml");
    const std::string truncated = whole.substr(0, whole.size() / 2);
    writeFile(dataFolder() / "ZandrelLibrary.xml", truncated);

    launchProgram();
    SnapshotRecord message = waitForMessage("cannot be converted");
    screenshot("question");
    const std::string text = messageText(message);
    EXPECT_NE(text.find((dataFolder() / "ZandrelLibrary.xml").string()), std::string::npos) << text;
    EXPECT_NE(text.find("damaged"), std::string::npos) << text;
    EXPECT_EQ(text.find("XML reader error"), std::string::npos) << text;
    EXPECT_EQ(buttonsOf(message), (std::vector<std::string>{"Quit", "Start with a New Library"}));

    clickInMessage(message, "Start with a New Library");
    waitUntil(
        [](const WindowSnapshot &s) {
            return s.find("row", {{"text", "Library"}}) != nullptr;
        },
        "the main window with an empty library", 20s);
    EXPECT_EQ(readFile(dataFolder() / "ZandrelLibrary.xml"), truncated) << "the older file is kept as it was";
    closeProgramByKey();
}

// A first start and its end under the window manager: no image cache yet is no error, and the toolkit
// complains of nothing (the first show of the main window once laid its menu bar out in two pixels).
TEST_F(StartUpInput, AFirstStartAndItsEndBringNoErrorAndNoToolkitComplaint)
{
    startProgram();
    closeProgramByKey();
    const std::string text = log();
    EXPECT_NE(text.find("Loading image cache"), std::string::npos) << text;
    EXPECT_EQ(text.find("*** File"), std::string::npos) << text;
    // The toolkit's own form on stderr and the form the diagnostic log gives it (mirrored to stderr).
    const std::string output = program().output();
    for (const char *complaint : {"Gtk-CRITICAL", "Gtk-WARNING", "Gdk-CRITICAL", "GLib-GObject-CRITICAL",
                                  "Gtk critical", "Gtk warning", "Gdk critical", "GLib-GObject critical"}) {
        EXPECT_EQ(text.find(complaint), std::string::npos) << complaint << "\n" << text;
        EXPECT_EQ(output.find(complaint), std::string::npos) << complaint << "\n" << output;
    }
}

TEST_F(StartUpInput, TheAutomationServersSwitchesDoNothingAndEndAtOnce)
{
    for (const char *argument : {"/Embedding", "-Embedding", "/Automation", "-automation"}) {
        SCOPED_TRACE(argument);
        launchProgram({argument});
        EXPECT_EQ(program().waitForExit(10s), 0) << program().output();
        EXPECT_EQ(snap().find("window"), nullptr) << "no window was shown";
        EXPECT_FALSE(fs::exists(dataFolder() / "zandrel.ini")) << "nothing was read or written";
        EXPECT_FALSE(fs::exists(databaseFile()));
    }
}

} // namespace
} // namespace zandrel::test
