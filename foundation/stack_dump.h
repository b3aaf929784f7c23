#pragma once
#include "foundation/stack_symbols.h"

class LogFile;

namespace zandrel {

// A stack dump into the diagnostic log: lines with the time, the frame table untimed.
class LogStackDumpSink : public StackDumpSink {
public:
    explicit LogStackDumpSink(LogFile &log) : log_(log) {}
    void line(std::string_view text) override;
    void print(std::string_view text) override;

private:
    LogFile &log_;
};

// Writes the calling thread's stack into the diagnostic log: the line "Dumping stack...", the symbols path,
// the loaded objects and whether their symbols loaded, then the untimed frame table with each frame's
// function, source file and line, module and kind of symbols (StackSymbols). Nothing when the log is off.
void dumpStack();

// Makes std::terminate log an exception that nobody caught, on any thread ("Unhandled exception: <text>")
// and the stack, then end the program through abort(), which leaves a crash report when the CrashDumper
// is installed. It also makes the calling thread (the window's) the one whose processor faults the crash
// handler reports as a caught exception in the log (CrashDumper::translateFaultsOf): a fault is never
// turned into a C++ exception that unwinds, since the handler cannot safely throw and the program's state
// at a fault cannot be trusted to go on. Start-up calls it once, on the window's thread.
void installSeTranslatorWithStackWalk();

} // namespace zandrel
