/*
 * Drives a colour button and its drop-down colour popup through simulated keys, mouse moves and
 * direct calls, and records in events_ each notification the button sends, with its kind and
 * colour. The popup's colour cells are numbered, and a default box and a custom box sit beside
 * them. Each move of the highlight sends a change, so the button previews the highlighted colour.
 * Return or Space picks the highlight, while Escape or a release outside the popup cancels back to
 * the colour from before; picking the custom box asks a replaceable colour chooser. The placement
 * tests check that the popup opens below the button, or above it near the bottom of the work area.
 */
#include "foundation/zk/color_button.h"
#include "foundation/zk/colour_popup.h"

#include "tests/ui/gui/gui_pump.h"

#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

using namespace std::chrono_literals;
using zandrel::test::pumpFor;
using zandrel::test::pumpUntil;

namespace {

// One notice holds its kind and the colour carried in the event's extra long; the defaulted ==
// lets whole sequences be compared.
struct Notification {
    std::string what;
    ColourRef colour;
    friend bool operator==(const Notification &, const Notification &) = default;
};

// Lets gtest print a failing notice as kind:hex colour.
std::ostream &operator<<(std::ostream &out, const Notification &n)
{
    return out << n.what << ":" << std::hex << n.colour;
}

class ColorButtonTest : public testing::Test {
protected:
    void open(const wxPoint &framePosition = wxPoint(50, 50))
    {
        // The position is a parameter so that the placement test can put the frame near the corner
        // of the work area.
        frame_ = new wxFrame(nullptr, wxID_ANY, "colours", framePosition, wxSize(200, 60));
        auto *panel = new wxPanel(frame_);
        button_ = new CColorButton(panel, 4711, wxPoint(10, 10), wxSize(60, 26));
        const std::pair<wxEventTypeTag<wxCommandEvent>, const char *> kinds[] = {
            {EVT_COLOURPICK_CHANGE, "change"},
            {EVT_COLOURPICK_DROPDOWN, "dropdown"},
            {EVT_COLOURPICK_CLOSEUP, "closeup"},
            {EVT_COLOURPICK_OK, "ok"},
            {EVT_COLOURPICK_CANCEL, "cancel"}};
        for (const auto &[type, name] : kinds) {
            // These are bound on the frame, which the button's command events reach by
            // propagation.
            frame_->Bind(type, [this, name = std::string(name)](wxCommandEvent &event) {
                EXPECT_EQ(event.GetId(), 4711);
                // Each notice must carry the button's id, and its colour travels in the extra
                // long.
                events_.push_back({name, static_cast<ColourRef>(event.GetExtraLong())});
            });
        }
        frame_->Show();
        frame_->Raise();
        ASSERT_TRUE(pumpUntil([this] { return button_->IsShownOnScreen(); }));
        // Keys simulated later go to the focused button.
        button_->SetFocus();
        pumpFor(50ms);
    }
    void TearDown() override
    {
        if (frame_)
            frame_->Destroy();
        pumpFor(30ms);
    }

    void keys(std::initializer_list<int> codes)
    {
        wxUIActionSimulator keyboard;
        // Keys go one at a time with a pump between them, so the popup handles each key before the
        // next.
        for (const int code : codes) {
            keyboard.Char(code);
            pumpFor(30ms);
        }
    }

    wxFrame *frame_ = nullptr;
    CColorButton *button_ = nullptr;
    std::vector<Notification> events_;
};

TEST_F(ColorButtonTest, StartsShowingTheDefaultColourAndChoosingAutomaticGivesItBack)
{
    open();
    // A new button holds kClrDefault and shows the app-workspace system colour for it.
    EXPECT_EQ(button_->GetColor(), kClrDefault);
    EXPECT_EQ(button_->GetShownColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_APPWORKSPACE));
    button_->SetColor(makeColourRef(255, 0, 0));
    // The default colour matters only once the default box is chosen.
    button_->SetDefaultColor(makeColourRef(1, 2, 3));

