// Not a check: saves a picture of the updater's dialog for a person to look at, either with the offered
// updates (a description shown) or with the result of an installation that failed. Runs only when
// ZANDREL_UPDATER_SCREENSHOT names a PNG file (scripts/screenshot-updater.sh runs each in a process of
// its own: a screen grab of this toolkit shows what the first grab of the process saw).
#include "tests/ui/gui/gui_pump.h"
#include "tests/updater/release_server.h"
#include "updater/app/cust_draw_list_ctrl.h"
#include "updater/app/updater_dialog.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/uiaction.h>

#include <cstdlib>

namespace updater {
namespace {

using namespace std::chrono_literals;

class UpdaterScreenshot : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char *file = std::getenv("ZANDREL_UPDATER_SCREENSHOT");
        if (file == nullptr || *file == '\0')
            GTEST_SKIP() << "set ZANDREL_UPDATER_SCREENSHOT to a PNG file name";
        file_ = file;
        wxImage::AddHandler(new wxPNGHandler);
        test::Release published = test::ReleaseServer::standardRelease();
        published[1].files[0].signature = release_.signer().sign("not the file");
        release_.publish(published);
        dialog_ = new CUpdaterDlg(release_.settings());
        dialog_->start([](int) {});
        ASSERT_TRUE(zandrel::test::pumpUntil(
            [&] { return dialog_->session().state() == UpdaterState::AwaitUser && dialog_->IsShown(); },
            10s));
        wxRect row;
        dialog_->list()->GetItemRect(0, row);
        click(dialog_->list(), wxPoint(row.x + 40, row.y + row.height / 2));
    }
    void TearDown() override
    {
        if (dialog_)
            dialog_->Destroy();
        zandrel::test::pumpFor(50ms);
    }

    void click(wxWindow *window, wxPoint at)
    {
        wxUIActionSimulator mouse;
        mouse.MouseMove(window->ClientToScreen(at));
        zandrel::test::pumpFor(100ms);
        mouse.MouseClick();
        zandrel::test::pumpFor(500ms);
    }

    void savePicture()
    {
        const wxRect area = dialog_->GetScreenRect().Inflate(10);
        wxBitmap picture(area.GetSize());
        {
            wxScreenDC screen;
            wxMemoryDC memory(picture);
            memory.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
        }
        ASSERT_TRUE(picture.ConvertToImage().SaveFile(file_, wxBITMAP_TYPE_PNG));
    }

    std::string file_;
    test::ReleaseServer release_;
    CUpdaterDlg *dialog_ = nullptr;
};

TEST_F(UpdaterScreenshot, Offer)
{
    savePicture();
}

TEST_F(UpdaterScreenshot, Result)
{
    wxButton *install = dialog_->installButton();
    click(install, wxPoint(install->GetClientSize().x / 2, install->GetClientSize().y / 2));
    ASSERT_TRUE(
        zandrel::test::pumpUntil([&] { return dialog_->session().state() == UpdaterState::Finished; }, 20s));
    zandrel::test::pumpFor(500ms);
    savePicture();
}

} // namespace
} // namespace updater
