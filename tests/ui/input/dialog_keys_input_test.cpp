// Enter presses a dialog's default button and Esc cancels it, in the dialogs of the main window that take
// a simple answer; judged by what the dialogs leave in the library and in "zandrel.ini".
#include "tests/ui/input/library_window_test.h"

#include "model/db/zdb.h"
#include "platform/private_profile.h"

#include <csignal>

#include <sys/resource.h>

namespace zandrel::test {
namespace {

// Files that a program started meanwhile may write only up to a size: a write past it fails (EFBIG, the
// signal that would end the program ignored). The program keeps the limit; this process gets its own back.
class FileSizeLimitForChildren {
public:
    explicit FileSizeLimitForChildren(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &previous_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimitForChildren()
    {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimitForChildren(const FileSizeLimitForChildren &) = delete;
    FileSizeLimitForChildren &operator=(const FileSizeLimitForChildren &) = delete;

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

class DialogKeys : public LibraryWindowTest {
protected:
    std::optional<std::string> stored(const char *key)
    {
        return platform::findProfileString("Preferences", key, iniFile());
    }

    void openPreferences()
    {
        clickMenuTitle("Edit");
        clickMenuItem("Preferences...");
        waitForWindow("Preferences");
    }

    bool checked(const std::string &title, const std::string &label)
    {
        const std::optional<SnapshotRecord> box = control(title, label);
        return box.has_value() && box->flag("checked");
    }
};

TEST_F(DialogKeys, PreferencesCloseWithEscWithoutSavingAndWithEnterSaving)
{
    startOnLibrary();
    openPreferences();
    clickControl("Preferences", "Channel deletion");
    waitUntil([&](const WindowSnapshot &) { return !checked("Preferences", "Channel deletion"); },
              "the box unticked");
    x().key("Escape");
    waitForWindowGone("Preferences");
    EXPECT_NE(stored("ConfirmDeleteChannel"), "0");

    openPreferences();
    EXPECT_TRUE(checked("Preferences", "Channel deletion")) << "Esc kept the change";
    clickControl("Preferences", "Channel deletion");
    waitUntil([&](const WindowSnapshot &) { return !checked("Preferences", "Channel deletion"); },
              "the box unticked");
    x().key("Return");
    waitForWindowGone("Preferences");
    EXPECT_EQ(stored("ConfirmDeleteChannel"), "0");
}

TEST_F(DialogKeys, AddLibraryFolderAddsWithEnterAndNothingWithEsc)
{
    startOnLibrary();
    for (const char *key : {"Escape", "Return"}) {
        clickMenuTitle("File");
        clickMenuItem("New Folder...");
        waitForWindow("Add Library Folder");
        x().type(std::string("Folder ") + key);
        x().key(key);
        waitForWindowGone("Add Library Folder");
    }
    waitUntil([&](const WindowSnapshot &) { return row("Folder Return").has_value(); }, "the folder added");
    EXPECT_FALSE(row("Folder Escape").has_value());
}

TEST_F(DialogKeys, AboutSaysTheLicenceAndClosesWithEscAndWithEnter)
{
    startOnLibrary();
    for (const char *key : {"Escape", "Return"}) {
        clickMenuTitle("Help");
        clickMenuItem("About Zandrel...");
        waitForWindow("About Zandrel");
        EXPECT_TRUE(control("About Zandrel",
                            "Copyright 2026 Zandrel developers. Free software under the MIT License.")
                        .has_value());
        x().key(key);
        EXPECT_TRUE(waitForWindowGone("About Zandrel")) << key;
    }
}

TEST_F(DialogKeys, DeletionConfirmationsDeleteWithEnterAndKeepWithEsc)
{
    startOnLibrary();
    selectChannel(0);
    x().key("Delete");
    waitForWindow("Confirm Channel Deletion");
    x().key("Escape");
    waitForWindowGone("Confirm Channel Deletion");
    EXPECT_EQ(channelName(daily_), "Daily");

    selectChannel(0);
    x().key("Delete");
    waitForWindow("Confirm Channel Deletion");
    // Deleted from the library as well, so that it can be seen in the database.
    clickControl("Confirm Channel Deletion", "Also delete from library");
    x().key("Return");
    waitForWindowGone("Confirm Channel Deletion");
    waitUntil([&](const WindowSnapshot &) { return !channelName(daily_).has_value(); },
              "the channel deleted");

    for (const char *key : {"Escape", "Return"}) {
        clickRow("News");
        x().key("Delete");
        waitForWindow("Confirm Folder Deletion");
        x().key(key);
        waitForWindowGone("Confirm Folder Deletion");
    }
    waitUntil([&](const WindowSnapshot &) { return !row("News").has_value(); },
              "the folder gone from the tree");
    EXPECT_FALSE(folderExists(news_));
}

// A deletion confirmation opens on its Delete button: Space presses it, and ticks no box by accident
// ("Do not ask me any more" stays off, so the next deletion asks again).
TEST_F(DialogKeys, DeletionConfirmationsOpenOnDeleteSoThatSpaceDeletes)
{
    startOnLibrary();
    selectChannel(0);
    x().key("Delete");
    waitForWindow("Confirm Channel Deletion");
    x().key("space");
    EXPECT_TRUE(waitForWindowGone("Confirm Channel Deletion")) << "Space did not press Delete";
    EXPECT_NE(stored("ConfirmDeleteChannel"), "0");

    clickRow("News");
    x().key("Delete");
    waitForWindow("Confirm Folder Deletion");
    x().key("space");
    EXPECT_TRUE(waitForWindowGone("Confirm Folder Deletion")) << "Space did not press Delete";
    waitUntil([&](const WindowSnapshot &) { return !row("News").has_value(); },
              "the folder gone from the tree");
    EXPECT_NE(stored("ConfirmDeleteFolder"), "0");
}

TEST_F(DialogKeys, TheDatabaseErrorClosesWithEnterAndWithEsc)
{
    // A library too big for the files the program may write: compacting it, which writes it whole
    // again, fails, and the failure is shown in its dialog.
    makeLibrary();
    {
        Zdb db(databaseFile().string());
        db.open();
        ZdbChannel big("Big", "", "http://127.0.0.1:9/big", "http://127.0.0.1:9/");
        big.set_raw(std::string(8 * 1024 * 1024, 'b'));
        db.add_channel(big);
    }
    {
        // The limit holds for every file the program makes, its web view's shared memory too: that of
        // the window's whole size (1000 x 700 pixels of 4 bytes) must still fit under it.
        const FileSizeLimitForChildren limit(4 * 1024 * 1024);
        launchProgram();
    }
    waitForActiveAndQuiet();
    const std::string error = "Zandrel Database Exception";
    for (const char *key : {"Return", "Escape"}) {
        SCOPED_TRACE(key);
        openPreferences();
        clickControl("Preferences", "Compact");
        expectWholeLayout(error, std::string("database-error-") + key);
        x().key(key);
        waitForWindowGone(error);
        // Back in the preferences, which stay open after a failed compaction; Esc once they have the
        // input again.
        EXPECT_NE(snap().window("Preferences"), nullptr);
        waitUntil([&](const WindowSnapshot &) { return x().activeWindowTitle() == "Preferences"; },
                  "the preferences active again");
        x().key("Escape");
        waitForWindowGone("Preferences");
    }
}

} // namespace
} // namespace zandrel::test
