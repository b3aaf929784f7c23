#include "foundation/crash_dumper.h"
#include "foundation/crash_reports.h"
#include "foundation/log_file.h"
#include "foundation/stack_dump.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <thread>

#include <csignal>
#include <cstdlib>
#include <fmt/format.h>
#include <functional>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zandrel {
namespace {

using test::readFile;
using test::TempDir;
using test::TempHome;

// A page that faults on every access, mapped before the fork so the parent knows the address the
// child's report must name.
class FaultingPage {
public:
    FaultingPage() : page_(::mmap(nullptr, ::getpagesize(), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {}
    ~FaultingPage() { ::munmap(page_, ::getpagesize()); }
    volatile int *address() const { return static_cast<volatile int *>(page_); }

private:
    void *page_;
};

enum class Death { Fault, Abort, RaiseBus };

struct ChildEnd {
    pid_t pid;
    int status;
};

// Runs the dying in a child with the crash handler installed at its usual place; answers the child's id
// and wait status.
ChildEnd dieInChild(Death death, volatile int *faultAt)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        CrashDumper dumper("Zandrel");
        switch (death) {
        case Death::Fault:
            *faultAt = 1;
            break;
        case Death::Abort:
            std::abort();
        case Death::RaiseBus:
            ::raise(SIGBUS);
            break;
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return {child, status};
}

struct ChildOutput {
    bool started = false;
    int status = 0;
    std::string stderrText;
};

// Runs body in a child that makes no core file and whose standard error goes to the parent; answers the
// child's wait status and all it wrote there. A child whose body returns ends with status 0.
ChildOutput runChildCapturingStderr(const std::function<void()> &body)
{
    ChildOutput result;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return result;
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::close(pipeFds[0]);
        body();
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    result.started = child > 0;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof(buffer))) > 0;)
        result.stderrText.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    if (result.started)
        ::waitpid(child, &result.status, 0);
    return result;
}

struct CrashCase {
    const char *name;
    Death death;
    int signal;
    const char *signalLine;
};

// Keeps the case's name, not its bytes, in the test listing.
void PrintTo(const CrashCase &c, std::ostream *os)
{
    *os << c.name;
}

class CrashReportWritten : public testing::TestWithParam<CrashCase> {};

