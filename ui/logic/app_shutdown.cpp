#include "ui/logic/app_shutdown.h"

#include "engine/prefs.h"
#include "engine/thread_pool.h"
#include "foundation/hw_profile.h"
#include "foundation/log_file.h"
#include "platform/single_instance.h"

#include <libxml/parser.h>

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

void runShutdown(AppShutdownSteps &steps)
{
    steps.dumpProfiler();
    steps.log("Saving preferences...");
    steps.savePreferences();
    const int busy = steps.workersStillRunning();
    if (busy == 0) {
        steps.log("Cleaning up XML parser...");
        steps.cleanUpXmlParser();
    }
    steps.endSingleInstance();
    if (busy != 0) {
        steps.log(fmt::format("{} worker(s) still busy: the XML parser and the log stay as they are", busy));
        steps.log(kShutdownLastLine);
        steps.endProcess();
        return;
    }
    steps.log(kShutdownLastLine);
    steps.closeLog();
}

void ProcessShutdown::dumpProfiler()
{
    // The report goes to the error stream, the debugger output's counterpart, whether or not there is a
    // log; a log keeps it too (and, mirroring, is then the one that writes it to the error stream).
    const std::string report = theProfiler().Report(0);
    LogFile *log = LogFile::instance();
    const bool logged = log != nullptr && log->isEnabled();
    if (logged)
        log->write(report);
    if (!logged || !log->mirrorsToStderr()) {
        std::fwrite(report.data(), 1, report.size(), stderr);
        std::fflush(stderr);
    }
    theProfiler().Clear();
}

bool ProcessShutdown::savePreferences()
{
    return Prefs::instance().save();
}

int ProcessShutdown::workersStillRunning()
{
    return zandrel::ThreadPool::abandonedWorkers();
}

void ProcessShutdown::cleanUpXmlParser()
{
    xmlCleanupParser();
}

void ProcessShutdown::endSingleInstance()
{
    // Later starts find no instance from here on (the socket goes, then the lock).
    instanceServer_.reset();
}

void ProcessShutdown::log(const std::string &line)
{
    if (LogFile *log = LogFile::instance())
        log->log("%s", line);
}

void ProcessShutdown::closeLog()
{
    LogFile::destroyInstance();
}

void ProcessShutdown::endProcess()
{
    std::fflush(nullptr);
    std::_Exit(exitCode_);
}
