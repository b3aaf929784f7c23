/*
 * Shows the small progress window: a line of text, a gauge and a Cancel button stacked in one
 * column. The owner sets its text, range and position from outside. The Cancel button, Escape and
 * the close box all lead to onCancel, which disables the button and runs the callback given at
 * construction.
 */
#include "updater/app/update_progress_dialog.h"

#include "updater/updater_strings.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace updater {

CUpdateProgressDialog::CUpdateProgressDialog(wxWindow *parent, std::function<void()> cancelled)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(loadString(kStrAppName)), wxDefaultPosition,
               wxDefaultSize, wxCAPTION | wxCLOSE_BOX),
      onCancel_(std::move(cancelled))
{
    auto *column = new wxBoxSizer(wxVERTICAL);
    text_ = new wxStaticText(this, wxID_ANY, wxString());
    column->Add(text_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 12);
    bar_ = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxSize(300, -1));
    column->Add(bar_, 0, wxEXPAND | wxALL, 12);
    cancel_ = new wxButton(this, wxID_CANCEL);
    column->Add(cancel_, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizerAndFit(column);
    // Escape acts as the Cancel button.
    SetEscapeId(wxID_CANCEL);
    cancel_->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { onCancel(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent &event) {
        // Where the close can be vetoed the window stays open, and the callback alone decides when
        // the check ends.
        if (event.CanVeto())
            event.Veto();
        onCancel();
    });
}

void CUpdateProgressDialog::SetRange(int range)
{
    // The range is kept within 1..65535, so a range of 0 becomes 1 and the gauge is never empty.
    bar_->SetRange(std::clamp(range, 1, 65535));
}

void CUpdateProgressDialog::SetPos(int position)
{
    // The position is kept within 0 and the current range: with a range of 100, a position of 150
    // shows as 100.
    bar_->SetValue(std::clamp(position, 0, bar_->GetRange()));
}

void CUpdateProgressDialog::SetText(const std::string &text)
{
    text_->SetLabelText(wxString::FromUTF8(text));
}

void CUpdateProgressDialog::enableCancel(bool enable)
{
    cancel_->Enable(enable);
}

void CUpdateProgressDialog::onCancel()
{
    // The check stops: the main dialog tells the session, which ends it once its step has returned.
    cancel_->Disable();
    // With no callback, Cancel only disables the button.
    if (onCancel_)
        onCancel_();
}

} // namespace updater
