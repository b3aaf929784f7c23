#include "foundation/crash_dumper.h"
#include "foundation/crash_reports.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <ostream>

#include <csignal>
#include <cstdlib>
#include <fmt/format.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);

    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::close(pipeFds[0]);
        CrashDumper dumper("Zandrel", folder);
        std::abort();
    }
    ::close(pipeFds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof(buffer))) > 0;)
        output.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);

    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    EXPECT_NE(output.find("Signal: 6 (SIGABRT)"), std::string::npos) << output;
    EXPECT_NE(output.find("End of report"), std::string::npos) << output;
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

} // namespace
} // namespace zandrel
