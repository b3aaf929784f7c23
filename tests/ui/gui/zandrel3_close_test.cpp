// The built program closed by SIGTERM while a folder import of a few thousand channel files runs: started
// on the test's display under a window manager (openbox), driven through the X server (xdotool: Ctrl+N,
// the import dialog's Folder tool, its fields and Alt+I for Import), then told to end. It must end cleanly
// (status 0, nothing from a sanitizer when the program is a sanitizer build), leave a sound database, and
// have imported whole files only: each channel with its place in a folder, or nothing of it.
//
// The program under test is the one built beside this test, or the one the environment names in
// ZANDREL3_PROGRAM (scripts/test.sh runs it against the AddressSanitizer build).
#include "tests/support/temp_home.h"
#include "tests/ui/gui/gui_pump.h"
#include "tests/ui/gui/program_process.h"
#include "ui/import_dialog.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <sqlite3.h>
#include <wx/frame.h>
#include <wx/toolbar.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char **environ;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kFolders = 30;
constexpr int kFilesPerFolder = 100;

std::string programUnderTest()
{
    if (const char *program = std::getenv("ZANDREL3_PROGRAM"); program != nullptr && *program != '\0')
        return program;
    return ZANDREL3_PROGRAM;
}

// The standard output of a shell command, without its last line break; nothing when it failed.
std::optional<std::string> shell(const std::string &command)
{
    FILE *pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return std::nullopt;
    std::string output;
    char buffer[256];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    if (::pclose(pipe) != 0)
        return std::nullopt;
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

bool installed(const char *tool)
{
    return shell(std::string("command -v ") + tool + " >/dev/null").has_value();
}

// The first visible window of the process whose title matches, waiting for it to appear.
std::optional<std::string> findWindow(pid_t pid, const std::string &title)
{
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < end) {
        if (auto ids = shell("xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " --name '" +
                             title + "' 2>/dev/null");
            ids && !ids->empty())
            return ids->substr(0, ids->find('\n'));
        std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
}

bool clickIn(const std::string &window, wxPoint point)
{
    return shell("xdotool mousemove --window " + window + " " + std::to_string(point.x) + " " +
                 std::to_string(point.y) + " sleep 0.2 click 1")
        .has_value();
}

bool type(const std::string &text)
{
    return shell("xdotool type --delay 5 '" + text + "'").has_value();
}

// The middle of a widget, relative to its window's own origin (the client area, as xdotool takes it).
wxPoint centreInWindow(GtkWidget *widget)
{
    GtkWidget *top = gtk_widget_get_toplevel(widget);
    int x = 0;
    int y = 0;
    gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y);
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    return {x + allocation.width / 2, y + allocation.height / 2};
}

wxToolBar *findToolBar(wxWindow *window)
{
    if (auto *toolBar = wxDynamicCast(window, wxToolBar))
        return toolBar;
    for (wxWindow *child : window->GetChildren())
        if (wxToolBar *found = findToolBar(child))
            return found;
    return nullptr;
}

// Where the program's import dialog shows what the user clicks, found on a dialog of this process made
// the same way on the same display (the toolkit offers no other way to find a tool bar's tool).
struct ImportDialogPoints {
    wxPoint folderTool;
    wxPoint folderPath;
    wxPoint newFolderName;
};

std::optional<ImportDialogPoints> probeImportDialog()
{
    auto *frame = new wxFrame(nullptr, wxID_ANY, "probe");
    auto *dialog = new CImportDialog(frame, {});
    dialog->Show();
    zandrel::test::pumpFor(300ms);
    std::optional<ImportDialogPoints> points;
    GtkWidget *toolBar = nullptr;
    if (wxToolBar *found = findToolBar(dialog))
        toolBar = found->GetHandle();
    while (toolBar != nullptr && !GTK_IS_TOOLBAR(toolBar) && GTK_IS_BIN(toolBar))
        toolBar = gtk_bin_get_child(GTK_BIN(toolBar));
    if (toolBar != nullptr && GTK_IS_TOOLBAR(toolBar)) {
        if (GtkToolItem *tool = gtk_toolbar_get_nth_item(GTK_TOOLBAR(toolBar), CImportDialog::kPageFolder)) {
            dialog->SelectPage(CImportDialog::kPageFolder);
            zandrel::test::pumpFor(200ms);
            points = ImportDialogPoints{
                centreInWindow(GTK_WIDGET(tool)),
                centreInWindow(dialog->FindWindow(CImportDialog::kIdFolderPath)->GetHandle()),
                centreInWindow(dialog->FindWindow(CImportDialog::kIdNewFolderName)->GetHandle()),
            };
        }
    }
    dialog->Destroy();
    frame->Destroy();
    zandrel::test::pumpFor(100ms);
    return points;
}

