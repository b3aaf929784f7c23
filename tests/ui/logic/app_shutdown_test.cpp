#include "ui/logic/app_shutdown.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RecordingSteps : public AppShutdownSteps {
public:
    std::vector<std::string> steps;
    bool logOpen = true;

    void dumpProfiler() override { steps.push_back("profiler"); }
    bool savePreferences() override
    {
        // The preferences are saved while the log can still report a failure.
        EXPECT_TRUE(logOpen);
        steps.push_back("preferences");
        return false;
    }
    void cleanUpXmlParser() override { steps.push_back("xml"); }
    void endSingleInstance() override { steps.push_back("single instance"); }
    void log(const std::string &line) override
    {
        EXPECT_TRUE(logOpen) << "logged after the log was closed: " << line;
        steps.push_back("log: " + line);
    }
    void closeLog() override
    {
        logOpen = false;
        steps.push_back("close log");
    }
};

TEST(AppShutdown, RunsInOrderWithTheLastLineBeforeTheLogCloses)
{
    RecordingSteps steps;
    runShutdown(steps);
    const std::vector<std::string> want{"profiler",
                                        "log: Saving preferences...",
                                        "preferences",
                                        "log: Cleaning up XML parser...",
                                        "xml",
                                        "single instance",
                                        "log: Zandrel3 shutting down.",
                                        "close log"};
    EXPECT_EQ(steps.steps, want);
}

} // namespace
