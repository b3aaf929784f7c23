// The program closed by SIGTERM while a folder import of a few thousand channel files runs: started on
// an empty library, the import started as a user starts it (Ctrl+N, the dialog's "Add Folder" page, its
// two fields and Alt+I for Import), then told to end. It must end cleanly (status 0, nothing from a
// sanitizer when the program is a sanitizer build), leave a sound database, and have imported whole files
// only: each channel with its place in a folder, or nothing of it.
//
// scripts/test.sh runs every test of this file once more against the AddressSanitizer build of the program,
// named in ZANDREL3_PROGRAM.
#include "tests/support/library_neighbours.h"
#include "tests/ui/input/import_dialog_ids.h"
#include "tests/ui/input/library_window_test.h"

#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace zandrel::test {
namespace {

constexpr int kFolders = 30;
constexpr int kFilesPerFolder = 100;

std::string integrity(const std::filesystem::path &database)
{
    sqlite3 *db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            result = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return result;
}

std::string channelFile(const std::string &name)
{
    return "<?xml version=\"1.0\"?><parsedef url=\"http://127.0.0.1:9/" + name + "\" name=\"" + name +
           "\"><rules><start><table/></start><headline><td/></headline></rules></parsedef>";
}

class Zandrel3Close : public LibraryWindowTest {
protected:
    // Imports a folder into a new library folder "Imported" through "Add New Channel": the folder page
    // opened with Ctrl+N, the fields clicked and typed, Import pressed by its mnemonic once the typed text
    // has enabled it.
    void importFolder(const std::filesystem::path &folder)
    {
        x().key("ctrl+n");
        waitForWindow("Add New Channel");
        clickImportPage("Add Folder");
        clickId("Add New Channel", kIdFolderPath);
        x().type(folder.string());
        clickId("Add New Channel", kIdNewFolderName);
        x().type("Imported");
        waitUntil(
            [&](const WindowSnapshot &) {
                const std::optional<SnapshotRecord> import =
                    controlWithId("Add New Channel", kIdImportFolder);
                return import.has_value() && import->flag("enabled");
            },
            "Import enabled");
        x().key("alt+i");
    }

    // Asks the window manager to close the main window; the program must end within five seconds.
    void closeByWindowManager()
    {
        const auto asked = std::chrono::steady_clock::now();
        ASSERT_TRUE(x().closeWindow("Zandrel"));
        const int status = program().waitForExit(5s);
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
        expectCleanEnd(status);
        EXPECT_NE(readFile(logFile()).find("Zandrel3 shutting down."), std::string::npos);
    }

    // The program ended by a signal with status 0, and neither sanitizer reported anything.
    void expectCleanEnd(int status)
    {
        const std::string output = program().output();
        EXPECT_EQ(status, 0) << output;
        EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
        EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
    }
};

TEST_F(Zandrel3Close, SigtermDuringAFolderImportEndsCleanlyWithWholeFilesImported)
{
    const std::filesystem::path channels = home_.home() / "channels";
    for (int folder = 0; folder < kFolders; ++folder)
        for (int file = 0; file < kFilesPerFolder; ++file) {
            const std::string name = "c" + std::to_string(folder) + "_" + std::to_string(file);
            writeFile(channels / ("f" + std::to_string(folder)) / (name + ".qelx"), channelFile(name));
        }
    // A sanitizer build of the program starts slowly.
    startProgram({}, {}, 60s);

    importFolder(channels);

    // The import runs: SIGTERM once some files are in.
    const long long total = kFolders * kFilesPerFolder;
    waitUntil(
        [&](const WindowSnapshot &) { return scalar(databaseFile(), "SELECT count(*) FROM channels") >= 20; },
        "the import started", 60s);
    const int status = program().stop(SIGTERM, 120s);

    expectCleanEnd(status);
    const std::string log = readFile(logFile());
    EXPECT_NE(log.find("CDirImportProgressDialog::Run(): stopped after"), std::string::npos) << log;
    EXPECT_NE(log.find("Zandrel3 shutting down."), std::string::npos) << log;

    EXPECT_EQ(integrity(databaseFile()), "ok");
    const long long imported = scalar(databaseFile(), "SELECT count(*) FROM channels");
    EXPECT_GE(imported, 20);
    EXPECT_LT(imported, total) << "the close did not stop the import";
    // Whole files only: every channel has its place in a folder, and every place its channel.
    EXPECT_EQ(scalar(databaseFile(),
                     "SELECT count(*) FROM channels WHERE cid NOT IN (SELECT cid FROM folder_channels)"),
              0);
    EXPECT_EQ(scalar(databaseFile(),
                     "SELECT count(*) FROM folder_channels WHERE cid NOT IN (SELECT cid FROM channels)"),
              0);
}

// A close by signal ends the program within a few seconds whatever the user has open: a context menu
// (the toolkit's own loop runs under the menu, the window's handler below it), a message box of a folder
// import (shown from inside the import's own dialog).
TEST_F(Zandrel3Close, ASignalWithAContextMenuOpenEndsTheProgramWithinFiveSeconds)
{
    startOnLibrary();
    const std::string newsRow = waitForRowStartingWith("News");
    clickRow(newsRow, 3);
    waitUntil([&](const WindowSnapshot &) { return menuItem("Rename").has_value(); }, "the folder's menu");
    screenshot("menu-open");
    const auto signalled = std::chrono::steady_clock::now();
    const int status = program().stop(SIGTERM, 5s);
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, 5s);
    expectCleanEnd(status);
    EXPECT_NE(readFile(logFile()).find("Zandrel3 shutting down."), std::string::npos);
}

