#pragma once
// The order in which the program takes its process-wide services down at the end of a run, after the
// main window (and the Engine it owns) has gone: the profiler's report, the preferences saved, the XML
// parser released, the single-instance service ended, the last log line "Zandrel3 shutting down.", and
// the log closed. Nothing is logged after the log is closed.
#include <string>

class AppShutdownSteps {
public:
    virtual ~AppShutdownSteps() = default;
    virtual void dumpProfiler() = 0;
    // False when the preferences could not be written (or start-up ended before they were read).
    virtual bool savePreferences() = 0;
    virtual void cleanUpXmlParser() = 0;
    virtual void endSingleInstance() = 0;
    virtual void log(const std::string &line) = 0;
    virtual void closeLog() = 0;
};

inline constexpr const char *kShutdownLastLine = "Zandrel3 shutting down.";

void runShutdown(AppShutdownSteps &steps);
