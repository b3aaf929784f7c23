/*
 * Checks a view that carries a caption strip above its content. Before Create, a caption that was
 * set is dropped while the active flag is kept; after it, the strip takes its height from the
 * default GUI font and its id from kCaptionId. The caption is rendered into a bitmap so its ink
 * can be measured and its colour sampled. The active flag follows the keyboard focus: the pane
 * holding it is active, the others are not, and focus outside every pane leaves all of them
 * inactive. Active colours come from the theme's selection pair, inactive ones from the system
 * button face and text.
 */
#include "foundation/zk/captioned_view.h"

#include "foundation/zk/theme_palette.h"

#include "tests/ui/gui/gui_pump.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>

using namespace std::chrono_literals;
using zandrel::test::pumpFor;
using zandrel::test::pumpUntil;

namespace {

TEST(CaptionedView, BeforeCreationCaptionIsIgnoredAndTheFlagOnlyStored)
{
    auto *frame = new wxFrame(nullptr, wxID_ANY, "captions");
    auto *view = new CCaptionedView();
    // The view has no window yet, so its caption has no height.
    EXPECT_EQ(view->GetCaptionHeight(), 0);
    view->SetCaption("Library");
    view->SetCaptionActive(true);
    EXPECT_TRUE(view->IsCaptionActive());
    ASSERT_TRUE(view->Create(frame));
    EXPECT_EQ(view->GetCaption(), "") << "a caption set before creation is dropped";
    EXPECT_TRUE(view->IsCaptionActive());

    wxScreenDC dc;
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    // A screen DC with the same font gives the expected height: one line of text plus 2.
    EXPECT_EQ(view->GetCaptionHeight(), dc.GetCharHeight() + 2);
    ASSERT_NE(view->GetCaptionWindow(), nullptr);
    EXPECT_EQ(view->GetCaptionWindow()->GetId(), CCaptionedView::kCaptionId);
    frame->Destroy();
    // Destroy only schedules the deletion of a top-level frame; pumping lets it finish before the
    // next test.
    pumpFor(20ms);
}

TEST(CaptionedView, CaptionKeepsAmpersandsAndShowsBrokenTextReplaced)
{
    auto *frame = new wxFrame(nullptr, wxID_ANY, "captions");
    // The constructor that takes a parent creates the view at once, so SetCaption takes effect.
    auto *view = new CCaptionedView(frame);
    frame->SetSize(400, 100);
    view->SetSize(400, 60);
    view->SetCaption("News & Views");
    EXPECT_EQ(view->GetCaption(), "News & Views");
    // What the strip shows is as wide as the text itself: the "&" is neither doubled nor taken as a
    // mnemonic marker.
    const wxSize strip = view->GetCaptionWindow()->GetClientSize();
    wxBitmap shot(strip.x, strip.y, 24);
    {
        wxMemoryDC memory(shot);
        view->RenderCaption(memory);
    }
    const wxImage image = shot.ConvertToImage();
    const wxColour background = CCaptionedView::CaptionBackground(view->IsCaptionActive());
    // left starts past the right edge and right before the left one, so the first text pixel sets
    // both.
    int left = strip.x;
    int right = -1;
    for (int y = 0; y < strip.y - 1; ++y) {
        for (int x = 0; x < strip.x; ++x) {
            const int distance = std::abs(image.GetRed(x, y) - background.Red()) +
                                 std::abs(image.GetGreen(x, y) - background.Green()) +
                                 std::abs(image.GetBlue(x, y) - background.Blue());
            // A summed channel distance above 120 counts as text, which keeps faint antialiased
            // edges near the background out; black against white gives 765.
            if (distance > 120) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    wxMemoryDC measure;
    measure.SetFont(view->GetCaptionWindow()->GetFont());
    const int expected = measure.GetTextExtent("News & Views").x;
    // A doubled & would make the ink one & wider, and a mnemonic marker would hide the & and make
    // it narrower; 3 px of slack covers antialiasing.
    EXPECT_NEAR(right - left + 1, expected, 3);
    // Broken bytes don't void the caption: the valid text stays and the broken part comes back
    // replaced.
    view->SetCaption("caf\xC3\xA9 \xFF!");
    EXPECT_EQ(view->GetCaption(), wxString::FromUTF8("caf\xC3\xA9 \xEF\xBF\xBD!"));
    frame->Destroy();
    pumpFor(20ms);
}

// Two captioned panes sit side by side, each holding an edit, with one more edit in the frame
// outside both.
class CaptionFocusTest : public testing::Test {
protected:
    void SetUp() override
    {
        frame_ = new wxFrame(nullptr, wxID_ANY, "captions", wxPoint(30, 30), wxSize(600, 300));
        auto *sizer = new wxBoxSizer(wxHORIZONTAL);
        for (int i = 0; i < 2; ++i) {
            views_[i] = new CCaptionedView(frame_);
            edits_[i] = new wxTextCtrl(views_[i], wxID_ANY, "", wxPoint(0, 40), wxSize(200, 30));
            sizer->Add(views_[i], 1, wxEXPAND);
        }
        outside_ = new wxTextCtrl(frame_, wxID_ANY);
        sizer->Add(outside_);
        frame_->SetSizer(sizer);
        frame_->Show();
        frame_->Raise();
        // The focus tests depend on a frame that is shown and active, so setup fails if the frame
        // never gets there.
        ASSERT_TRUE(pumpUntil([this] { return frame_->IsShownOnScreen() && frame_->IsActive(); }));
    }
    void TearDown() override
    {
        frame_->Destroy();
        pumpFor(20ms);
    }

    wxFrame *frame_ = nullptr;
    CCaptionedView *views_[2] = {};
    wxTextCtrl *edits_[2] = {};
    wxTextCtrl *outside_ = nullptr;
};

TEST_F(CaptionFocusTest, ThePaneHoldingTheFocusShowsTheActiveCaption)
{
    edits_[0]->SetFocus();
    // Focus on a child edit makes its pane's caption active; the change arrives through events,
    // hence the pump.
    ASSERT_TRUE(pumpUntil([this] { return views_[0]->IsCaptionActive(); }));
    EXPECT_FALSE(views_[1]->IsCaptionActive());

    edits_[1]->SetFocus();
    ASSERT_TRUE(pumpUntil([this] { return views_[1]->IsCaptionActive(); }));
    EXPECT_FALSE(views_[0]->IsCaptionActive()) << "the pane that lost the focus turns inactive";

    outside_->SetFocus();
    // With the focus outside both panes, no caption is active.
    ASSERT_TRUE(pumpUntil([this] { return !views_[1]->IsCaptionActive(); }));
    EXPECT_FALSE(views_[0]->IsCaptionActive());
}

TEST_F(CaptionFocusTest, TheActiveCaptionTakesTheThemesSelectionColours)
{
    // The selection pair, its background darkened where the theme's text would not read on it (the
    // default theme's white on blue reads 3.77:1).
    const SelectionColours selection = themeSelectionColours();
    // The active background equals the selection background as themeSelectionColours returns it.
    EXPECT_EQ(CCaptionedView::CaptionBackground(true), toWxColour(selection.background));
    EXPECT_EQ(CCaptionedView::CaptionForeground(true),
              wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
    // Whatever the theme, the active pair meets kTargetContrast.
    EXPECT_GE(contrastRatio(toRgb(CCaptionedView::CaptionForeground(true)),
                            toRgb(CCaptionedView::CaptionBackground(true))),
              kTargetContrast);
    EXPECT_EQ(CCaptionedView::CaptionBackground(false), wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    EXPECT_EQ(CCaptionedView::CaptionForeground(false), wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
    // Clearly apart, not a shade of grey against another.
    const auto distance = [](const wxColour &a, const wxColour &b) {
        return std::abs(a.Red() - b.Red()) + std::abs(a.Green() - b.Green()) + std::abs(a.Blue() - b.Blue());
    };
    EXPECT_GT(distance(CCaptionedView::CaptionBackground(true), CCaptionedView::CaptionBackground(false)),
              90);

    // The strip in the active colour, and in the inactive one after the focus moved on.
    edits_[0]->SetFocus();
    ASSERT_TRUE(pumpUntil([this] { return views_[0]->IsCaptionActive(); }));
    // What the user sees: the strip as its paint handler draws it.
    const auto pixelOf = [this](wxWindow *strip) {
        wxBitmap shot(strip->GetClientSize().x, strip->GetClientSize().y, 24);
        {
            wxMemoryDC memory(shot);
            views_[0]->RenderCaption(memory);
        }
        const wxImage image = shot.ConvertToImage();
        return wxColour(image.GetRed(2, 1), image.GetGreen(2, 1), image.GetBlue(2, 1));
    };
    wxWindow *strip = views_[0]->GetCaptionWindow();
    // The strip is exactly the caption height and spans the view's client width.
    EXPECT_EQ(strip->GetSize().y, views_[0]->GetCaptionHeight());
    EXPECT_EQ(strip->GetSize().x, views_[0]->GetClientSize().x);
    EXPECT_EQ(pixelOf(strip), CCaptionedView::CaptionBackground(true));
    edits_[1]->SetFocus();
    ASSERT_TRUE(pumpUntil([this] { return !views_[0]->IsCaptionActive(); }));
    // Rendered again after the focus left, the strip shows the inactive background.
    EXPECT_EQ(pixelOf(strip), CCaptionedView::CaptionBackground(false));
    EXPECT_NE(CCaptionedView::CaptionBackground(true), CCaptionedView::CaptionBackground(false))
        << "the theme tells the two states apart";
}

} // namespace
