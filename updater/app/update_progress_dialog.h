#pragma once
#include <wx/dialog.h>

#include <functional>

class wxGauge;
class wxStaticText;
class wxButton;

namespace updater {

// The small window shown while the updater checks for updates: a line of text, a progress bar and a
// Cancel button that stops the check.
class CUpdateProgressDialog : public wxDialog {
public:
    // cancelled runs when the user presses Cancel or closes the window.
    CUpdateProgressDialog(wxWindow *parent, std::function<void()> cancelled);

    void SetRange(int range);
    void SetPos(int position);
    void SetText(const std::string &text);
    void enableCancel(bool enable);

    wxGauge *bar() const { return bar_; }
    wxStaticText *text() const { return text_; }
    wxButton *cancelButton() const { return cancel_; }

private:
    void onCancel();

    std::function<void()> onCancel_;
    wxStaticText *text_ = nullptr;
    wxGauge *bar_ = nullptr;
    wxButton *cancel_ = nullptr;
};

} // namespace updater
