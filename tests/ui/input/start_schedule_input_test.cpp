// Start Schedule chosen from the Controls menu for a schedule whose folder was deleted: the user is told
// why nothing starts, and no count-down begins.
#include "tests/ui/input/zandrel_window_test.h"

#include "model/db/zdb.h"
#include "platform/private_profile.h"

namespace zandrel::test {
namespace {

class StartScheduleInput : public ZandrelWindowTest {};

TEST_F(StartScheduleInput, AScheduleWhoseFolderWasDeletedIsToldAndDoesNotCountDown)
{
    std::filesystem::create_directories(dataFolder());
    {
        Zdb db(databaseFile().string());
        db.recreate();
        const folder_id_t gone = db.add_folder(-1, "Gone");
        db.add_folder(-1, "Stays");
        // Every hour, for the folder, which is deleted after the schedule was edited.
        platform::writeProfileInt("Schedule", "What", 1, iniFile());
        platform::writeProfileInt("Schedule", "When", 1, iniFile());
        platform::writeProfileInt("Schedule", "Every", 2, iniFile());
        platform::writeProfileInt("Schedule", "Folder", gone, iniFile());
        db.delete_folder(gone, false);
    }
    startProgram();
    clickMenuTitle("Controls");
    clickMenuItem("Start Schedule");
    const SnapshotRecord message = waitForMessage("no longer exists");
    screenshot("told");
    EXPECT_EQ(message.text("title"), "Zandrel");
    x().key("Return");
    waitUntil(
        [](const WindowSnapshot &s) {
            return s.find("window", {{"modal", "1"}}) == nullptr;
        },
        "the message closed");
    XSession::settle(1500ms);
    for (int pane = 0; pane < 4; ++pane)
        EXPECT_EQ(statusPane(pane).find("Refresh in"), std::string::npos)
            << "no count-down: " << statusPane(pane);
    closeProgramByKey();
}

} // namespace
} // namespace zandrel::test
