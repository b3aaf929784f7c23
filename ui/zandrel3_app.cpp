#include "ui/zandrel3_app.h"

#include "engine/image_cache.h"
#include "engine/prefs.h"
#include "foundation/crash_reports.h"
#include "foundation/data_folder.h"
#include "foundation/hw_profile.h"
#include "foundation/log_file.h"
#include "foundation/se_exception.h"
#include "foundation/stack_dump.h"
#include "foundation/winerror.h"
#include "foundation/xml_parser.h"
#include "foundation/zk/wx_message_pump.h"
#include "ui/channel_banner.h"
#include "ui/frame_dialogs.h"
#include "ui/logic/app_shutdown.h"
#include "ui/main_frame.h"
#include "ui/res/string_table.h"
#include "ui/wx_log_to_file.h"

#include <libxml/parser.h>

#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/icon.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <fmt/printf.h>

#include <csignal>
#include <cstdio>
#include <new>
#include <unistd.h>

namespace {

// The support contact inside the fatal error text (string 136).
constexpr const char *kSupportContact = "the address on the home page";

LogFile *theLog()
{
    return LogFile::instance();
}

class ProcessShutdown : public AppShutdownSteps {
public:
    void dumpProfiler() override
    {
        theProfiler().Dump(0);
        theProfiler().Clear();
    }
    bool savePreferences() override { return Prefs::instance().save(); }
    void cleanUpXmlParser() override { xmlCleanupParser(); }
    void endSingleInstance() override {}
    void log(const std::string &line) override
    {
        if (LogFile *log = theLog())
            log->log("%s", line);
    }
    void closeLog() override { LogFile::destroyInstance(); }
};

void onTerminateSignal(int)
{
    if (wxTheApp != nullptr)
        wxGetApp().requestClose();
}

} // namespace

bool CZandrel3App::OnInit()
{
    // wx's own messages and assertions never open a box: they go to the diagnostic log.
    zandrel::routeWxLogToDiagnosticLog();
    bool started = false;
    try {
        started = initInstance();
    } catch (const zandrel::winerror &error) {
        if (theLog() != nullptr)
            theLog()->logError("Windows error, code 0x%08X, message: %s", static_cast<unsigned>(error.code()),
                               error.what());
        reportFatal(error.what(), false);
    } catch (const std::bad_alloc &) {
        if (theLog() != nullptr)
            theLog()->logError("Exception, message: %s", "out of memory");
        reportFatal(loadString(kStrOutOfMemory).c_str(), false);
    } catch (const std::runtime_error &error) {
        if (theLog() != nullptr)
            theLog()->logError("Runtime error, message: %s", error.what());
        reportFatal(error.what(), false);
    } catch (const zandrel::SE_Exception &error) {
        if (theLog() != nullptr)
            theLog()->logError("Exception %d at 0x%08X (code %lu)", static_cast<int>(error.number()),
                               static_cast<unsigned>(error.address()),
                               static_cast<unsigned long>(error.code()));
        reportFatal(nullptr, true);
    } catch (const std::exception &error) {
        if (theLog() != nullptr)
            theLog()->logError("Exception, message: %s", error.what());
        reportFatal(error.what(), false);
    } catch (...) {
        reportFatal(nullptr, true);
    }
    if (!started) {
        failed_ = true;
        if (frame_)
            frame_->Destroy();
        finishRun();
    }
    return started;
}

bool CZandrel3App::initInstance()
{
    LogFile *log = theLog();
    log->open();
    log->log("Zandrel starting");
    zandrel::installSeTranslatorWithStackWalk();
    log->log("Main thread ID is 0x%08X", static_cast<unsigned>(gettid()));

    // The data folder: without it nothing can be kept, and there is no fallback.
    std::filesystem::path dataFolder;
    try {
        dataFolder = zandrel::initDataFolder();
    } catch (const zandrel::DataFolderError &error) {
        log->logError("%s", error.what());
        std::fprintf(stderr, "zandrel3: %s\n", error.what());
        showProgramMessage(nullptr, error.what(), loadString(kStrAppTitle), wxOK | wxICON_ERROR);
        return false;
    }
    zandrel::installWxMessagePump();
    askAboutCrashReports();

    std::signal(SIGPIPE, SIG_IGN);
    installSignalHandlers();
    channelBannerHeightMessage();
    initXmlParser();

    const std::string argument = argc > 1 ? std::string(argv[1].utf8_string()) : std::string();
    log->log("Command line argument: %s", argument);
    if (!checkSingleInstance(argument))
        return false;

    const std::filesystem::path profile = zandrel::makeDataFilePath(Prefs::fileName);
    log->log("Profile: %s", profile.string());
    log->log("Reading preferences...");
    Prefs::instance().loadFrom(profile);

    const std::filesystem::path imageCache = zandrel::makeDataFilePath("imagecache");
    log->log("Image cache: %s", imageCache.string());
    ImageCache::instance().setFolder(imageCache);
    log->log("Loading image cache...");
    ImageCache::instance().load();

    CMainFrame::Options options;
    options.onLoadFailed = [this] { failed_ = true; };
    frame_ = new CMainFrame(std::move(options));
    SetTopWindow(frame_);
    log->log("Loading main frame...");
    if (!frame_->Create()) {
        log->log("Unable to load main frame");
        return false;
    }
    log->log("Displaying and updating the main window");
    frame_->Show();
    frame_->Update();
    if (!argument.empty()) {
        log->log("Opening '%s'", argument);
        frame_->PostOpenUrl(argument);
    }
    log->log("InitInstance() exiting");
    return true;
}

