#pragma once
// A time of day typed in place ("HH:MM:SS") with -/+ buttons beside it: the field's text follows the
// rules of ui/logic/time_field_text.h, so a typed time is taken as typed and a click puts the caret in
// the part clicked, which the buttons and the arrow keys then step. It takes the place of the toolkit's
// time picker, whose generic form on this system mixed up typed digits and clicked parts.
#include "ui/logic/schedule_form.h"

#include <wx/panel.h>

#include <functional>
#include <string>

class wxSpinButton;
class wxSpinEvent;
class wxTextCtrl;

class CTimeField : public wxPanel {
public:
    // The text field has the id; the panel and the buttons have their own.
    CTimeField(wxWindow *parent, wxWindowID id);

    void SetTime(int hour, int minute, int second);
    void GetTime(int *hour, int *minute, int *second) const;
    wxTextCtrl *text() const { return text_; }

    bool Enable(bool enable = true) override;
    // Told what to show next to the field when a key was refused ("Hours go from 00 to 23."), and an
    // empty text when the next key was taken.
    void setRefusalHandler(std::function<void(const std::string &message)> handler)
    {
        onRefusal_ = std::move(handler);
    }

private:
    long caretOf() const;
    void show(const std::string &text, long caret);
    void onChar(wxKeyEvent &event);
    void onKeyDown(wxKeyEvent &event);
    void onSpin(wxSpinEvent &event, int delta);

    wxTextCtrl *text_ = nullptr;
    wxSpinButton *spin_ = nullptr;
    // Where the caret was when the field last had the focus: the buttons step that part.
    long caret_ = 0;
    std::function<void(const std::string &)> onRefusal_;
    bool refusalShown_ = false;
};
