// Pictures of the dialogs for a look at their layout: set ZANDREL_DIALOG_SCREENSHOTS to a folder and the
// test writes one PNG per dialog into it; skipped otherwise.
#include "engine/prefs.h"
#include "model/db/zdb.h"
#include "tests/support/temp_home.h"
#include "tests/ui/gui/gui_pump.h"
#include "ui/prefs_dialog.h"
#include "ui/schedule_dialog.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace std::chrono_literals;

void shoot(wxDialog &dialog, const std::filesystem::path &file)
{
    dialog.Show();
    dialog.Raise();
    dialog.Refresh();
    dialog.Update();
    zandrel::test::pumpFor(1500ms);
    const wxRect area(dialog.GetScreenPosition(), dialog.GetSize());
    wxBitmap shot(area.GetSize());
    {
        wxMemoryDC memory(shot);
        wxScreenDC screen;
        memory.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
    }
    EXPECT_TRUE(shot.SaveFile(file.string(), wxBITMAP_TYPE_PNG));
    dialog.Hide();
}

// One dialog per test (CTest runs each in a process of its own): without a window manager a second
// window's first paint may not reach the screen before the picture is taken.
class DialogScreenshot : public testing::Test {
protected:
    void SetUp() override
    {
        const char *target = std::getenv("ZANDREL_DIALOG_SCREENSHOTS");
        if (target == nullptr || *target == '\0')
            GTEST_SKIP() << "set ZANDREL_DIALOG_SCREENSHOTS to the folder to write into";
        folder = target;
        Prefs::instance().loadFrom(home.home() / "zandrel.ini");
        db.recreate();
        news = db.add_folder(-1, "News & Views");
    }
    void TearDown() override { Prefs::instance().loadFrom({}); }

    zandrel::test::TempHome home;
    Zdb db{(home.home() / "zandrel.db").string()};
    std::filesystem::path folder;
    folder_id_t news = -1;
};

TEST_F(DialogScreenshot, Preferences)
{
    CPrefsDialog dialog(nullptr, &db, {false, true});
    shoot(dialog, folder / "preferences.png");
}

TEST_F(DialogScreenshot, Schedule)
{
    ScheduleSettings settings;
    settings.setWhat(1);
    settings.setFolder(news);
    settings.setWhen(1);
    CScheduleDialog dialog(nullptr, &settings, news, db);
    shoot(dialog, folder / "schedule.png");
}

} // namespace