void CZandrel3App::askAboutCrashReports()
{
    zandrel::CrashReports reports;
    if (!reports.hasWaiting())
        return;
    if (showProgramMessage(nullptr, zandrel::kCrashQuestion, zandrel::kCrashCaption,
                           wxYES_NO | wxICON_QUESTION) != wxID_YES) {
        reports.discard();
        return;
    }
    wxFileDialog chooser(nullptr, "Save diagnostic file", wxString(), "zandrel-crash.txt", "*.txt",
                         wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (chooser.ShowModal() != wxID_OK)
        return;
    const zandrel::CrashSaveResult result =
        reports.save(std::filesystem::path(chooser.GetPath().utf8_string()));
    showProgramMessage(nullptr, result.message, zandrel::kCrashCaption,
                       wxOK | (result.saved ? wxICON_INFORMATION : wxICON_ERROR));
}

bool CZandrel3App::checkSingleInstance(const std::string &)
{
    // The hand-over of a second start to the running instance comes with the single-instance support.
    return true;
}

void CZandrel3App::installSignalHandlers()
{
    SetSignalHandler(SIGTERM, onTerminateSignal);
    SetSignalHandler(SIGINT, onTerminateSignal);
}

void CZandrel3App::requestClose()
{
    if (theLog() != nullptr)
        theLog()->log("Termination requested: closing");
    for (wxWindow *window : wxTopLevelWindows) {
        auto *dialog = dynamic_cast<wxDialog *>(window);
        if (dialog != nullptr && dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
    }
    if (frame_)
        frame_->Close();
    // A close from a signal handler leaves the loop asleep: wake it so the destroyed window goes.
    wxWakeUpIdle();
}

int CZandrel3App::OnRun()
{
    int result = -1;
    try {
        result = wxApp::OnRun();
    } catch (const zandrel::winerror &error) {
        if (theLog() != nullptr)
            theLog()->logError("Windows error, code 0x%08X, message: %s", static_cast<unsigned>(error.code()),
                               error.what());
        reportFatal(error.what(), false);
        return -1;
    } catch (const std::runtime_error &error) {
        if (theLog() != nullptr)
            theLog()->logError("Runtime error, message: %s", error.what());
        reportFatal(error.what(), false);
        return -1;
    } catch (const zandrel::SE_Exception &error) {
        if (theLog() != nullptr)
            theLog()->logError("Exception %d at 0x%08X (code %lu)", static_cast<int>(error.number()),
                               static_cast<unsigned>(error.address()),
                               static_cast<unsigned long>(error.code()));
        reportFatal(nullptr, true);
        return -1;
    } catch (const std::exception &error) {
        if (theLog() != nullptr)
            theLog()->logError("Exception, message: %s", error.what());
        reportFatal(error.what(), false);
        return -1;
    } catch (...) {
        reportFatal(nullptr, true);
        return -1;
    }
    return failed_ ? 1 : result;
}

bool CZandrel3App::OnExceptionInMainLoop()
{
    // Handlers catch what they call; anything that still gets here ends the loop through OnRun's
    // handlers.
    throw;
}

int CZandrel3App::OnExit()
{
    finishRun();
    return wxApp::OnExit();
}

void CZandrel3App::finishRun()
{
    if (finished_)
        return;
    finished_ = true;
    ProcessShutdown steps;
    runShutdown(steps);
}

void CZandrel3App::reportFatal(const char *text, bool unknown)
{
    const std::string message = unknown || text == nullptr
                                    ? fmt::sprintf(loadString(kStrFatalError), kSupportContact)
                                    : std::string(text);
    std::fprintf(stderr, "zandrel3: %s\n", message.c_str());
    showProgramMessage(nullptr, message, loadString(kStrAppTitle), wxOK | wxICON_ERROR);
}
