#pragma once
#include <filesystem>
#include <string>
#include <sys/types.h>

namespace zandrel {

// Writes a crash report when the program dies of a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT)
// on any thread, then lets the signal end the program as it would have without the handler.
//
// The report is a text file "crash-<seconds>-<pid>.txt" of mode 0600 in the report folder, holding the
// application name, the signal, its code, the faulting address (for faults the kernel raised) or the
// sending process, and the raw backtrace of the faulting thread; then the stack dump with symbols: the
// symbols path, the loaded objects and whether their symbols loaded, and per frame its function, source
// file and line ("Line:"), module ("Mod:") and kind of symbols ("Sym:"). At the next start CrashReports
// finds it and the program asks whether to save it. When the folder cannot be written the report goes to
// stderr.
//
// One instance is live at a time: the program builds it in main() before anything else and keeps it to
// the end. The destructor puts back the signal handlers that were there before.
class CrashDumper {
public:
    // Reports go to the crash folder, $XDG_STATE_HOME/Zandrel.
    explicit CrashDumper(const std::string &applicationName);
    // Creates the folder (mode 0700) when it is missing and installs the handlers.
    CrashDumper(const std::string &applicationName, const std::filesystem::path &folder);
    ~CrashDumper();

    // A processor fault (a SIGSEGV, SIGBUS, SIGFPE or SIGILL the kernel raised) on this thread is also
    // reported as the window's thread reports it: the translator's lines on stderr, and the stack dump and
    // "Exception <signal> at <address> (code <code>)" in the diagnostic log. 0 turns it off.
    static void translateFaultsOf(pid_t thread);
    CrashDumper(const CrashDumper &) = delete;
    CrashDumper &operator=(const CrashDumper &) = delete;
};

} // namespace zandrel
