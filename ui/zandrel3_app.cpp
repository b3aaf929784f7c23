#include "ui/zandrel3_app.h"

#include "foundation/translation.h"
#include "foundation/zk/theme_palette.h"
#include "model/db/zdb.h"

#include "engine/downloader.h"
#include "engine/image_cache.h"
#include "engine/prefs.h"
#include "foundation/crash_reports.h"
#include "foundation/data_folder.h"
#include "foundation/log_file.h"
#include "foundation/se_exception.h"
#include "foundation/stack_dump.h"
#include "foundation/url_protocol_registration.h"
#include "foundation/winerror.h"
#include "foundation/xml_parser.h"
#include "foundation/zk/wx_message_pump.h"
#include "platform/secret_store.h"
#include "platform/xdg_paths.h"
#include "ui/channel_banner.h"
#include "ui/display_session.h"
#include "ui/frame_dialogs.h"
#include "ui/logic/app_shutdown.h"
#include "ui/logic/command_line_argument.h"
#include "ui/main_frame.h"
#include "ui/res/string_table.h"
#include "ui/wx_log_to_file.h"

#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/icon.h>
#include <wx/msgdlg.h>
#include <wx/uilocale.h>
#include <wx/utils.h>

#include <fmt/printf.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <langinfo.h>
#include <new>
#include <unistd.h>

namespace {

// The name of the instance's lock and socket in the runtime folder.
constexpr const char *kInstanceName = "zandrel3";

// What a hand-over asks for, for the log (never the text itself: an address may carry a password).
const char *describeRequest(const CommandLineRequest &request)
{
    switch (request.kind) {
    case CommandLineRequest::Kind::None:
        return "nothing to open";
    case CommandLineRequest::Kind::Address:
        return "an address";
    case CommandLineRequest::Kind::File:
        return "a file";
    case CommandLineRequest::Kind::Refused:
        return "refused";
    }
    return "";
}

// The support contact inside the fatal error text (string 136).
constexpr const char *kSupportContact = N_("the address on the home page");

LogFile *theLog()
{
    return LogFile::instance();
}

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
    zandrel::routeToolkitMessagesToDiagnosticLog();
    reporter_ = ZKWindowReporter::fromEnvironment();
    // The toolkit's own controls (the Schedule's date field) write and read dates in the user's form, as
    // the program's texts do; numbers keep the C form that main() chose.
    wxUILocale::UseDefault();
    std::setlocale(LC_NUMERIC, "C");
    useApplicationIdOnWayland();
    dialogPlacement_ = std::make_unique<ZKDialogPlacement>();
    // Selected rows of the toolkit's trees read under every theme, as the program's own lists do.
    useReadableSelections();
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
    zandrel::installSeTranslatorWithStackWalk();
    // SQLite takes its process-wide settings only before its first use, which WebKit may make first.
    Zdb::configure_library();

    for (const std::string &unreadable : unreadableArguments_) {
        const char *charset = nl_langinfo(CODESET);
        log->logError("Command line argument not readable in %s: %s", charset, unreadable);
        showProgramMessage(nullptr, fmt::sprintf(loadString(kStrArgumentUnreadable), unreadable, charset),
                           loadString(kStrAppTitle), wxOK | wxICON_WARNING);
    }

    // A later start hands its argument to the running instance and ends here: it makes no data folder,
    // reads or writes no preferences, opens no database and asks nothing. It does not open the log
    // either, which is the running instance's: what the claim has to say waits until this start is
    // known to run on.
    const std::string argument = argc > 1 ? std::string(argv[1].utf8_string()) : std::string();
    std::optional<std::string> automationSwitch;
    for (int i = 1; i < argc && !automationSwitch; ++i) {
        if (isAutomationSwitch(argv[i].utf8_string()))
            automationSwitch = argv[i].utf8_string();
    }
    if (!automationSwitch && !checkSingleInstance(argument))
        return true; // OnRun ends the program at once with endCode_
    log->open();
    log->log("Zandrel starting");
    log->log("Main thread ID is 0x%08X", static_cast<unsigned>(gettid()));
    log->log("Command line argument: %s", argument);
    for (const auto &[error, line] : claimLines_) {
        if (error)
            log->logError("%s", line);
        else
            log->log("%s", line);
    }
    claimLines_.clear();
    // Started as an automation server: there is none on this system, so there is nothing to do.
    if (automationSwitch) {
        log->log("Automation switch %s: no automation server to start", *automationSwitch);
        endCode_ = 0;
        return true; // OnRun ends the program at once with endCode_
    }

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
    startKeyLookup();
    channelBannerHeightMessage();
    initXmlParser();

