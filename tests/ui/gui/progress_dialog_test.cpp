/*
 * Checks CProgressDialog against a real parent frame. Each test gets a shown frame with the dialog
 * created on it, drives the dialog through its own calls or through the ProgressShown scope, and
 * pumps events wherever the toolkit must act before a check. The checks cover the bar's percent
 * arithmetic, the texts for each kind of work, the other windows being disabled while it is shown,
 * a close request on the frame being held until the work ends, and the dialog staying centred on
 * the frame.
 */
#include "ui/progress_dialog.h"

#include "tests/ui/gui/gui_pump.h"
#include "tests/ui/gui/modal_answer.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

namespace {

using namespace std::chrono_literals;
using zandrel::test::pumpFor;
using zandrel::test::pumpUntil;

class ProgressDialogTest : public testing::Test {
protected:
    ProgressDialogTest()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "frame", wxPoint(40, 30), wxSize(700, 500));
        frame->Show();
        dialog = new CProgressDialog();
        EXPECT_TRUE(dialog->Create(frame));
        // Pumping lets the frame and dialog finish appearing before any test reads their state.
        pumpFor(50ms);
    }
    ~ProgressDialogTest() override
    {
        // The weak reference is null when a test's close already destroyed the frame; the dialog
        // is never deleted separately.
        if (frame) {
            dialog->Hide();
            frame->Destroy();
        }
        pumpFor(50ms);
    }

    // A weak reference, so the tests and the destructor can tell whether a close request really
    // destroyed the frame.
    wxWeakRef<wxFrame> frame;
    CProgressDialog *dialog = nullptr;
};

TEST_F(ProgressDialogTest, CreatedHiddenAndShownByTheWork)
{
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ(dialog->GetTitle(), "Please Wait");
    {
        // ProgressShown shows the dialog for its scope and hides it again when the scope ends.
        ProgressShown shown(*dialog);
        EXPECT_TRUE(dialog->IsShown());
    }
    EXPECT_FALSE(dialog->IsShown());
}

TEST_F(ProgressDialogTest, BarShowsWholePercentAndTextTheKindOfWork)
{
    // The number picks the kind of work: 1 gives the upgrading text, and 7 falls to the general
    // wait text.
    dialog->SetText(7);
    EXPECT_EQ(dialog->textControl()->GetLabel(), "Please wait...");
    dialog->SetText(1);
    EXPECT_EQ(dialog->textControl()->GetLabel(), "Upgrading data...");

    // Traced: with no range, 30 is taken as a percent; range 0 gives 0 whatever the position;
    // range 3 at position 2 gives 2/3 = 66, truncated rather than rounded; each Step adds one and
    // stops at 100.
    dialog->SetPos(30); // no range yet: percent
    EXPECT_EQ(dialog->bar()->GetValue(), 30);
    dialog->SetRange(0);
    dialog->SetPos(5);
    EXPECT_EQ(dialog->bar()->GetValue(), 0);
    dialog->SetRange(3);
    dialog->SetPos(2);
    EXPECT_EQ(dialog->bar()->GetValue(), 66);
    dialog->Step();
    EXPECT_EQ(dialog->bar()->GetValue(), 100);
    dialog->Step();
    EXPECT_EQ(dialog->bar()->GetValue(), 100);
    // The gauge itself always keeps a range of 100; only the value is scaled.
    EXPECT_EQ(dialog->bar()->GetRange(), 100);
}

TEST_F(ProgressDialogTest, OtherWindowsAreDisabledWhileShown)
{
    dialog->Show();
    EXPECT_FALSE(frame->IsEnabled());
    EXPECT_TRUE(dialog->IsEnabled());
    dialog->Hide();
    EXPECT_TRUE(frame->IsEnabled());
}

TEST_F(ProgressDialogTest, CloseRequestWaitsUntilTheWorkEnds)
{
    dialog->Show();
    // While the dialog is shown, the frame's close is held rather than carried out.
    frame->Close();
    pumpFor(50ms);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_TRUE(dialog->closeRequestWaiting());
    dialog->Hide();
    // Hiding ends the work, and the held close must then be made again so the frame goes and the
    // weak reference becomes null.
    EXPECT_TRUE(pumpUntil([&] { return !frame; })) << "the waiting close request was not made again";
}

TEST_F(ProgressDialogTest, OwnCloseBoxDoesNotEndTheWork)
{
    dialog->Show();
    // The dialog's own close box must not hide it, since that would end the wait while the work
    // still runs.
    dialog->Close();
    pumpFor(20ms);
    EXPECT_TRUE(dialog->IsShown());
}

TEST_F(ProgressDialogTest, StaysCentredOnTheFrameWhenTheFrameIsResized)
{
    dialog->Show();
    frame->SetSize(wxRect(10, 20, 900, 640));
    pumpFor(100ms);
    const wxRect outer = frame->GetScreenRect();
    const wxRect inner = dialog->GetScreenRect();
    // Centres are compared within 2 pixels to allow for window decoration rounding.
    EXPECT_NEAR(inner.x + inner.width / 2, outer.x + outer.width / 2, 2);
    EXPECT_NEAR(inner.y + inner.height / 2, outer.y + outer.height / 2, 2);
}

} // namespace
