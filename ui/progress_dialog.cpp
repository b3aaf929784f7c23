/*
 * A progress window for work that runs on the user-interface thread. Show centres it over the
 * parent and disables the program's other windows with a wxWindowDisabler. SetPos and SetText pump
 * pending messages so the window repaints while the work continues. The dialog refuses to be
 * closed by the user. A vetoable close of the parent is held back while the dialog is shown, and
 * is sent again after the dialog is hidden. Size and move events of both the dialog and the parent
 * re-centre it. Create binds the parent's handlers, and the destructor unbinds them.
 */
#include "ui/progress_dialog.h"

#include "foundation/message_pump.h"
#include "foundation/zk/wx_text.h"
#include "ui/res/dialog_resources.h"
#include "ui/res/string_table.h"

#include <wx/app.h>
#include <wx/display.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

CProgressDialog::CProgressDialog() = default;

CProgressDialog::~CProgressDialog()
{
    // Removes the handlers from the parent so that its later events no longer reach this dialog.
    if (wxWindow *parent = GetParent()) {
        parent->Unbind(wxEVT_CLOSE_WINDOW, &CProgressDialog::onParentClose, this);
        parent->Unbind(wxEVT_SIZE, &CProgressDialog::onSizeChanged, this);
        parent->Unbind(wxEVT_MOVE, &CProgressDialog::onParentMove, this);
    }
}

bool CProgressDialog::Create(wxWindow *parent)
{
    // A caption and no close box: the dialog goes when the work is done.
    if (!wxDialog::Create(parent, kDlgProgress, toWxText(loadString(kStrPleaseWait)), wxDefaultPosition,
                          wxDefaultSize, wxCAPTION))
        return false;
    text_ = new wxStaticText(this, kIdProgressText, wxString());
    // The gauge always runs from 0 to 100, because it shows a percentage.
    bar_ = new wxGauge(this, kIdProgressBar, 100, wxDefaultPosition, wxSize(FromDIP(280), -1));
    auto *sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(text_, 0, wxEXPAND | wxALL, FromDIP(8));
    sizer->Add(bar_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8));
    SetSizerAndFit(sizer);
    Bind(wxEVT_CLOSE_WINDOW, &CProgressDialog::onClose, this);
    // The window manager adds the caption after the first showing, which makes the dialog taller.
    Bind(wxEVT_SIZE, &CProgressDialog::onSizeChanged, this);
    if (parent != nullptr) {
        parent->Bind(wxEVT_CLOSE_WINDOW, &CProgressDialog::onParentClose, this);
        parent->Bind(wxEVT_SIZE, &CProgressDialog::onSizeChanged, this);
        parent->Bind(wxEVT_MOVE, &CProgressDialog::onParentMove, this);
    }
    return true;
}

bool CProgressDialog::Show(bool show)
{
    // A repeated call does nothing and returns false, so a second disabler is never made.
    if (show == IsShown())
        return false;
    if (show) {
        CenterOver(GetParent());
        const bool changed = wxDialog::Show(true);
        // The disabler is made after showing and exempts this dialog, so every other window is
        // disabled while it shows.
        disabler_ = std::make_unique<wxWindowDisabler>(this);
        return changed;
    }
    // Dropping the disabler enables the other windows again before the dialog hides.
    disabler_.reset();
    const bool changed = wxDialog::Show(false);
    if (closeWaiting_) {
        closeWaiting_ = false;
        // Made again from the event loop, once the work that hid the dialog has returned.
        if (wxWindow *parent = GetParent())
            parent->CallAfter([parent] { parent->Close(); });
    }
    return changed;
}

void CProgressDialog::Show()
{
    Show(true);
}

void CProgressDialog::Hide()
{
    Show(false);
}

void CProgressDialog::SetRange(unsigned total)
{
    // The model keeps the real total, while the bar stays at 0–100.
    model_.setRange(total);
    if (bar_ != nullptr)
        bar_->SetRange(100);
}

void CProgressDialog::SetPos(unsigned position)
{
    model_.setPos(position);
    if (bar_ != nullptr)
        bar_->SetValue(model_.percent());
    // Lets the window repaint while the caller's work keeps the thread busy.
    zandrel::pumpMessages();
}

void CProgressDialog::Step()
{
    model_.step();
    // The model advances one step, and SetPos then updates the bar and pumps messages.
    SetPos(model_.position());
}

void CProgressDialog::SetText(int kind)
{
    if (text_ != nullptr)
        text_->SetLabelText(toWxText(loadString(progressTextId(kind))));
    zandrel::pumpMessages();
    // Idle processing runs after the pump, so the new label is also laid out and drawn.
    if (wxTheApp != nullptr)
        wxTheApp->ProcessIdle();
}

void CProgressDialog::CenterOver(wxWindow *window)
{
    if (window == nullptr)
        return;
    const wxRect outer = window->GetScreenRect();
    const int displayIndex = wxDisplay::GetFromWindow(window);
    // When the parent is on no known display, display 0 is used.
    const wxRect area = wxDisplay(displayIndex == wxNOT_FOUND ? 0u : unsigned(displayIndex)).GetClientArea();
    const wxSize size = GetSize();
    // The dialog's origin is computed from the parent's screen rectangle, the dialog's size and
    // the display's client area.
    const CentredOrigin origin =
        progressDialogOrigin({outer.x, outer.y, outer.width, outer.height}, size.GetWidth(), size.GetHeight(),
                             {area.x, area.y, area.width, area.height});
    Move(origin.x, origin.y);
}

void CProgressDialog::onParentClose(wxCloseEvent &event)
{
    // The parent's close is held back only while the dialog shows and the close can be vetoed.
    // Otherwise it goes through.
    if (IsShown() && event.CanVeto()) {
        closeWaiting_ = true;
        event.Veto();
        return;
    }
    event.Skip();
}

void CProgressDialog::onSizeChanged(wxSizeEvent &event)
{
    // Skipped first, so that the normal size handling still runs.
    event.Skip();
    if (IsShown())
        CenterOver(GetParent());
}

void CProgressDialog::onParentMove(wxMoveEvent &event)
{
    event.Skip();
    if (IsShown())
        CenterOver(GetParent());
}

void CProgressDialog::onClose(wxCloseEvent &event)
{
    // Only the work hides the dialog; a forced close (the parent going away) is let through.
    if (event.CanVeto()) {
        event.Veto();
        return;
    }
    event.Skip();
}