    const std::filesystem::path profile = zandrel::makeDataFilePath(Prefs::fileName);
    log->log("Profile: %s", profile.string());
    log->log("Reading preferences...");
    Prefs::instance().loadFrom(profile);

    // Without libcurl no channel could ever be fetched: said once, here, instead of every refresh failing.
    log->log("Initialising network...");
    if (!zandrel::initialiseNetwork()) {
        log->logError("Network initialisation failed");
        std::fprintf(stderr, "zandrel3: %s\n", loadString(kStrSocketsFailed).c_str());
        showProgramMessage(nullptr, loadString(kStrSocketsFailed), loadString(kStrAppTitle),
                           wxOK | wxICON_ERROR);
        return false;
    }

    const std::filesystem::path imageCache = zandrel::makeDataFilePath("imagecache");
    log->log("Image cache: %s", imageCache.string());
    ImageCache::instance().setFolder(imageCache);
    log->log("Loading image cache...");
    ImageCache::instance().load();

    CMainFrame::Options options;
    options.onLoadFailed = [this] { failed_ = true; };
    frame_ = new CMainFrame(std::move(options));
    SetTopWindow(frame_);
    log->log("Display: %s", describeDisplaySession(currentDisplaySession()));
    // A feed: or rss: default the user chose when the desktop entry had its older name keeps working.
    zandrel::carryOverUrlProtocolRegistration();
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
        frame_->PostOpenRequest({ownRequest_, {}});
    }
    // Hand-overs that came while the window was not there yet.
    shown_ = true;
    for (const OpenRequest &request : pendingRequests_)
        frame_->PostOpenRequest(request);
    pendingRequests_.clear();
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

bool CZandrel3App::checkSingleInstance(const std::string &argument)
{
    // Said in the log once this start runs on (the log is not open yet).
    const auto note = [this](bool error, std::string line) {
        claimLines_.push_back({error, std::move(line)});
    };
    std::optional<std::filesystem::path> workingFolder;
    std::error_code error;
    if (std::filesystem::path current = std::filesystem::current_path(error); !error)
        workingFolder = current;
    ownRequest_ = classifyArgument(argument, workingFolder);
    if (ownRequest_.kind == CommandLineRequest::Kind::Refused)
        note(false, "Command line argument refused: " + ownRequest_.text);

    // The lock that decides who runs lies beside the library, in the user's own data folder; the runtime
    // folder only carries the socket of the hand-over, so a runtime folder others spoiled never makes a
    // second instance run on the same library.
    std::filesystem::path lockFolder;
    try {
        lockFolder = zandrel::initDataFolder();
    } catch (const std::exception &failure) {
        note(true, std::string("Single instance: ") + failure.what() + "; running alone");
        return true;
    }
    std::filesystem::path socketFolder;
    try {
        socketFolder = zandrel::platform::runtimeDir();
    } catch (const std::exception &failure) {
        note(true, std::string("Single instance: ") + failure.what() +
                       "; a later start cannot hand over to this one");
    }
    zandrel::platform::InstanceClaim claim = zandrel::platform::claimInstance(
        lockFolder, socketFolder, kInstanceName,
        makeHandover(argument, ownRequest_, activationTokenFromEnvironment()));
    using Role = zandrel::platform::InstanceClaim::Role;
    switch (claim.role) {
    case Role::First:
        if (!claim.message.empty())
            note(true, "Single instance: " + claim.message + "; a later start cannot hand over to this one");
        instanceServer_ = std::move(claim.server);
        startInstanceServer();
        return true;
    case Role::HandedOver:
        endCode_ = 0;
        return false;
    case Role::Failed:
        break;
    }
    if (claim.failure != zandrel::platform::InstanceClaim::Failure::NoAnswer) {
        note(true, "Single instance: " + claim.message + "; running alone");
        return true;
    }
    // Another instance holds the lock: a second window on the same database is never opened. That one
    // does not answer, so this start says why it gives up in the log.
    theLog()->open();
    theLog()->logError("Single instance: %s", claim.message);
    const std::string message = loadString(kStrInstanceNoAnswer);
    std::fprintf(stderr, "zandrel3: %s\n", message.c_str());
    showProgramMessage(nullptr, message, loadString(kStrAppTitle), wxOK | wxICON_ERROR);
    endCode_ = 1;
    return false;
}

