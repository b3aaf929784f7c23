#pragma once
// Answers the next modal dialog a display test opens: a timer, which also fires inside the dialog's own
// event loop, waits for a modal dialog to appear and hands it to the test's answer (which clicks its
// buttons). A dialog the answer leaves open is cancelled after a time limit, and the test fails, so that
// no run ever hangs on a modal dialog.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>

namespace zandrel::test {

inline wxDialog *findModalDialog()
{
    for (wxWindow *window : wxTopLevelWindows) {
        auto *dialog = dynamic_cast<wxDialog *>(window);
        if (dialog != nullptr && dialog->IsModal() && dialog->IsShown())
            return dialog;
    }
    return nullptr;
}

class ModalAnswer : public wxTimer {
public:
    using Answer = std::function<void(wxDialog &)>;

    explicit ModalAnswer(Answer answer, std::chrono::milliseconds limit = std::chrono::seconds(10))
        : answer_(std::move(answer)), end_(std::chrono::steady_clock::now() + limit)
    {
        Start(20);
    }
    ~ModalAnswer() override { Stop(); }

    bool answered() const { return answered_; }

    void Notify() override
    {
        wxDialog *dialog = findModalDialog();
        if (dialog != nullptr && !answered_) {
            answered_ = true;
            // Out of the timer's callback, as a user's click would come.
            dialog->CallAfter([this, dialog] { answer_(*dialog); });
            return;
        }
        if (dialog != nullptr && std::chrono::steady_clock::now() > end_) {
            ADD_FAILURE() << "a modal dialog was left open";
            dialog->EndModal(wxID_CANCEL);
            Stop();
        }
        if (dialog == nullptr && answered_)
            Stop();
    }

private:
    Answer answer_;
    std::chrono::steady_clock::time_point end_;
    bool answered_ = false;
};

// A click on a button, check box or radio button, as the toolkit reports it to the dialog.
inline void click(wxWindow *control)
{
    ASSERT_NE(control, nullptr);
    wxEventType type = wxEVT_BUTTON;
    if (auto *box = dynamic_cast<wxCheckBox *>(control)) {
        box->SetValue(!box->GetValue());
        type = wxEVT_CHECKBOX;
    } else if (auto *radio = dynamic_cast<wxRadioButton *>(control)) {
        radio->SetValue(true);
        type = wxEVT_RADIOBUTTON;
    }
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    if (type == wxEVT_CHECKBOX)
        event.SetInt(static_cast<wxCheckBox *>(control)->GetValue() ? 1 : 0);
    else if (type == wxEVT_RADIOBUTTON)
        event.SetInt(1);
    control->GetEventHandler()->ProcessEvent(event);
}

inline void clickId(wxWindow &dialog, int id)
{
    click(dialog.FindWindow(id));
}

} // namespace zandrel::test
