// The file page of the import dialog reads the chosen file off the window's thread: a large outline is
// read behind "Please Wait" and then imported, and a FIFO (which a plain read would wait on for ever) is
// refused at once with the unknown-format message, the window going on.
#include "ui/main_frame.h"

#include "engine/prefs.h"
#include "foundation/data_folder.h"
#include "foundation/zk/wx_text.h"
#include "model/db/zdb.h"
#include "tests/support/temp_home.h"
#include "tests/ui/gui/gui_pump.h"
#include "tests/ui/gui/main_frame_fixture.h"
#include "tests/ui/gui/modal_answer.h"
#include "ui/import_dialog.h"
#include "ui/res/string_table.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;
using zandrel::test::pumpFor;
using zandrel::test::pumpUntil;

// Notes every dialog titled "Please Wait" that is shown, whatever runs the event loop at the time.
class PleaseWaitWatch : public wxEventFilter {
public:
    PleaseWaitWatch() { wxEvtHandler::AddFilter(this); }
    ~PleaseWaitWatch() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent &event) override
    {
        if (event.GetEventType() == wxEVT_SHOW) {
            auto *dialog = dynamic_cast<wxDialog *>(event.GetEventObject());
            if (dialog != nullptr && static_cast<wxShowEvent &>(event).IsShown() &&
                dialog->GetTitle().utf8_string() == loadString(kStrPleaseWait))
                ++shown;
        }
        return Event_Skip;
    }

    int shown = 0;
};

class ImportFileReadTest : public zandrel::test::MainFrameFixture {
protected:
    ImportFileReadTest()
    {
        Zdb db(zandrel::makeDataFilePath("zandrel.db").string());
        db.recreate();
    }

    void openFrame() { MainFrameFixture::openFrame({}); }

    // Puts the path on the file page and clicks its Import button with the mouse.
    void importFile(const std::filesystem::path &path)
    {
        CImportDialog *dialog = frame->importDialog();
        dialog->ShowFile(path.string());
        ASSERT_TRUE(pumpUntil([&] { return dialog->IsShown(); }, 3s));
        pumpFor(200ms);
        wxWindow *button = dialog->FindWindow(CImportDialog::kIdImportFile);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(pumpUntil([&] { return button->IsEnabled(); }, 3s));
        wxUIActionSimulator mouse;
        mouse.MouseMove(button->GetScreenRect().GetPosition() +
                        wxPoint(button->GetSize().x / 2, button->GetSize().y / 2));
        pumpFor(100ms);
        mouse.MouseClick();
    }
};

} // namespace

TEST_F(ImportFileReadTest, ALargeOutlineIsReadBehindPleaseWaitAndImported)
{
    openFrame();
    // Two feeds and more than a megabyte of comment.
    const std::filesystem::path outline = home.home() / "large.opml";
    zandrel::test::writeFile(
        outline, "<?xml version=\"1.0\"?><opml version=\"1.0\"><head><title>Large</title></head>"
                 "<body><!-- " +
                     std::string(3u << 20, 'x') +
                     " --><outline text=\"One\" xmlUrl=\"http://127.0.0.1:9/one.xml\"/>"
                     "<outline text=\"Two\" xmlUrl=\"http://127.0.0.1:9/two.xml\"/></body></opml>");
    PleaseWaitWatch watch;
    ASSERT_NO_FATAL_FAILURE(importFile(outline));
    ASSERT_TRUE(pumpUntil([&] { return frame->GetDatabase()->channel_count() == 2; }, 15s));
    EXPECT_GE(watch.shown, 1);
    EXPECT_TRUE(frame->IsEnabled()) << "the window takes input again";
}

TEST_F(ImportFileReadTest, AFifoIsRefusedAtOnce)
{
    openFrame();
    const std::filesystem::path fifo = home.home() / "feeds.opml";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string told;
    zandrel::test::ModalAnswer answer([&](wxDialog &dialog) {
        told = dialog.GetTitle().utf8_string();
        dialog.EndModal(wxID_OK);
    });
    const auto started = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(importFile(fifo));
    ASSERT_TRUE(pumpUntil([&] { return answer.answered(); }, 5s)) << "the unknown-format message";
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    pumpFor(200ms);
    EXPECT_EQ(frame->GetDatabase()->channel_count(), 0);
}