    keys({WXK_SPACE});
    ASSERT_TRUE(button_->IsDroppedDown());
    // The popup opens with the current red marked as chosen cell 16.
    EXPECT_EQ(button_->GetPopup()->GetState().chosen(), 16);
    // Down highlights the chosen red cell first; Up goes to the row above (cell 8); Up again to the top
    // row's default box.
    keys({WXK_DOWN, WXK_UP, WXK_UP, WXK_UP, WXK_RETURN});
    ASSERT_TRUE(pumpUntil([this] { return !button_->IsDroppedDown(); }));
    EXPECT_EQ(button_->GetColor(), makeColourRef(1, 2, 3));
    // Each move of the highlight sends a change with its colour; the default box closes with
    // kClrAutomatic in closeup and ok, and the button then reports the default colour as a last
    // change.
    const std::vector<Notification> expected{{"dropdown", makeColourRef(255, 0, 0)},
                                             {"change", makeColourRef(255, 0, 0)},
                                             {"change", makeColourRef(139, 0, 0)},
                                             {"change", colourTable()[0].colour},
                                             {"change", kClrDefault},
                                             {"closeup", kClrAutomatic},
                                             {"ok", kClrAutomatic},
                                             {"change", makeColourRef(1, 2, 3)}};
    EXPECT_EQ(events_, expected);
}

TEST_F(ColorButtonTest, AColourOutsideTheTableChoosesMoreColorsAndReturnKeepsIt)
{
    open();
    const ColourRef odd = makeColourRef(1, 2, 3);
    button_->SetColor(odd);
    button_->DropDown();
    ASSERT_TRUE(button_->IsDroppedDown());
    // A colour outside the table marks the custom box as chosen and highlights nothing.
    EXPECT_EQ(button_->GetPopup()->GetState().chosen(), kSelectCustomBox);
    EXPECT_EQ(button_->GetPopup()->GetState().current(), kSelectNone);
    keys({WXK_RETURN});
    ASSERT_TRUE(pumpUntil([this] { return !button_->IsDroppedDown(); }));
    EXPECT_EQ(button_->GetColor(), odd);
    ASSERT_EQ(events_.size(), 3u);
    EXPECT_EQ(events_[2], (Notification{"ok", odd})) << "unchanged: no change notice";
}

TEST_F(ColorButtonTest, MoreColorsAsksTheColourDialogAndItsCancelCancels)
{
    open();
    button_->SetColor(makeColourRef(0, 0, 255));
    std::vector<ColourRef> asked;
    std::optional<ColourRef> answer;
    // The chooser stub logs its initial colour and returns answer; a nullopt acts as a cancelled
    // dialog.
    button_->SetColourChooser([&](wxWindow *, ColourRef initial) {
        asked.push_back(initial);
        return answer;
    });
    button_->DropDown();
    keys({WXK_DOWN, WXK_RIGHT, WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_DOWN}); // 13, 14, 22, 30, 38, custom box
    ASSERT_EQ(button_->GetPopup()->GetState().current(), kSelectCustomBox);
    keys({WXK_RETURN});
    ASSERT_TRUE(pumpUntil([this] { return !button_->IsDroppedDown(); }));
    EXPECT_EQ(asked, std::vector<ColourRef>{makeColourRef(0, 0, 255)})
        << "the dialog starts at the initial colour";
    EXPECT_EQ(button_->GetColor(), makeColourRef(0, 0, 255));
    // A cancelled dialog cancels the popup, and the notice carries the unchanged blue.
    EXPECT_EQ(events_.back(), (Notification{"cancel", makeColourRef(0, 0, 255)}));

    answer = makeColourRef(10, 20, 30);
    events_.clear();
    button_->DropDown();
    keys({WXK_LEFT, WXK_RETURN}); // chosen blue first, then... Left from blue is cell 12
    ASSERT_TRUE(pumpUntil([this] { return !button_->IsDroppedDown(); }));
    EXPECT_EQ(button_->GetColor(), makeColourRef(0, 0, 255)) << "Left highlights the chosen cell first";
    button_->DropDown();
    keys({WXK_UP, WXK_UP}); // blue, then cell 5
    // Escape is handed to the popup directly instead of being simulated.
    button_->GetPopup()->HandleKey(WXK_ESCAPE);
    ASSERT_TRUE(pumpUntil([this] { return !button_->IsDroppedDown(); }));
    EXPECT_EQ(button_->GetColor(), makeColourRef(0, 0, 255)) << "escape restores the initial colour";

    button_->DropDown();
    button_->GetPopup()->HandleKey(WXK_UP);   // blue
    button_->GetPopup()->HandleKey(WXK_LEFT); // 12
    for (int i = 0; i < 13; ++i)
        button_->GetPopup()->HandleKey(WXK_LEFT); // 11 .. 0, then the default box
    for (int i = 0; i < 1; ++i)
        button_->GetPopup()->HandleKey(WXK_LEFT); // the custom box
    ASSERT_EQ(button_->GetPopup()->GetState().current(), kSelectCustomBox);
    // Space on the custom box asks the chooser, which now answers (10, 20, 30).
    button_->GetPopup()->HandleKey(WXK_SPACE);
    ASSERT_TRUE(pumpUntil([this] { return !button_->IsDroppedDown(); }));
    EXPECT_EQ(button_->GetColor(), makeColourRef(10, 20, 30));
}

