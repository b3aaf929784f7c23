// zandrel3's entry: the crash reporter comes first, before anything else can fail, and stays to the end.
#include "foundation/crash_dumper.h"
#include "ui/zandrel3_app.h"

#include <wx/init.h>

wxIMPLEMENT_APP_NO_MAIN(CZandrel3App);

int main(int argc, char **argv)
{
    zandrel::CrashDumper crashDumper("Zandrel");
    wxApp::SetInstance(new CZandrel3App());
    return wxEntry(argc, argv);
}
