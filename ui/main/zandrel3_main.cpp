// zandrel3's entry: the crash reporter comes first, before anything else can fail, and stays to the end.
#include "foundation/crash_dumper.h"
#include "ui/logic/command_line_argument.h"
#include "ui/zandrel3_app.h"

#include <wx/init.h>

#include <clocale>
#include <cstdlib>

wxIMPLEMENT_APP_NO_MAIN(CZandrel3App);

int main(int argc, char **argv)
{
    zandrel::CrashDumper crashDumper("Zandrel");
    // The headline page is drawn without compositing (WebKitGTK's own switch, read when its processes
    // start): a composited page kept the window's grey where a menu or dialog had covered it, and the page
    // needs no acceleration. A value the user set stays.
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
    // The user's locale for the character set, dates and times, collation and messages. Numbers keep the C
    // form: the profile, the page's style sheet and the logs are written and read with a decimal point.
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    auto *app = new CZandrel3App();
    // The toolkit drops an argument it cannot convert; the user is told of it once the program runs.
    app->setUnreadableArguments(unreadableArguments(argc, argv));
    wxApp::SetInstance(app);
    return wxEntry(argc, argv);
}
