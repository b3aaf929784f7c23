// zandrel3's entry: the crash reporter comes first, before anything else can fail, and stays to the end.
#include "foundation/crash_dumper.h"
#include "ui/zandrel3_app.h"

#include <wx/init.h>

#include <cstdlib>

wxIMPLEMENT_APP_NO_MAIN(CZandrel3App);

int main(int argc, char **argv)
{
    zandrel::CrashDumper crashDumper("Zandrel");
    // The headline page is drawn without compositing (WebKitGTK's own switch, read when its processes
    // start): a composited page kept the window's grey where a menu or dialog had covered it, and the page
    // needs no acceleration. A value the user set stays.
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
    wxApp::SetInstance(new CZandrel3App());
    return wxEntry(argc, argv);
}
