#include "ui/logic/app_shutdown.h"

#include "engine/prefs.h"
#include "engine/thread_pool.h"
#include "foundation/log_file.h"
#include "foundation/xml_parser.h"
#include "platform/events.h"
#include "platform/single_instance.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class RecordingSteps : public AppShutdownSteps {
public:
    std::vector<std::string> steps;
    bool logOpen = true;
    int busyWorkers = 0;

    void dumpProfiler() override { steps.push_back("profiler"); }
    bool savePreferences() override
    {
        // The preferences are saved while the log can still report a failure.
        EXPECT_TRUE(logOpen);
        steps.push_back("preferences");
        return false;
    }
    int workersStillRunning() override { return busyWorkers; }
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
    void endProcess() override { steps.push_back("end process"); }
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

// A worker still busy may log and parse: neither is torn down, and the process ends after the last line.
TEST(AppShutdown, WithWorkersStillBusyNothingTheyUseIsReleased)
{
    RecordingSteps steps;
    steps.busyWorkers = 2;
    runShutdown(steps);
    const std::vector<std::string> want{
        "profiler",
        "log: Saving preferences...",
        "preferences",
        "single instance",
        "log: 2 worker(s) still busy: the XML parser and the log stay as they are",
        "log: Zandrel3 shutting down.",
        "end process"};
    EXPECT_EQ(steps.steps, want);
}

// Logs and parses without end, never looking at its cancel token: a job the shutdown cannot stop.
class StuckJob : public zandrel::JobBase {
public:
    explicit StuckJob(std::shared_ptr<zandrel::platform::ManualResetEvent> started)
        : JobBase({}, 0), started_(std::move(started))
    {
    }
    void run() override
    {
        started_->set();
        for (;;) {
            if (LogFile *log = LogFile::instance())
                log->log("still parsing");
            parseXmlMemory("<rss><channel><title>t</title></channel></rss>");
            std::this_thread::sleep_for(1ms);
        }
    }

private:
    std::shared_ptr<zandrel::platform::ManualResetEvent> started_;
};

// The child process of the test below (never run on its own): the program's end with a job stuck past
// the shutdown wait.
// The profiler's report reaches the error stream once, with or without a log; a log keeps it too.
TEST(AppShutdown, ProfilerReportGoesToTheErrorStreamWithOrWithoutALog)
{
    struct Case {
        bool logOn;
        bool mirror;
    };
    for (const Case c : {Case{false, true}, Case{true, false}, Case{true, true}}) {
        zandrel::test::TempDir logs;
        LogFile::instance()->setMirrorToStderr(c.mirror);
        if (c.logOn)
            LogFile::instance()->open(logs.path().string(), "zandrel.log");
        std::unique_ptr<zandrel::platform::InstanceServer> noServer;
        ProcessShutdown shutdown(noServer, 0);
        testing::internal::CaptureStderr();
        shutdown.dumpProfiler();
        const std::string errors = testing::internal::GetCapturedStderr();
        LogFile::destroyInstance();

        const std::string_view header = "=========== Profile";
        const std::size_t first = errors.find(header);
        EXPECT_NE(first, std::string::npos) << c.logOn << c.mirror << errors;
        EXPECT_EQ(errors.find(header, first + 1), std::string::npos) << "written twice:\n" << errors;
        const std::string log = zandrel::test::readFile(logs / "zandrel.log");
        EXPECT_EQ(log.find(header) != std::string::npos, c.logOn) << log;
    }
}

TEST(AppShutdownChild, DISABLED_JobStuckPastTheWait)
{
    LogFile::instance()->open();
    initXmlParser();
    Prefs::instance().loadFrom(fs::path(std::getenv("HOME")) / "zandrel.ini");
    auto started = std::make_shared<zandrel::platform::ManualResetEvent>();
    auto *pool = new zandrel::ThreadPool(1); // left to the process's end, as the program's own pool is
    pool->queue(std::make_unique<StuckJob>(started));
    ASSERT_TRUE(started->wait(20s));
    EXPECT_FALSE(pool->shutdown(100ms));

    std::unique_ptr<zandrel::platform::InstanceServer> noServer;
    ProcessShutdown steps(noServer, 0);
    runShutdown(steps);
    ADD_FAILURE() << "the process went on after its shutdown";
}

// The program ends normally (status 0, the last log line written) although a job is still running, and
// the sanitizer build finds nothing: the job's log and XML parser were never freed under it.
TEST(AppShutdown, AJobStuckPastTheWaitEndsTheProgramCleanly)
{
    zandrel::test::TempHome home;
    const fs::path logs = home.stateHome() / "Zandrel/logs";
    fs::create_directories(logs);
    const fs::path errors = home.home() / "stderr.txt";

    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=AppShutdownChild.DISABLED_JobStuckPastTheWait";
    std::string disabled = "--gtest_also_run_disabled_tests";
    std::vector<char *> argv{self.data(), filter.data(), disabled.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // The child runs its one test whatever shard of a sharded run this process is.
    std::vector<std::string> variables;
    for (char **variable = environ; *variable != nullptr; ++variable) {
        const std::string_view text(*variable);
        if (!text.starts_with("GTEST_SHARD_INDEX=") && !text.starts_with("GTEST_TOTAL_SHARDS=") &&
            !text.starts_with("GTEST_SHARD_STATUS_FILE="))
            variables.emplace_back(text);
    }
    std::vector<char *> envp;
    for (std::string &variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);

    const std::string stderrText = zandrel::test::readFile(errors);
    ASSERT_TRUE(WIFEXITED(status)) << stderrText;
    EXPECT_EQ(WEXITSTATUS(status), 0) << stderrText;
    EXPECT_EQ(stderrText.find("Sanitizer"), std::string::npos) << stderrText;
    EXPECT_EQ(stderrText.find("runtime error"), std::string::npos) << stderrText;
    // The job may go on logging until the very end; nothing else comes after the last line.
    const std::string log = zandrel::test::readFile(logs / "zandrel.log");
    const std::size_t last = log.find(kShutdownLastLine);
    ASSERT_NE(last, std::string::npos) << log;
    std::size_t line = log.find('\n', last);
    while (line != std::string::npos && line + 1 < log.size()) {
        const std::size_t end = log.find('\n', line + 1);
        const std::string text = log.substr(line + 1, end - line - 1);
        EXPECT_NE(text.find("still parsing"), std::string::npos) << "logged after the last line: " << text;
        line = end;
    }
    EXPECT_NE(log.find("1 worker(s) still busy"), std::string::npos) << log;
}

} // namespace
