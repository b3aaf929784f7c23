#pragma once
#include "foundation/zk/common/zk_dialog_placement.h"
#include "foundation/zk/common/zk_window_reporter.h"
#include "updater/automation_server.h"
#include "updater/update_session.h"

#include <memory>

#include <wx/app.h>

namespace updater {
class CUpdaterDlg;
}

namespace updater {

// The update program: runs its one dialog and ends with the status the dialog gives, or, when another
// updater already works on this installation or the package manager owns it, says so and ends.
class CUpdaterApp : public wxApp {
public:
    enum class Mode { Update, AlreadyRunning, PackageManaged };
    // automation: started for a bus client; the dialog then also serves the automation object.
    CUpdaterApp(UpdateSettings settings, Mode mode, bool automation = false);

    bool OnInit() override;
    int OnRun() override;

private:
    static void onCloseSignal(int signal);

    UpdateSettings settings_;
    Mode mode_;
    bool automation_;
    CUpdaterDlg *dialog_ = nullptr;
    // Tests that drive the program through the X server read its windows here (ZANDREL_WINDOW_REPORT).
    std::unique_ptr<ZKWindowReporter> reporter_;
    std::unique_ptr<ZKDialogPlacement> dialogPlacement_;
    std::unique_ptr<AutomationServer> automationServer_;
};

// Shows that an update is already running (a message box); returns the exit status.
int reportAlreadyRunning();
// Shows that updates come from the package manager (a message box); returns the exit status.
int reportPackageManaged();

} // namespace updater
