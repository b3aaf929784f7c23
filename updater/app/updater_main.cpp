// The update program. Started by zandrel3 from its own folder with no arguments; it updates the
// installation its own folder belongs to.
#include "foundation/program_switches.h"
#include "foundation/translation.h"
#include "updater/app/updater_app.h"
#include "updater/automation_registration.h"
#include "updater/http_transfer.h"
#include "updater/install_location.h"
#include "updater/run_lock.h"
#include "updater/updater_strings.h"
#include "updater/updater_texts.h"

#include <wx/init.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace {

std::filesystem::path runningProgram()
{
    std::error_code unknown;
    return std::filesystem::read_symlink("/proc/self/exe", unknown);
}

bool hasDisplay()
{
    const char *x11 = std::getenv("DISPLAY");
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

} // namespace

int main(int argc, char **argv)
{
    using namespace updater;
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> arguments(argv + 1, argv + argc);

    // Messages in the user's language (the toolkit sets the rest of the locale as it starts).
    std::setlocale(LC_MESSAGES, "");
    std::error_code noFolder;
    bindTranslations(
        translationFolder(std::filesystem::read_symlink("/proc/self/exe", noFolder).parent_path(),
                          ZANDREL_LOCALEDIR_FROM_BINDIR, ZANDREL_INSTALLED_LOCALEDIR));

    // --help, --version and unknown switches are answered before anything else: no display, no folder
    // (the usage in the user's language).
    const std::string program = std::filesystem::path(argc > 0 ? argv[0] : "updater").filename().string();
    const zandrel::SwitchReading switches = zandrel::readSwitches(arguments, [](std::string_view argument) {
        return startModeOf({std::string(argument)}) != StartMode::Run;
    });
    if (switches.request != zandrel::SwitchRequest::Run) {
        const std::filesystem::path folder = runningProgram().parent_path();
        return zandrel::answerSwitches(switches, program, usageText(program, isPackageManaged(folder)));
    }

    // The automation server's registration with the session bus: written or removed, no window.
    const StartMode startMode = startModeOf(arguments);
    if (startMode == StartMode::Register || startMode == StartMode::Unregister) {
        const std::string failure = startMode == StartMode::Register
                                        ? registerAutomationServer(runningProgram())
                                        : unregisterAutomationServer();
        if (failure.empty())
            return 0;
        std::fprintf(stderr, "updater: %s\n", failure.c_str());
        return 1;
    }

    try {
        const UpdateSettings settings = UpdateSettings::forRunningProgram();
        // An installation of the package manager's is updated by it: say so and change nothing.
        if (isPackageManaged(settings.updaterFolder)) {
            std::fprintf(stderr, "%s\n", loadString(kStrPackageManaged).c_str());
            if (!hasDisplay())
                return 0;
            wxApp::SetInstance(new CUpdaterApp(settings, CUpdaterApp::Mode::PackageManaged));
            return wxEntry(argc, argv);
        }
        // An ordinary start registers the automation server again, so that the registration follows the
        // program when it moves; a failure here is not the user's concern.
        if (startMode == StartMode::Run)
            registerAutomationServer(runningProgram());
        // Held until the program ends, so that a second updater cannot interleave with this one.
        std::optional<UpdateRunLock> lock;
        CUpdaterApp::Mode mode = CUpdaterApp::Mode::Update;
        if (UpdateRunLock::tryAcquire(settings.updaterFolder, lock) == UpdateRunLock::Result::Held) {
            std::fprintf(stderr, "%s\n", loadString(kStrAlreadyRunning).c_str());
            if (!hasDisplay())
                return 1;
            mode = CUpdaterApp::Mode::AlreadyRunning;
        }

        CurlGlobal curl;
        wxApp::SetInstance(new CUpdaterApp(settings, mode, startMode == StartMode::Automation));
        return wxEntry(argc, argv);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "updater: %s\n", error.what());
        return 1;
    }
}
