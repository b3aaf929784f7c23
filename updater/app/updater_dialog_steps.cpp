// The dialog's run: the timer that ticks the session, the buttons, and the mirroring of the session's
// state into the controls.
#include "updater/app/cust_draw_list_ctrl.h"
#include "updater/app/update_progress_dialog.h"
#include "updater/app/updater_dialog.h"
#include "updater/description_text.h"
#include "updater/updater_strings.h"
#include "updater/updater_texts.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
// The generic box (the icon beside the text, buttons of their own width) needs the declarations above.
#include <wx/generic/msgdlgg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <thread>

namespace updater {
namespace {

wxString fromUtf8(const std::string &text)
{
    return wxString::FromUTF8(text);
}

// Sets a label only when it changes, so that nothing flickers at every tick.
void setLabel(wxStaticText *control, const std::string &text)
{
    const wxString label = fromUtf8(text);
    if (control->GetLabelText() != label)
        control->SetLabelText(label);
}

void setLabel(wxButton *control, const std::string &text)
{
    const wxString label = fromUtf8(text);
    if (control->GetLabel() != label)
        control->SetLabel(label);
}

bool showIf(wxWindow *control, bool shown)
{
    if (control->IsShown() == shown)
        return false;
    control->Show(shown);
    return true;
}

} // namespace

void CUpdaterDlg::start(std::function<void(int status)> onEnd)
{
    onEnd_ = std::move(onEnd);
    timer_.Start(kTickMs);
}

void CUpdaterDlg::requestClose(bool overHolders)
{
    ignoreHolders_ = ignoreHolders_ || overHolders;
    if (endPending_ && ignoreHolders_) {
        endPending_ = false;
        ended_ = false;
        endRun(exitStatus_);
        return;
    }
    closeWhenDone_ = true;
    onCancel();
    if (!ticking_)
        mirror();
}

void CUpdaterDlg::setAutomationHeld(std::size_t held)
{
    const bool wasHeld = automationHeld_;
    automationHeld_ = held > 0;
    if (!wasHeld || automationHeld_)
        return;
    // The last holder let go: a window that was closed meanwhile now ends the program.
    if (endPending_) {
        endPending_ = false;
        ended_ = false;
        endRun(exitStatus_);
    } else if (hiddenForHolder_) {
        requestClose();
    }
}

void CUpdaterDlg::onTimer()
{
    if (ticking_ || ended_)
        return;
    try {
        ticking_ = true;
        session_.tick();
        ticking_ = false;
        mirror();
    } catch (const std::exception &error) {
        // Nothing may leave an event handler; the session catches its own errors, so this is the window's.
        ticking_ = false;
        std::fprintf(stderr, "updater: %s\n", error.what());
        endRun(1);
    }
}

void CUpdaterDlg::onInstall()
{
    if (ticking_ || ended_)
        return;
    // The session reports the install's first phase from install(), and the report pumps the window's
    // events: a tick of the timer in there must wait, as it does during a tick.
    ticking_ = true;
    bool started = false;
    try {
        started = session_.install();
    } catch (...) {
        ticking_ = false;
        throw;
    }
    ticking_ = false;
    if (started)
        mirror();
}

void CUpdaterDlg::onCancel()
{
    if (ended_)
        return;
    if (session_.state() != UpdaterState::Finished)
        stopRequested_ = true;
    const bool closeNow = session_.cancel();
    // Inside a tick the session finishes the step first; the next tick's mirror closes the window.
    if (ticking_)
        return;
    if (closeNow)
        endRun(updater::exitStatus(session_.outcome()));
    else
        mirror();
}

void CUpdaterDlg::onRowSelected(wxListEvent &event)
{
    // Only while the updates are offered: at the end the box holds the reason of a failure.
    if (session_.state() != UpdaterState::AwaitUser)
        return;
    const long row = event.GetIndex();
    if (row >= 0 && std::size_t(row) < rows_.size())
        description_->ChangeValue(fromUtf8(rows_[std::size_t(row)].description));
}

void CUpdaterDlg::onRowDeselected()
{
    if (session_.state() == UpdaterState::AwaitUser && list_->GetSelectedItemCount() == 0)
        description_->ChangeValue(wxString());
}

void CUpdaterDlg::mirror()
{
    if (ended_)
        return;
    const SessionFigures figures = SessionFigures::of(session_, stopRequested_);
    if (closesAfterCheck(figures)) {
        timer_.Stop();
        progressWindow_->Hide();
        if (const auto box = checkEndMessage(figures)) {
            wxGenericMessageDialog message(this, fromUtf8(wrapMessageText(box->text)),
                                           fromUtf8(loadString(kStrAppName)),
                                           wxOK | (box->error ? wxICON_ERROR : wxICON_INFORMATION));
            message.ShowModal();
        }
        endRun(updater::exitStatus(figures.outcome));
        return;
    }
    if (!listFilled_ && figures.state >= UpdaterState::AwaitUser) {
        fillList();
        listFilled_ = true;
    }
    if (!iconsShown_ && figures.installStarted && figures.state == UpdaterState::Finished) {
        updateListIcons();
        iconsShown_ = true;
    }
    apply(dialogView(figures));
    if (closeWhenDone_ && figures.state == UpdaterState::Finished)
        endRun(updater::exitStatus(figures.outcome));
}

void CUpdaterDlg::apply(const UpdaterDialogView &view)
{
    if (view.progressWindowShown && !hiddenForHolder_) {
        progressWindow_->SetText(view.progressWindowText);
        progressWindow_->SetPos(int(view.checkPercent));
        progressWindow_->enableCancel(view.progressWindowCancelEnabled);
        if (!progressWindow_->IsShown()) {
            progressWindow_->CentreOnParent();
            progressWindow_->Show();
        }
    } else if (progressWindow_->IsShown()) {
        progressWindow_->Hide();
    }

    bool relayout = false;
    if (view.title != shownTitle_) {
        shownTitle_ = view.title;
        setLabel(title_, view.title);
    }
    if (view.detail != shownDetail_) {
        shownDetail_ = view.detail;
        detail_->SetLabelText(fromUtf8(view.detail));
        detail_->Wrap(std::max(200, list_->GetSize().x - 60));
        relayout = true;
    }
    setLabel(install_, view.installText);
    install_->Enable(view.installEnabled);
    relayout |= showIf(install_, view.installShown);
    setLabel(cancel_, view.cancelText);
    cancel_->Enable(view.cancelEnabled);
    if (view.cancelIsDefault && GetDefaultItem() != cancel_)
        cancel_->SetDefault();
    if (view.reason != shownReason_) {
        shownReason_ = view.reason;
        description_->ChangeValue(fromUtf8(view.reason));
    }
    description_->Enable(view.descriptionShown);
    // The installation starts: the description goes and the progress comes in its place.
    const bool collapse = description_->IsShown() && !view.descriptionShown && view.progressShown;
    relayout |= showIf(description_, view.descriptionShown);
    relayout |= showIf(progress_, view.progressShown);
    relayout |= showIf(phase_, view.progressShown);
    if (view.progressShown) {
        progress_->SetValue(int(std::min(view.percent, 100u)));
        setLabel(phase_, view.phase);
    }
    if (relayout) {
        // The window shrinks or grows to what it shows, so that no empty area stays where the description
        // or the progress was; by the description's height in steps when the installation starts.
        finishCollapse();
        if (collapse && IsShown()) {
            startCollapse();
        } else {
            Layout();
            GetSizer()->SetSizeHints(this);
        }
    }
    if (view.dialogShown && !IsShown() && !hiddenForHolder_) {
        Show();
        Raise();
    }
    if (view.finished)
        timer_.Stop();
}

void CUpdaterDlg::endRun(int status)
{
    if (ended_)
        return;
    ended_ = true;
    exitStatus_ = status;
    timer_.Stop();
    finishCollapse();
    progressWindow_->Hide();
    Hide();
    if (automationHeld_ && !ignoreHolders_) {
        // Hidden, not closed: the program ends when the last holder of the automation object lets go.
        endPending_ = true;
        return;
    }
    if (onEnd_)
        onEnd_(status);
}

void CUpdaterDlg::startCollapse()
{
    const int before = GetSize().y;
    const wxSize fitted = GetSizer()->ComputeFittingWindowSize(this);
    const int difference = before - fitted.y;
    if (difference <= 0) {
        Layout();
        GetSizer()->SetSizeHints(this);
        return;
    }
    // The controls below keep their places at first: the spacer stands where the description was, and
    // each step takes from it as much as from the window's height.
    collapseSpacer_->AssignSpacer(0, difference);
    Layout();
    collapse_.start(-difference);
    collapseTimer_.Start(SteppedResize::kStepMs);
}

void CUpdaterDlg::collapseStep(int step)
{
    if (step != 0) {
        const wxSize spacer = collapseSpacer_->GetMinSize();
        collapseSpacer_->AssignSpacer(0, std::max(0, spacer.y + step));
        // A window the user cannot resize keeps the size of its hints (GTK): they move with each step.
        const wxSize client(GetClientSize().x, GetClientSize().y + step);
        SetMinClientSize(client);
        SetClientSize(client);
        Layout();
    }
    if (!collapse_.running()) {
        collapseTimer_.Stop();
        collapseSpacer_->AssignSpacer(0, 0);
        Layout();
        GetSizer()->SetSizeHints(this);
    }
}

void CUpdaterDlg::finishCollapse()
{
    if (!collapse_.running())
        return;
    collapseStep(collapse_.finish());
}

void CUpdaterDlg::pump()
{
    // YieldFor, unlike Yield, also works when the tick itself runs inside a yield (a test's pumping).
    if (wxEventLoopBase *loop = wxEventLoopBase::GetActive())
        loop->YieldFor(wxEVT_CATEGORY_ALL);
    else if (wxTheApp)
        wxTheApp->Yield(true);
}

void CUpdaterDlg::checkProgress(unsigned percent)
{
    progressWindow_->SetPos(int(percent));
    pump();
}

void CUpdaterDlg::installProgress(PhaseKind phase, unsigned percent)
{
    progress_->SetValue(int(std::min(percent, 100u)));
    setLabel(phase_, phaseText(phase, percent));
    pump();
}

bool CUpdaterDlg::retryLockedFile(const std::string &package, const std::filesystem::path &target)
{
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    wxGenericMessageDialog question(
        this, fromUtf8(wrapMessageText(descriptionText(folderNotWritableQuestion(package, folder)))),
        fromUtf8(loadString(kStrAppName)), wxOK | wxCANCEL | wxICON_WARNING);
    question.SetOKCancelLabels(_("&Retry"), wxID_CANCEL);
    return question.ShowModal() == wxID_OK;
}

void CUpdaterDlg::runTransfer(const std::function<void()> &transfer)
{
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            transfer();
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    });
    while (!done) {
        pump();
        wxMilliSleep(10);
    }
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace updater
