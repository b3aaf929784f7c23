// zandrel3's entry: the crash reporter comes first, before anything else can fail, and stays to the end.
#include "foundation/crash_dumper.h"
#include "foundation/program_switches.h"
#include "foundation/translation.h"
#include "platform/allocator_settings.h"
#include "ui/logic/command_line_argument.h"
#include "ui/logic/display_backend.h"
#include "ui/zandrel3_app.h"

#include <gdk/gdk.h>
#include <wx/init.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

wxIMPLEMENT_APP_NO_MAIN(CZandrel3App);

int main(int argc, char **argv)
{
    // The user's locale for the character set, dates and times, collation and messages. Numbers keep the C
    // form: the profile, the page's style sheet and the logs are written and read with a decimal point.
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    std::error_code noFolder;
    bindTranslations(
        translationFolder(std::filesystem::read_symlink("/proc/self/exe", noFolder).parent_path(),
                          ZANDREL_LOCALEDIR_FROM_BINDIR, ZANDREL_INSTALLED_LOCALEDIR));

    // --help, --version and unknown switches are answered before anything else: no display, no folder
    // (the usage in the user's language).
    const std::string program = std::filesystem::path(argc > 0 ? argv[0] : "zandrel3").filename().string();
    const zandrel::SwitchReading switches =
        zandrel::readSwitches(std::vector<std::string>(argv + 1, argv + argc),
                              [](std::string_view argument) { return isAutomationSwitch(argument); });
    if (const int status = zandrel::answerSwitches(switches, program, usageText(program)); status >= 0)
        return status;

    zandrel::CrashDumper crashDumper("Zandrel");
    // Before any thread starts: the refresh's workers reuse the memory they free.
    zandrel::platform::keepFreedMemoryForReuse();
    // The headline page is drawn without compositing (WebKitGTK's own switch, read when its processes
    // start): a composited page kept the window's grey where a menu or dialog had covered it, and the page
    // needs no acceleration. A value the user set stays.
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
    // On a Wayland session with XWayland the windows go to the X server (unless the user chose the
    // toolkit's backend): only there can the ticker stay above the other windows and out of the task bars,
    // and a window be put where it was left. The choice is the toolkit's own setting, not GDK_BACKEND,
    // so the programs started from here (the browser, the updater) choose for themselves.
    if (const std::string backends = allowedDisplayBackends(DisplayVariables::fromEnvironment());
        !backends.empty())
        gdk_set_allowed_backends(backends.c_str());
    auto *app = new CZandrel3App();
    // The toolkit drops an argument it cannot convert; the user is told of it once the program runs.
    app->setUnreadableArguments(unreadableArguments(argc, argv));
    wxApp::SetInstance(app);
    return wxEntry(argc, argv);
}
