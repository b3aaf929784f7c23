#pragma once
// The toolkit's log messages and failed assertions go to the diagnostic log, never into a modal box
// (a box would stop the program, or a test, until somebody answers it).
namespace zandrel {

void routeWxLogToDiagnosticLog();

} // namespace zandrel
