#include "updater/app/updater_app.h"

#include "updater/app/updater_dialog.h"
#include "updater/updater_strings.h"
#include "updater/updater_texts.h"

#include <wx/evtloop.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
// The generic box (the icon beside the text, buttons of their own width) needs the declarations above.
#include <wx/generic/msgdlgg.h>

#include <csignal>
#include <cstdio>
#include <memory>

namespace updater {
namespace {

// wx reports assertions and log messages in modal boxes by default; the updater writes them to stderr.
void assertToStderr(const wxString &file, int line, const wxString &func, const wxString &cond,
                    const wxString &msg)
{
    std::fprintf(stderr, "wx assertion %s:%d %s: %s %s\n", file.utf8_str().data(), line,
                 func.utf8_str().data(), cond.utf8_str().data(), msg.utf8_str().data());
}

} // namespace

CUpdaterApp::CUpdaterApp(UpdateSettings settings, Mode mode, bool automation)
    : settings_(std::move(settings)), mode_(mode), automation_(automation)
{
}

bool CUpdaterApp::OnInit()
{
    wxSetAssertHandler(assertToStderr);
    delete wxLog::SetActiveTarget(new wxLogStderr());
    SetAppDisplayName(wxString::FromUTF8(loadString(kStrAppName)));
    reporter_ = ZKWindowReporter::fromEnvironment();
    dialogPlacement_ = std::make_unique<ZKDialogPlacement>();
    return true;
}

int CUpdaterApp::OnRun()
{
    if (mode_ == Mode::AlreadyRunning)
        return reportAlreadyRunning();
    if (mode_ == Mode::PackageManaged)
        return reportPackageManaged();
    auto *dialog = new CUpdaterDlg(settings_);
    dialog_ = dialog;
    SetTopWindow(dialog);
    // SIGTERM and SIGINT act like the close box: a running installation is stopped and rolled back
    // before the program ends. wx calls the handler from the event loop, not from the signal.
    SetSignalHandler(SIGTERM, onCloseSignal);
    SetSignalHandler(SIGINT, onCloseSignal);
    // Started for a bus client: the automation object is served while the dialog lives. Its reports come
    // from the main loop; the dialog takes them between its own events.
    if (automation_) {
        AutomationServer::Callbacks callbacks;
        callbacks.heldChanged = [dialog](std::size_t held) {
            dialog->CallAfter([dialog, held] { dialog->setAutomationHeld(held); });
        };
        automationServer_ = AutomationServer::start(std::move(callbacks));
    }
    wxGUIEventLoop loop;
    int status = 1;
    dialog->start([&](int result) {
        status = result;
        loop.Exit(result);
    });
    loop.Run();
    automationServer_.reset();
    dialog_ = nullptr;
    dialog->Destroy();
    // Lets the window go before the program ends.
    ProcessPendingEvents();
    DeletePendingObjects();
    return status;
}

void CUpdaterApp::onCloseSignal(int)
{
    auto *app = dynamic_cast<CUpdaterApp *>(wxTheApp);
    if (app && app->dialog_)
        app->dialog_->requestClose(true);
}

int reportAlreadyRunning()
{
    wxGenericMessageDialog message(nullptr,
                                   wxString::FromUTF8(wrapMessageText(loadString(kStrAlreadyRunning))),
                                   wxString::FromUTF8(loadString(kStrAppName)), wxOK | wxICON_INFORMATION);
    message.ShowModal();
    return 1;
}

int reportPackageManaged()
{
    wxMessageDialog message(nullptr, wxString::FromUTF8(wrapMessageText(loadString(kStrPackageManaged))),
                            wxString::FromUTF8(loadString(kStrAppName)), wxOK | wxICON_INFORMATION);
    message.ShowModal();
    return 0;
}

} // namespace updater