TEST_P(CrashReportWritten, NamesSignalAndBacktraceInPrivateFile)
{
    const CrashCase &c = GetParam();
    TempHome home;
    const auto folder = home.stateHome() / "Zandrel";
    FaultingPage page;

    const auto [child, status] = dieInChild(c.death, page.address());

    ASSERT_TRUE(WIFSIGNALED(status)) << "the child must still die of its signal";
    EXPECT_EQ(WTERMSIG(status), c.signal);

    const auto reports = CrashReports().waiting();
    ASSERT_EQ(reports.size(), 1u);
    struct stat info {};
    ASSERT_EQ(::stat(reports[0].c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    struct stat folderInfo {};
    ASSERT_EQ(::stat(folder.c_str(), &folderInfo), 0);
    EXPECT_EQ(folderInfo.st_mode & 07777, 0700u);

    const std::string report = readFile(reports[0]);
    EXPECT_TRUE(report.starts_with("Zandrel crash report\n")) << report;
    EXPECT_NE(report.find(c.signalLine), std::string::npos) << report;
    EXPECT_NE(report.find(fmt::format("Process: {}\n", child)), std::string::npos) << report;
    if (c.death == Death::Fault) {
        const auto address = reinterpret_cast<std::uintptr_t>(page.address());
        EXPECT_NE(report.find(fmt::format("Address: 0x{:016x}\n", address)), std::string::npos) << report;
    } else {
        EXPECT_NE(report.find(fmt::format("Sent by process: {}\n", child)), std::string::npos) << report;
        EXPECT_EQ(report.find("Address: "), std::string::npos) << report;
    }
    const auto trace = report.find("Backtrace:\n");
    ASSERT_NE(trace, std::string::npos) << report;
    EXPECT_NE(report.find("[0x", trace), std::string::npos) << "no frame in the backtrace:\n" << report;
    EXPECT_TRUE(report.ends_with("End of report\n")) << report;
}

INSTANTIATE_TEST_SUITE_P(Signals, CrashReportWritten,
                         testing::Values(CrashCase{"Segv", Death::Fault, SIGSEGV, "Signal: 11 (SIGSEGV)\n"},
                                         CrashCase{"Abort", Death::Abort, SIGABRT, "Signal: 6 (SIGABRT)\n"},
                                         CrashCase{"Bus", Death::RaiseBus, SIGBUS, "Signal: 7 (SIGBUS)\n"}),
                         [](const testing::TestParamInfo<CrashCase> &info) { return info.param.name; });

TEST(CrashDumper, UnwritableFolderSendsReportToStderrAndStillDies)
{
    TempDir dir;
    test::writeFile(dir / "file", "x");
    const auto folder = dir / "file" / "Zandrel";

    const ChildOutput child = runChildCapturingStderr([&folder] {
        CrashDumper dumper("Zandrel", folder);
        std::abort();
    });

    ASSERT_TRUE(child.started);
    ASSERT_TRUE(WIFSIGNALED(child.status));
    EXPECT_EQ(WTERMSIG(child.status), SIGABRT);
    EXPECT_NE(child.stderrText.find("Signal: 6 (SIGABRT)"), std::string::npos) << child.stderrText;
    EXPECT_NE(child.stderrText.find("End of report"), std::string::npos) << child.stderrText;
}

TEST(CrashDumper, DestructorPutsBackPreviousHandler)
{
    TempDir dir;
    struct sigaction before {};
    ::sigaction(SIGSEGV, nullptr, &before);
    {
        CrashDumper dumper("Zandrel", dir.path());
        struct sigaction during {};
        ::sigaction(SIGSEGV, nullptr, &during);
        EXPECT_NE(during.sa_sigaction, before.sa_sigaction);
    }
    struct sigaction after {};
    ::sigaction(SIGSEGV, nullptr, &after);
    EXPECT_EQ(after.sa_sigaction, before.sa_sigaction);
}

// The lines of this file where the symbolised crash below faults and where its caller calls.
constexpr int kFaultLine = __LINE__ + 5;
constexpr int kCallLine = __LINE__ + 10;

[[gnu::noinline]] void faultHere(volatile int *at)
{
    *at = 1;
    asm volatile("" ::: "memory"); // keeps the store the last thing the function does before returning
}

[[gnu::noinline]] void callFaultHere(volatile int *at)
{
    faultHere(at);
    asm volatile("" ::: "memory");
}

// Where the fault happens: on the thread that installed the translator (the window's), or on another.
enum class FaultThread { Translator, Worker };

// Faults in faultHere, called from callFaultHere, in a child with the crash handler and an open log; the
// translator belongs to the child's first thread.
ChildOutput faultWithSymbols(FaultThread where, volatile int *at, const std::filesystem::path &logs)
{
    return runChildCapturingStderr([where, at, &logs] {
        CrashDumper dumper("Zandrel");
        LogFile::instance()->setMirrorToStderr(false);
        LogFile::instance()->open(logs.string(), "zandrel.log");
        installSeTranslatorWithStackWalk();
        if (where == FaultThread::Translator)
            callFaultHere(at);
        else
            std::thread([at] { callFaultHere(at); }).join();
    });
}

std::string fileName()
{
    return std::filesystem::path(__FILE__).filename().string();
}

// The symbol lines of a frame that faulted in, or called from, this file at `line`.
std::regex frameInThisFile(const char *function, int line)
{
    return std::regex(
        fmt::format(R"(\n +\d+ [0-9a-f]{{16}} [0-9a-f]{{16}} [^\n]*{}( \+\d+ bytes)?\n)"
                    R"(    Sig:  \S+\n    Decl: [^\n]*{}\(int volatile\*\)\n)"
                    R"(    Line: \S*/{}\({}\) \+\d+ bytes\n)"
                    R"(    Mod:  foundation_tests\[/\S*/foundation_tests\], base: [0-9a-f]{{16}}h\n)"
                    R"(    Sym:  type: DWARF, file: /\S*/foundation_tests\n)",
                    function, function, std::regex_replace(fileName(), std::regex(R"(\.)"), R"(\.)"), line));
}

class SymbolisedReport : public testing::TestWithParam<FaultThread> {};

TEST_P(SymbolisedReport, NamesModulesFunctionsFilesAndLines)
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    // The sanitizers' runtimes are not made for a child forked from a signal handler while other threads
    // run (the address sanitizer's child dies now and then in its allocator, and the report then ends
    // after its raw part, as designed); the raw part is what such a build can count on.
    GTEST_SKIP() << "the symbols are read in a child forked from the signal handler";
#endif
    TempHome home;
    TempDir logs;
    FaultingPage page;

    const ChildOutput child = faultWithSymbols(GetParam(), page.address(), logs.path());

    ASSERT_TRUE(child.started);
    ASSERT_TRUE(WIFSIGNALED(child.status));
    EXPECT_EQ(WTERMSIG(child.status), SIGSEGV);
    const auto reports = CrashReports().waiting();
    ASSERT_EQ(reports.size(), 1u);
    const std::string report = readFile(reports[0]);

    // The raw addresses come first, written by the handler itself; the symbols after them.
    const auto raw = report.find("Backtrace:\n");
    const auto dump = report.find("Dumping stack...\n");
    ASSERT_NE(raw, std::string::npos) << report;
    ASSERT_NE(dump, std::string::npos) << report;
    EXPECT_LT(raw, dump);
    EXPECT_NE(report.find("\nSymbols path: /usr/lib/debug\n"), std::string::npos) << report;
    // Each loaded object: base, size, name (its column holds 15 characters) and path.
    EXPECT_TRUE(std::regex_search(
        report, std::regex(R"(\n[0-9A-F]{16}h +\d+ foundation_test +/\S*/foundation_tests\n)")))
        << report;
    EXPECT_TRUE(
        std::regex_search(report, std::regex(R"(\n[0-9A-F]{16}h +\d+ libc\.so\.6 +/\S*/libc\.so\.6\n)")))
        << report;
    EXPECT_NE(report.find("\nSymbols loaded: \"foundation_tests\"\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\nSymbols loaded: \"libc.so.6\"\n"), std::string::npos) << report;
    const auto table = report.find("--# PC-------------- RetAddr--------- Symbol\n");
    ASSERT_NE(table, std::string::npos) << report;
    // Frame 0 is the faulting store itself, not the handler; frame 1 the call to it.
    const std::string frames = report.substr(table);
    std::smatch first;
    ASSERT_TRUE(std::regex_search(frames, first, frameInThisFile("faultHere", kFaultLine))) << report;
    EXPECT_TRUE(first.str().starts_with("\n  0 ")) << first.str();
    EXPECT_TRUE(std::regex_search(frames, frameInThisFile("callFaultHere", kCallLine))) << report;
    EXPECT_TRUE(report.ends_with("End of report\n")) << report;

    // Only a fault on the translator's thread is also reported as a caught exception.
    const std::string log = readFile(logs / "zandrel.log");
    const auto address = reinterpret_cast<std::uintptr_t>(page.address());
    if (GetParam() == FaultThread::Translator) {
        EXPECT_NE(child.stderrText.find(
                      fmt::format("trans_func_with_stack_walk: Caught an exception:\n"
                                  "\tCode = 0x0000000B (0x{:08X}), address = 0x{:016X} (0x{:016X})\n",
                                  SEGV_ACCERR, address, address)),
                  std::string::npos)
            << child.stderrText;
        EXPECT_NE(log.find(" Dumping stack...\n"), std::string::npos) << log;
        EXPECT_TRUE(std::regex_search(log, frameInThisFile("faultHere", kFaultLine))) << log;
        EXPECT_NE(log.find(fmt::format(" *** Exception 11 at 0x{:08X} (code {})\n", address, SEGV_ACCERR)),
                  std::string::npos)
            << log;
    } else {
        EXPECT_EQ(child.stderrText.find("trans_func_with_stack_walk"), std::string::npos) << child.stderrText;
        EXPECT_EQ(log.find("Dumping stack..."), std::string::npos) << log;
        EXPECT_EQ(log.find("Exception 11"), std::string::npos) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, SymbolisedReport,
                         testing::Values(FaultThread::Translator, FaultThread::Worker),
                         [](const testing::TestParamInfo<FaultThread> &info) {
                             return info.param == FaultThread::Translator ? "WindowThread" : "WorkerThread";
                         });

} // namespace
} // namespace zandrel
