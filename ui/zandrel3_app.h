#pragma once
// The application object of zandrel3: brings the process up in a fixed order (crash reports, log, data
// folder, preferences, image cache, main window), keeps the main loop inside a catch-all, closes the
// program like its close box on SIGTERM and SIGINT, and takes the process-wide services down in a fixed
// order at the end (ui/logic/app_shutdown.h).
#include "foundation/zk/common/zk_dialog_placement.h"
#include "foundation/zk/common/zk_window_reporter.h"
#include "platform/single_instance.h"
#include "ui/logic/instance_handover.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/weakref.h>

class CMainFrame;

class CZandrel3App : public wxApp {
public:
    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;
    bool OnExceptionInMainLoop() override;

    // Closes the program as its close box does (SIGTERM, SIGINT): the main window tells its modal
    // dialogs and running work to stop and closes once they have.
    void requestClose();

    CMainFrame *mainFrame() const { return frame_.get(); }

    // The arguments the toolkit could not read (shown escaped); the user is told of them at start-up.
    void setUnreadableArguments(std::vector<std::string> arguments)
    {
        unreadableArguments_ = std::move(arguments);
    }

private:
    bool initInstance();
    // The waiting crash reports: ask whether to save them.
    void askAboutCrashReports();
    // Classifies the argument and claims the single instance. True when start-up goes on (the first
    // instance, or one that runs alone because the lock or socket cannot be had); false when this start
    // ends at once with endCode_ (handed over: 0; an instance that does not answer: 1).
    bool checkSingleInstance(const std::string &argument);
    // Takes later starts' hand-overs from now on; each reaches receiveHandover on this thread.
    void startInstanceServer();
    // A later start's argument: the window comes forward with it, or once it is shown.
    void receiveHandover(const zandrel::platform::Handover &handover);
    void installSignalHandlers();
    // Asks for the key of the stored passwords off the window's thread; a keyring that stays silent is
    // told once (tellKeyringSilent, on the window's thread).
    void startKeyLookup();
    void tellKeyringSilent();
    // Runs the shutdown steps once (OnExit, or a start-up that ended early).
    void finishRun();
    // Logs and shows an exception that ended start-up or the main loop.
    void reportFatal(const char *text, bool unknown);

    // Null once the window is gone (a signal may still arrive during shutdown).
    wxWeakRef<CMainFrame> frame_;
    bool finished_ = false;
    bool failed_ = false;
    // Set when this start ends without a window (see checkSingleInstance).
    std::optional<int> endCode_;
    std::unique_ptr<zandrel::platform::InstanceServer> instanceServer_;
    CommandLineRequest ownRequest_;
    // What the instance claim found to log (error or not, the line), kept until the log is open.
    std::vector<std::pair<bool, std::string>> claimLines_;
    // Hand-overs received before the window was shown; posted to it once it is.
    std::vector<OpenRequest> pendingRequests_;
    bool shown_ = false;
    std::vector<std::string> unreadableArguments_;
    // Tests that drive the program through the X server read its windows here (ZANDREL_WINDOW_REPORT).
    std::unique_ptr<ZKWindowReporter> reporter_;
    std::unique_ptr<ZKDialogPlacement> dialogPlacement_;
};

wxDECLARE_APP(CZandrel3App);
