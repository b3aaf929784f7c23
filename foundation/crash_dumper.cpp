#include "foundation/crash_dumper.h"

#include "platform/xdg_paths.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

// Everything the signal handler touches is prepared before a fault happens and lives in static storage:
// the handler may only make async-signal-safe calls (open, write, close, raise, backtrace after its first
// use), so it neither allocates nor formats with the C library.

namespace zandrel {

namespace {

constexpr std::array kFatalSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kMaxFrames = 128;

struct CrashState {
    bool installed = false;
    char applicationName[128] = {};
    char folder[4096] = {};
    struct sigaction previous[kFatalSignals.size()] = {};
};

CrashState crashState;

// The handler runs on this stack, so a fault caused by a stack overflow on the installing thread can
// still be reported.
alignas(16) char alternateStack[64 * 1024];

// Copies text into a fixed buffer; false when it does not fit (the report would go to a wrong path).
bool copyText(char *buffer, std::size_t size, const std::string &text)
{
    if (text.size() + 1 > size)
        return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

// A small append-only text buffer on the handler's stack.
class SafeLine {
public:
    SafeLine &text(const char *s)
    {
        while (*s != '\0' && length_ + 1 < sizeof(buffer_))
            buffer_[length_++] = *s++;
        buffer_[length_] = '\0';
        return *this;
    }

    SafeLine &decimal(long long value)
    {
        char digits[24];
        int count = 0;
        unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                                 : static_cast<unsigned long long>(value);
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (value < 0)
            text("-");
        char reversed[24];
        for (int i = 0; i < count; ++i)
            reversed[i] = digits[count - 1 - i];
        reversed[count] = '\0';
        return text(reversed);
    }

    SafeLine &hex(std::uintptr_t value)
    {
        char digits[2 + 2 * sizeof(value) + 1];
        digits[0] = '0';
        digits[1] = 'x';
        for (std::size_t i = 0; i < 2 * sizeof(value); ++i)
            digits[2 + i] = "0123456789abcdef"[(value >> (4 * (2 * sizeof(value) - 1 - i))) & 0xF];
        digits[sizeof(digits) - 1] = '\0';
        return text(digits);
    }

    const char *c_str() const { return buffer_; }
    std::size_t size() const { return length_; }

private:
    char buffer_[4352] = {};
    std::size_t length_ = 0;
};

void writeAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void writeLine(int fd, const SafeLine &line)
{
    writeAll(fd, line.c_str(), line.size());
}

const char *signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "?";
    }
}

// Opens a new report file of mode 0600; -1 when the folder cannot take it.
int openReport()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    SafeLine path;
    path.text(crashState.folder)
        .text("/crash-")
        .decimal(now.tv_sec)
        .text("-")
        .decimal(::getpid())
        .text(".txt");
    ::mkdir(crashState.folder, 0700);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::fchmod(fd, 0600);
    return fd;
}

void writeReport(int fd, int signal, const siginfo_t *info)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    SafeLine head;
    head.text(crashState.applicationName).text(" crash report\n");
    head.text("Signal: ").decimal(signal).text(" (").text(signalName(signal)).text(")\n");
    head.text("Code: ").decimal(info ? info->si_code : 0).text("\n");
    // A positive code means the kernel raised the signal for a fault, and si_addr is the faulting address;
    // otherwise another process or the program itself (abort, raise) sent it.
    if (info != nullptr && info->si_code > 0)
        head.text("Address: ").hex(reinterpret_cast<std::uintptr_t>(info->si_addr)).text("\n");
    else if (info != nullptr)
        head.text("Sent by process: ").decimal(info->si_pid).text("\n");
    head.text("Process: ").decimal(::getpid()).text("\n");
    head.text("Time: ").decimal(now.tv_sec).text("\n");
    head.text("Backtrace:\n");
    writeLine(fd, head);

    void *frames[kMaxFrames];
    const int count = ::backtrace(frames, static_cast<int>(kMaxFrames));
    ::backtrace_symbols_fd(frames, count, fd);
    writeAll(fd, "End of report\n", 14);
}

void onFatalSignal(int signal, siginfo_t *info, void *)
{
    const int savedErrno = errno;
    int fd = openReport();
    const bool toFile = fd >= 0;
    if (!toFile)
        fd = STDERR_FILENO;
    writeReport(fd, signal, info);
    if (toFile)
        ::close(fd);
    errno = savedErrno;
    // SA_RESETHAND has put back the default action. The signal is blocked while this handler runs, so the
    // raised one is delivered as the handler returns and ends the program with the original signal.
    ::raise(signal);
}

} // namespace

CrashDumper::CrashDumper(const std::string &applicationName)
    : CrashDumper(applicationName, platform::crashFolder())
{
}

CrashDumper::CrashDumper(const std::string &applicationName, const std::filesystem::path &folder)
{
    if (crashState.installed)
        throw std::logic_error("CrashDumper: a crash handler is already installed");
    if (!copyText(crashState.folder, sizeof(crashState.folder), folder.string()) ||
        !copyText(crashState.applicationName, sizeof(crashState.applicationName),
                  applicationName.empty() ? std::string("Application") : applicationName))
        throw std::invalid_argument("CrashDumper: name or folder too long");
    try {
        platform::createPrivateDirectories(folder, "cannot create the crash report folder");
    } catch (const std::filesystem::filesystem_error &) {
        // Not fatal: a report that finds no folder goes to stderr.
    }

    // backtrace() loads the unwinder on its first call, which allocates: do that now, not in the handler.
    void *warmUp[1];
    ::backtrace(warmUp, 1);

    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof(alternateStack);
    ::sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i)
        ::sigaction(kFatalSignals[i], &action, &crashState.previous[i]);
    crashState.installed = true;
}

CrashDumper::~CrashDumper()
{
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i)
        ::sigaction(kFatalSignals[i], &crashState.previous[i], nullptr);
    crashState.installed = false;
}

} // namespace zandrel