void CZandrel3App::startInstanceServer()
{
    // The server's thread reaches the window only through the application's event queue.
    instanceServer_->start(
        [](zandrel::platform::Handover handover) {
            if (wxTheApp != nullptr)
                wxTheApp->CallAfter(
                    [handover = std::move(handover)] { wxGetApp().receiveHandover(handover); });
        },
        [](const std::string &line) {
            if (LogFile *log = theLog())
                log->log("%s", line);
        });
}

void CZandrel3App::receiveHandover(const zandrel::platform::Handover &handover)
{
    OpenRequest request{requestFromHandover(handover), handover.activationToken};
    if (LogFile *log = theLog())
        log->log("Hand-over received (%s)", describeRequest(request.request));
    if (!shown_)
        pendingRequests_.push_back(std::move(request));
    else if (frame_)
        frame_->PostOpenRequest(request);
}

void CZandrel3App::installSignalHandlers()
{
    SetSignalHandler(SIGTERM, onTerminateSignal);
    SetSignalHandler(SIGINT, onTerminateSignal);
}

void CZandrel3App::startKeyLookup()
{
    // Told from the lookup's thread: the news goes to the window's thread by an event.
    zandrel::platform::startKeyLookup([] {
        if (wxAppConsole *app = wxTheApp)
            app->CallAfter([] {
                if (auto *self = dynamic_cast<CZandrel3App *>(wxTheApp))
                    self->tellKeyringSilent();
            });
    });
}

void CZandrel3App::tellKeyringSilent()
{
    if (theLog() != nullptr)
        theLog()->logError("The keyring did not answer in time: stored passwords cannot be read");
    if (frame_ && !frame_->IsBeingDeleted())
        showProgramMessage(frame_, loadString(kStrKeyringSilent), loadString(kStrAppTitle),
                           wxOK | wxICON_WARNING);
}

void CZandrel3App::requestClose()
{
    if (theLog() != nullptr)
        theLog()->log("Termination requested: closing");
    if (frame_) {
        // The window's close tells its modal dialogs and running work to stop, and goes when they have.
        frame_->Close();
    } else {
        // Before the window (a question at start-up) or after it: the open dialogs are answered Cancel.
        for (wxWindow *window : wxTopLevelWindows) {
            auto *dialog = dynamic_cast<wxDialog *>(window);
            if (dialog != nullptr && dialog->IsModal())
                dialog->EndModal(wxID_CANCEL);
        }
    }
    // A close from a signal handler leaves the loop asleep: wake it so the destroyed window goes.
    wxWakeUpIdle();
}

int CZandrel3App::OnRun()
{
    if (endCode_)
        return *endCode_;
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
    // The pictures stored since the cache's index was last written.
    ImageCache::instance().saveIfChanged();
    // A worker the window's close left running: the process ends at the last line (see app_shutdown.h).
    ProcessShutdown steps(instanceServer_, failed_ ? 1 : 0);
    runShutdown(steps);
}

void CZandrel3App::reportFatal(const char *text, bool unknown)
{
    const std::string message = unknown || text == nullptr
                                    ? fmt::sprintf(loadString(kStrFatalError), translate(kSupportContact))
                                    : std::string(text);
    std::fprintf(stderr, "zandrel3: %s\n", message.c_str());
    showProgramMessage(nullptr, message, loadString(kStrAppTitle), wxOK | wxICON_ERROR);
}
