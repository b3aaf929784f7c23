#pragma once
// The application object of zandrel3: brings the process up in a fixed order (crash reports, log, data
// folder, preferences, image cache, main window), keeps the main loop inside a catch-all, closes the
// program like its close box on SIGTERM and SIGINT, and takes the process-wide services down in a fixed
// order at the end (ui/logic/app_shutdown.h).
#include <string>

#include <wx/app.h>
#include <wx/weakref.h>

class CMainFrame;

class CZandrel3App : public wxApp {
public:
    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;
    bool OnExceptionInMainLoop() override;

    // Closes the program as its close box does (SIGTERM, SIGINT): open modal dialogs are answered with
    // Cancel, then the main window closes.
    void requestClose();

    CMainFrame *mainFrame() const { return frame_.get(); }

private:
    bool initInstance();
    // The waiting crash reports: ask whether to save them.
    void askAboutCrashReports();
    // The hand-over to a running instance (a later part of the program): true when this is the first.
    bool checkSingleInstance(const std::string &argument);
    void installSignalHandlers();
    // Runs the shutdown steps once (OnExit, or a start-up that ended early).
    void finishRun();
    // Logs and shows an exception that ended start-up or the main loop.
    void reportFatal(const char *text, bool unknown);

    // Null once the window is gone (a signal may still arrive during shutdown).
    wxWeakRef<CMainFrame> frame_;
    bool finished_ = false;
    bool failed_ = false;
};

wxDECLARE_APP(CZandrel3App);