pid_t spawn(const std::vector<std::string> &arguments, const fs::path &errors)
{
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// A window manager for the program's windows, ended with the test (one already running stays).
class WindowManager {
public:
    explicit WindowManager(const fs::path &errors) : pid_(spawn({"openbox", "--sm-disable"}, errors))
    {
        std::this_thread::sleep_for(500ms);
    }
    ~WindowManager()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            zandrel::test::waitForExit(pid_, 5s);
        }
    }
    WindowManager(const WindowManager &) = delete;
    WindowManager &operator=(const WindowManager &) = delete;

private:
    pid_t pid_;
};

// One number the database answers, read beside the running program; -1 when it cannot be read.
long long scalar(const fs::path &database, const char *sql)
{
    sqlite3 *db = nullptr;
    long long value = -1;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

std::string integrity(const fs::path &database)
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

TEST(Zandrel3Close, SigtermDuringAFolderImportEndsCleanlyWithWholeFilesImported)
{
    if (!installed("xdotool") || !installed("openbox"))
        GTEST_SKIP() << "xdotool and openbox drive the program (scripts/setup.sh installs them)";
    zandrel::test::TempHome home;
    const fs::path logs = home.stateHome() / "Zandrel/logs";
    fs::create_directories(logs);
    const fs::path log = logs / "zandrel.log";
    const fs::path database = home.dataHome() / "Zandrel" / "zandrel.db";
    const fs::path channels = home.home() / "channels";
    for (int folder = 0; folder < kFolders; ++folder)
        for (int file = 0; file < kFilesPerFolder; ++file) {
            const std::string name = "c" + std::to_string(folder) + "_" + std::to_string(file);
            zandrel::test::writeFile(channels / ("f" + std::to_string(folder)) / (name + ".qelx"),
                                     channelFile(name));
        }
    const std::optional<ImportDialogPoints> points = probeImportDialog();
    ASSERT_TRUE(points) << "the import dialog's Folder tool was not found";

    WindowManager windowManager(home.home() / "openbox.txt");
    const fs::path errors = home.home() / "stderr.txt";
    const pid_t pid = spawn({programUnderTest()}, errors);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(zandrel::test::waitUntil(
        [&] {
            return zandrel::test::readFile(log).find("InitInstance() exiting") != std::string::npos &&
                   fs::exists(database);
        },
        60s))
        << zandrel::test::readFile(log);

    // Ctrl+N in the main window, then the import dialog's Folder page, its two fields and Import.
    const std::optional<std::string> mainWindow = findWindow(pid, "^Zandrel$");
    ASSERT_TRUE(mainWindow);
    ASSERT_TRUE(shell("xdotool windowactivate --sync " + *mainWindow + " key --clearmodifiers ctrl+n"));
    const std::optional<std::string> dialog = findWindow(pid, "^Add New Channel$");
    ASSERT_TRUE(dialog) << "Ctrl+N opened no import dialog";
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(clickIn(*dialog, points->folderTool));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(clickIn(*dialog, points->folderPath));
    ASSERT_TRUE(type(channels.string()));
    ASSERT_TRUE(clickIn(*dialog, points->newFolderName));
    ASSERT_TRUE(type("Imported"));
    // The button by its mnemonic, once the typed text has enabled it.
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(shell("xdotool key --clearmodifiers alt+i"));

    // The import runs: SIGTERM once some files are in.
    const long long total = kFolders * kFilesPerFolder;
    ASSERT_TRUE(zandrel::test::waitUntil(
        [&] { return scalar(database, "SELECT count(*) FROM channels") >= 20; }, 60s))
        << "the import did not start\n"
        << zandrel::test::readFile(log);
    kill(pid, SIGTERM);
    const int status = zandrel::test::waitForExit(pid, 120s);

    const std::string stderrText = zandrel::test::readFile(errors);
    EXPECT_EQ(status, 0) << stderrText;
    EXPECT_EQ(stderrText.find("Sanitizer"), std::string::npos) << stderrText;
    EXPECT_EQ(stderrText.find("runtime error"), std::string::npos) << stderrText;
    const std::string text = zandrel::test::readFile(log);
    EXPECT_NE(text.find("CDirImportProgressDialog::Run(): stopped after"), std::string::npos) << text;
    EXPECT_NE(text.find("Zandrel3 shutting down."), std::string::npos) << text;

    EXPECT_EQ(integrity(database), "ok");
    const long long imported = scalar(database, "SELECT count(*) FROM channels");
    EXPECT_GE(imported, 20);
    EXPECT_LT(imported, total) << "the close did not stop the import";
    // Whole files only: every channel has its place in a folder, and every place its channel.
    EXPECT_EQ(
        scalar(database, "SELECT count(*) FROM channels WHERE cid NOT IN (SELECT cid FROM folder_channels)"),
        0);
    EXPECT_EQ(
        scalar(database, "SELECT count(*) FROM folder_channels WHERE cid NOT IN (SELECT cid FROM channels)"),
        0);
}

} // namespace
