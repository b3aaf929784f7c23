#pragma once
// "Please Wait": the modeless dialog the frame creates once and shows while it loads or converts an older
// library. The work drives it only through IProgDlg.
//
// While it is shown every other window of the program is disabled, so that nothing starts meanwhile
// (the work pumps events to keep the windows painting), and a request to close the dialog's parent waits:
// it is refused while the work runs and made again once the dialog is hidden.

#include "model/i_prog_dlg.h"
#include "ui/logic/progress_model.h"

#include <memory>

#include <wx/dialog.h>

class wxGauge;
class wxStaticText;
class wxWindowDisabler;

class CProgressDialog : public wxDialog, public IProgDlg {
public:
    CProgressDialog();
    ~CProgressDialog() override;

    // Creates the window hidden, owned by the parent (the frame), and keeps it centred on the parent
    // whenever the parent's size or place changes.
    bool Create(wxWindow *parent);

    // IProgDlg
    void Show() override;
    void Hide() override;
    void SetRange(unsigned total) override;
    void SetPos(unsigned position) override;
    void Step() override;
    void SetText(int kind) override;

    bool Show(bool show) override;

    // Moves the dialog so that its centre is that of the window, within the screen (progressDialogOrigin);
    // nothing when there is no window.
    void CenterOver(wxWindow *window);

    const ProgressModel &model() const { return model_; }
    // True while a close request of the parent waits for the work to end.
    bool closeRequestWaiting() const { return closeWaiting_; }
    wxGauge *bar() const { return bar_; }
    wxStaticText *textControl() const { return text_; }

private:
    void onParentClose(wxCloseEvent &event);
    void onSizeChanged(wxSizeEvent &event);
    void onParentMove(wxMoveEvent &event);
    void onClose(wxCloseEvent &event);

    ProgressModel model_;
    wxGauge *bar_ = nullptr;
    wxStaticText *text_ = nullptr;
    std::unique_ptr<wxWindowDisabler> disabler_;
    bool closeWaiting_ = false;
};
