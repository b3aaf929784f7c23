#pragma once
// The toolkit's log messages and failed assertions go to the diagnostic log, never into a modal box
// (a box would stop the program, or a test, until somebody answers it).
namespace zandrel {

void routeWxLogToDiagnosticLog();

// GTK's and GLib's own warnings and criticals of this process go to the diagnostic log too, instead of
// the terminal: wx 3.2 sets off one of them at every start (a window with a menu bar is first laid out
// at a few pixels' size while its frame extents are not yet known).
void routeToolkitMessagesToDiagnosticLog();

} // namespace zandrel
