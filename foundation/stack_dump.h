#pragma once

namespace zandrel {

// Writes the calling thread's stack into the diagnostic log: the line "Dumping stack...", a header, then
// one untimed line per frame with its number, its address and what the unwinder knows of it (module,
// symbol when the program exports it, offset). Nothing when the log is off.
void dumpStack();

// A processor fault cannot become a C++ exception here, so what is left to catch on the way out is an
// exception that nobody caught, on any thread: this makes std::terminate log it ("Unhandled exception:
// <text>") and the stack, then end the program through abort(), which leaves a crash report when the
// CrashDumper is installed. Start-up calls it once, after opening the log.
void installSeTranslatorWithStackWalk();

} // namespace zandrel
