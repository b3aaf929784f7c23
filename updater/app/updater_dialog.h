#pragma once
// The updater's one window. It drives an UpdateSession from a 200 ms timer and mirrors what the session
// says (updater_dialog_model.h): first only the small progress window while the catalogues are checked,
// then the list of updates with their descriptions and the Install and Quit buttons, then the progress of
// the installation with a Stop button, and finally the result with a Close button.
//
// It never freezes: transfers of the check run on a worker thread while the window handles its events,
// and every progress report handles pending events. Decisions that end the window are taken only
// between ticks, never while the session is inside one.
#include "foundation/stepped_resize.h"
#include "updater/update_session.h"
#include "updater/updater_dialog_model.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <vector>

class wxButton;
class wxGauge;
class wxListEvent;
class wxSizerItem;
class wxStaticText;
class wxTextCtrl;

namespace updater {

class CCustDrawListCtrl;
class CUpdateProgressDialog;

class CUpdaterDlg : public wxDialog, public MUpdateObserver {
public:
    // The controls, by the ids of the original dialog.
    enum ControlId {
        IdTitle = 1000,
        IdList = 1001,
        IdProgress = 1004,
        IdIcon = 1006,
        IdDescription = 1007,
        IdPhase = 1010,
        IdDetail = 1011,
        IdAbout = 16,
        // The "?" button: it and F1 open the updater's page of the help document.
        IdHelp = wxID_HELP,
    };
    static constexpr int kTickMs = 200;
    enum TimerId { IdTickTimer = 1, IdCollapseTimer = 2 };

    explicit CUpdaterDlg(UpdateSettings settings);
    ~CUpdaterDlg() override;

    // Starts the run; onEnd gets the program's exit status once the window is done.
    void start(std::function<void(int status)> onEnd);
    // Ends the program as soon as it safely can (SIGTERM, SIGINT): like the close box, and then, once a
    // stopped installation has been rolled back and cleaned up, without waiting for Close. overHolders:
    // also while a bus client holds the automation object (a signal ends the program regardless).
    void requestClose(bool overHolders = false);
    // How many automation objects bus clients hold (automation_server.h). While any is held, closing
    // only hides the window; when the last one goes, a window closed meanwhile ends the program.
    void setAutomationHeld(std::size_t held);
    bool automationHeld() const { return automationHeld_; }
    bool ended() const { return ended_; }
    int exitStatus() const { return exitStatus_; }
    const UpdateSession &session() const { return session_; }

    // For the tests: the controls as the user sees them.
    CCustDrawListCtrl *list() const { return list_; }
    wxButton *installButton() const { return install_; }
    wxButton *cancelButton() const { return cancel_; }
    wxStaticText *titleLine() const { return title_; }
    wxStaticText *detailLine() const { return detail_; }
    wxStaticText *phaseLine() const { return phase_; }
    wxGauge *progressBar() const { return progress_; }
    // Whether the window is still shrinking step by step after Install (its buttons move meanwhile).
    bool collapsing() const { return collapseTimer_.IsRunning(); }
    wxTextCtrl *description() const { return description_; }
    CUpdateProgressDialog *progressWindow() const { return progressWindow_; }

private:
    // Layout (updater_dialog.cpp).
    void createControls();
    void setupList();
    void fillList();
    void updateListIcons();
    void showAbout();
    void onContextMenu();

    // Steps (updater_dialog_steps.cpp).
    void onTimer();
    void onInstall();
    void onCancel();
    void onRowSelected(wxListEvent &event);
    void onRowDeselected();
    void mirror();
    void apply(const UpdaterDialogView &view);
    void endRun(int status);
    void pump();
    // The window gives up the description's place in steps when the installation starts.
    void startCollapse();
    void collapseStep(int step);
    void finishCollapse();

    // MUpdateObserver: calls from inside a tick.
    void checkProgress(unsigned percent) override;
    void installProgress(PhaseKind phase, unsigned percent) override;
    bool retryLockedFile(const std::string &package, const std::filesystem::path &target) override;
    void runTransfer(const std::function<void()> &transfer) override;

    UpdateSession session_;
    wxTimer timer_;
    wxTimer collapseTimer_;
    SteppedResize collapse_;
    std::function<void(int)> onEnd_;
    bool ticking_ = false;
    bool stopRequested_ = false;
    bool listFilled_ = false;
    bool iconsShown_ = false;
    bool ended_ = false;
    bool closeWhenDone_ = false;
    bool automationHeld_ = false;
    bool ignoreHolders_ = false;
    // Closed while a client held the automation object: the window is hidden and stays so.
    bool hiddenForHolder_ = false;
    // The run ended while held: the program ends with this status once the last holder lets go.
    bool endPending_ = false;
    int exitStatus_ = 0;
    std::vector<UpdateRow> rows_;
    std::string shownTitle_;
    std::string shownDetail_;
    std::string shownReason_;

    wxStaticText *title_ = nullptr;
    wxStaticText *detail_ = nullptr;
    CCustDrawListCtrl *list_ = nullptr;
    wxTextCtrl *description_ = nullptr;
    // Holds the place of the hidden description while the window shrinks by it.
    wxSizerItem *collapseSpacer_ = nullptr;
    wxStaticText *phase_ = nullptr;
    wxGauge *progress_ = nullptr;
    wxButton *install_ = nullptr;
    wxButton *cancel_ = nullptr;
    CUpdateProgressDialog *progressWindow_ = nullptr;
};

} // namespace updater