TEST_F(ColorButtonTest, TheMouseHighlightsAndChoosesAndAReleaseOutsideCancels)
{
    open();
    button_->SetColor(makeColourRef(0, 0, 0));
    wxUIActionSimulator mouse;
    mouse.MouseMove(button_->ClientToScreen(wxPoint(20, 10)));
    pumpFor(30ms);
    // A click inside the button opens the popup.
    mouse.MouseClick();
    ASSERT_TRUE(pumpUntil([this] { return button_->IsDroppedDown(); }));
    CColourPopup *popup = button_->GetPopup();
    const wxRect screen = popup->GetScreenRect();
    EXPECT_EQ(screen.GetTopLeft(), button_->ClientToScreen(wxPoint(0, button_->GetClientSize().y)))
        << "the popup opens at the button's lower-left corner";
    // The popup's window is exactly the size of its layout.
    EXPECT_EQ(screen.GetSize(), wxSize(popup->GetLayout().width, popup->GetLayout().height));

    const ColourRect yellow = popup->GetLayout().cell(26);
    mouse.MouseMove(popup->ClientToScreen(wxPoint(yellow.left + 5, yellow.top + 5)));
    // Hovering moves the highlight; the pump waits for the motion event.
    ASSERT_TRUE(pumpUntil([popup] { return popup->GetState().current() == 26; }));
    mouse.MouseClick();
    ASSERT_TRUE(pumpUntil([this] { return !button_->IsDroppedDown(); }));
    EXPECT_EQ(button_->GetColor(), makeColourRef(255, 255, 0));

    button_->DropDown();
    popup = button_->GetPopup();
    const ColourRect red = popup->GetLayout().cell(16);
    mouse.MouseMove(popup->ClientToScreen(wxPoint(red.left + 5, red.top + 5)));
    ASSERT_TRUE(pumpUntil([popup] { return popup->GetState().current() == 16; }));
    // The pointer goes 40 px past the popup's bottom-right corner, so the release lands outside
    // it.
    mouse.MouseMove(popup->GetScreenRect().GetBottomRight() + wxPoint(40, 40));
    pumpFor(30ms);
    mouse.MouseClick();
    ASSERT_TRUE(pumpUntil([this] { return !button_->IsDroppedDown(); }));
    EXPECT_EQ(button_->GetColor(), makeColourRef(255, 255, 0)) << "cancelled: the colour before the popup";
    EXPECT_EQ(events_.back().what, "cancel");
}

TEST_F(ColorButtonTest, NearTheBottomOfTheWorkAreaThePopupOpensAboveTheButton)
{
    // This is the client area of the first display, which leaves out desktop panels such as a
    // taskbar.
    const wxRect area = wxDisplay(0u).GetClientArea();
    // The frame sits 70 px above the bottom of the area and 120 px left of its right edge.
    open(wxPoint(area.GetRight() - 120, area.GetBottom() - 70));
    button_->DropDown();
    ASSERT_TRUE(button_->IsDroppedDown());
    const wxRect popup = button_->GetPopup()->GetScreenRect();
    const wxRect button = button_->GetScreenRect();
    EXPECT_EQ(popup.GetBottom() + 1, button.GetTop()) << "directly above the button";
    EXPECT_LE(popup.GetRight(), area.GetRight()) << "pulled in from the right edge";
    // End(false) closes the popup without choosing a colour.
    button_->GetPopup()->End(false);
    ASSERT_TRUE(pumpUntil([this] { return !button_->IsDroppedDown(); }));
}

TEST_F(ColorButtonTest, DestroyingTheButtonWithItsPopupOpenIsHarmless)
{
    open();
    button_->DropDown();
    ASSERT_TRUE(button_->IsDroppedDown());
    // The button is destroyed while its popup is open; pumping lets pending deletion and events
    // run.
    button_->Destroy();
    pumpFor(50ms);
    EXPECT_TRUE(events_.size() == 1u) << "only the drop-down was reported";
}

} // namespace