// The window manager's close (a task bar's Close) with a menu open: the toolkit keeps the request from the
// window while the menu holds the input; the menu ends and the program with it.
TEST_F(Zandrel3Close, TheWindowManagersCloseWithAContextMenuOpenEndsTheProgramWithinFiveSeconds)
{
    startOnLibrary();
    clickRow(waitForRowStartingWith("News"), 3);
    waitUntil([&](const WindowSnapshot &) { return menuItem("Rename").has_value(); }, "the folder's menu");
    screenshot("context-menu-open");
    closeByWindowManager();
}

TEST_F(Zandrel3Close, TheWindowManagersCloseWithAMenuBarMenuOpenEndsTheProgramWithinFiveSeconds)
{
    startOnLibrary();
    clickMenuTitle("File");
    waitUntil([&](const WindowSnapshot &) { return menuItem("New Folder...").has_value(); }, "the File menu");
    closeByWindowManager();
}

TEST_F(Zandrel3Close, ASignalWithAFolderImportsMessageUpEndsTheProgramWithinFiveSeconds)
{
    const std::filesystem::path empty = home_.home() / "nothing here";
    std::filesystem::create_directories(empty);
    startOnLibrary();
    importFolder(empty);
    waitForMessage("Nothing to import.");
    screenshot("message-up");
    const auto signalled = std::chrono::steady_clock::now();
    const int status = program().stop(SIGINT, 5s);
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, 5s);
    expectCleanEnd(status);
}

// Another program holds the library's write lock while the user makes a folder: the window tells once, in
// plain words, that the library could not be written (no box after box from the idle updates), and a
// SIGTERM with that message up ends the program within five seconds.
TEST_F(Zandrel3Close, ASignalWithTheDatabaseErrorUpEndsTheProgramWithinFiveSeconds)
{
    startOnLibrary();
    OutsideWriteLock holder(databaseFile().string());
    ASSERT_TRUE(holder.locked());
    clickMenuTitle("File");
    clickMenuItem("New Folder...");
    waitForWindow("Add Library Folder");
    x().type("Blocked");
    x().key("Return");
    const SnapshotRecord message = waitForMessage("could not be read or written", 20s);
    screenshot("database-error");
    XSession::settle(2s);
    int boxes = 0;
    const WindowSnapshot shown = snap();
    for (const SnapshotRecord *window : shown.all("window"))
        boxes += window->flag("modal") ? 1 : 0;
    EXPECT_EQ(boxes, 1) << "one message, not one per idle update";

    const auto signalled = std::chrono::steady_clock::now();
    const int status = program().stop(SIGTERM, 5s);
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, 5s);
    holder.release();
    expectCleanEnd(status);
    const std::string log = readFile(logFile());
    EXPECT_LT(std::count(log.begin(), log.end(), '\n'), 200) << "no storm of log lines:\n" << log;
}

} // namespace
} // namespace zandrel::test
