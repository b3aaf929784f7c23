#pragma once
// The order in which the program takes its process-wide services down at the end of a run, after the
// main window (and the Engine it owns) has gone: the profiler's report, the preferences saved, the XML
// parser released, the single-instance service ended, the last log line "Zandrel3 shutting down.", and
// the log closed. Nothing is logged after the log is closed.
//
// A worker that a shutdown left running (a job stuck past the wait) may still log and parse: then the XML
// parser and the log are not released at all, and the process ends at once after the last line, without
// running the destructors of the process-wide objects. The database is closed by then (it went with the
// window).
#include <memory>
#include <string>

namespace zandrel::platform {
class InstanceServer;
}

class AppShutdownSteps {
public:
    virtual ~AppShutdownSteps() = default;
    virtual void dumpProfiler() = 0;
    // False when the preferences could not be written (or start-up ended before they were read).
    virtual bool savePreferences() = 0;
    // Workers left running by a shutdown that have not ended yet.
    virtual int workersStillRunning() = 0;
    virtual void cleanUpXmlParser() = 0;
    virtual void endSingleInstance() = 0;
    virtual void log(const std::string &line) = 0;
    virtual void closeLog() = 0;
    // Ends the process now, without tearing anything else down (does not return in the program).
    virtual void endProcess() = 0;
};

inline constexpr const char *kShutdownLastLine = "Zandrel3 shutting down.";

void runShutdown(AppShutdownSteps &steps);

// The program's own steps: the global profiler, the preferences, the thread pools' abandoned workers,
// libxml2, the single-instance service held in `instanceServer`, the diagnostic log; the process ends
// with `exitCode`.
class ProcessShutdown : public AppShutdownSteps {
public:
    ProcessShutdown(std::unique_ptr<zandrel::platform::InstanceServer> &instanceServer, int exitCode)
        : instanceServer_(instanceServer), exitCode_(exitCode)
    {
    }
    void dumpProfiler() override;
    bool savePreferences() override;
    int workersStillRunning() override;
    void cleanUpXmlParser() override;
    void endSingleInstance() override;
    void log(const std::string &line) override;
    void closeLog() override;
    void endProcess() override;

private:
    std::unique_ptr<zandrel::platform::InstanceServer> &instanceServer_;
    int exitCode_;
};
