#include "foundation/crash_dumper.h"

#include "foundation/log_file.h"
#include "foundation/stack_dump.h"
#include "platform/xdg_paths.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

// Everything the signal handler touches is prepared before a fault happens and lives in static storage:
// the handler may only make async-signal-safe calls (open, write, close, raise, _Fork, waitpid, kill,
// backtrace after its first use), so it neither allocates nor formats with the C library.
//
// The report is written in two steps. The handler itself writes the signal and the raw addresses of the
// stack, which needs nothing but write(). The module list, the functions, source files and lines need
// libdwfl, which reads files, allocates and may take locks the faulting thread holds: that part is done by
// a child forked from the handler (a copy of the process at the moment of the fault, alone in it), which
// the handler waits for with a deadline and kills when it hangs. Whatever happens in the child, the raw
// report is already on disk and the program still dies of its own signal.

namespace zandrel {

namespace {

constexpr std::array kFatalSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kMaxCrashFrames = 128;
// How long the handler waits for the child that writes the symbols.
constexpr long kSymbolsDeadlineMs = 10000;

struct CrashState {
    bool installed = false;
    // The thread whose processor faults are also reported the translator's way (0: none).
    std::atomic<pid_t> translatorThread{0};
    char applicationName[128] = {};
    char folder[4096] = {};
    struct sigaction previous[kFatalSignals.size()] = {};
};

CrashState crashState;

// The handler runs on this stack, so a fault caused by a stack overflow on the installing thread can
// still be reported.
// The child that writes the symbols runs on it too, and libdwfl and the demangler want more than a few pages.
alignas(16) char alternateStack[512 * 1024];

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

    // "0x" and the value in `width` hexadecimal digits.
    SafeLine &hex(std::uintptr_t value, std::size_t width = 2 * sizeof(std::uintptr_t), bool upper = false)
    {
        const char *alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
        char digits[2 + 2 * sizeof(value) + 1];
        width = std::min(width, 2 * sizeof(value));
        digits[0] = '0';
        digits[1] = 'x';
        for (std::size_t i = 0; i < width; ++i)
            digits[2 + i] = alphabet[(value >> (4 * (width - 1 - i))) & 0xF];
        digits[2 + width] = '\0';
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

// The faulting instruction's address from the signal's context, 0 where the machine is not known here.
std::uintptr_t faultingInstruction(const void *context)
{
    if (context == nullptr)
        return 0;
    const auto *uc = static_cast<const ucontext_t *>(context);
#if defined(__x86_64__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0;
#endif
}

// The stack of the faulting thread, from the faulting instruction on: the frames of the handler and of
// the signal trampoline above it are left out. Answers the number of frames and whether the first is the
// faulting instruction itself (and not a return address).
struct CrashFrames {
    std::uintptr_t pcs[kMaxCrashFrames];
    std::size_t count = 0;
    bool firstIsExact = false;
};

CrashFrames crashFrames;

void collectFrames(const void *context)
{
    void *frames[kMaxCrashFrames];
    const int count = ::backtrace(frames, static_cast<int>(kMaxCrashFrames));
    const std::uintptr_t faulting = faultingInstruction(context);
    int first = 0;
    for (int i = 0; i < count && faulting != 0; ++i) {
        if (reinterpret_cast<std::uintptr_t>(frames[i]) == faulting) {
            first = i;
            crashFrames.firstIsExact = true;
            break;
        }
    }
    crashFrames.count = 0;
    for (int i = first; i < count; ++i)
        crashFrames.pcs[crashFrames.count++] = reinterpret_cast<std::uintptr_t>(frames[i]);
}

// A processor fault is one the kernel raised for an instruction (a positive code), not a signal sent.
bool isProcessorFault(int signal, const siginfo_t *info)
{
    return info != nullptr && info->si_code > 0 && signal != SIGABRT;
}

// What a fault on the translator's thread adds to the error output: the texts of the translator, with the
// signal as the exception's number and the signal's code as its code.
void writeTranslatorLines(int signal, const siginfo_t *info)
{
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    SafeLine line;
    line.text("trans_func_with_stack_walk: Caught an exception:\n");
    line.text("\tCode = ").hex(static_cast<std::uint32_t>(signal), 8, true);
    line.text(" (").hex(static_cast<std::uint32_t>(info->si_code), 8, true);
    line.text("), address = ").hex(address, 16, true).text(" (").hex(address, 16, true).text(")\n");
    writeLine(STDERR_FILENO, line);
}

class FdSink : public StackDumpSink {
public:
    explicit FdSink(int fd) : fd_(fd) {}
    void line(std::string_view text) override
    {
        writeAll(fd_, text.data(), text.size());
        writeAll(fd_, "\n", 1);
    }
    void print(std::string_view text) override { writeAll(fd_, text.data(), text.size()); }

private:
    int fd_;
};

// The child's work: the symbols into the report and, for a fault on the translator's thread, the stack
// dump and the caught exception into the diagnostic log, as the translator would have written them.
[[noreturn]] void writeSymbolsInChild(int fd, int signal, const siginfo_t *info, bool translated)
{
    try {
        const std::span<const std::uintptr_t> frames(crashFrames.pcs, crashFrames.count);
        FdSink report(fd);
        writeStackDump(frames, crashFrames.firstIsExact, report);
        LogFile *log = LogFile::instance();
        if (translated && log != nullptr && log->isEnabled()) {
            LogStackDumpSink sink(*log);
            writeStackDump(frames, crashFrames.firstIsExact, sink);
            log->logError("Exception %d at 0x%08X (code %lu)", signal,
                          reinterpret_cast<std::uintptr_t>(info->si_addr),
                          static_cast<unsigned long>(info->si_code));
        }
    } catch (...) {
    }
    ::_exit(0);
}

long elapsedMs(const timespec &since)
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - since.tv_sec) * 1000 + (now.tv_nsec - since.tv_nsec) / 1000000;
}

// Forks the child that writes the symbols and waits for it, at most kSymbolsDeadlineMs.
void writeSymbols(int fd, int signal, const siginfo_t *info, bool translated)
{
    const pid_t child = ::_Fork();
    if (child < 0)
        return;
    if (child == 0)
        writeSymbolsInChild(fd, signal, info, translated);
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        // ECHILD: somebody else reaps children (SIGCHLD ignored); then the child's life is asked directly.
        if (done == child || (done < 0 && errno == ECHILD && ::kill(child, 0) != 0))
            return;
        if (elapsedMs(start) > kSymbolsDeadlineMs) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            writeAll(fd, "Symbols: no answer within the deadline\n", 39);
            return;
        }
        const timespec pause{0, 10 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
}

void writeReport(int fd, int signal, const siginfo_t *info, bool translated)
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
    head.text("Thread: ").decimal(::gettid()).text("\n");
    head.text("Time: ").decimal(now.tv_sec).text("\n");
    head.text("Backtrace:\n");
    writeLine(fd, head);

    void *frames[kMaxCrashFrames];
    for (std::size_t i = 0; i < crashFrames.count; ++i)
        frames[i] = reinterpret_cast<void *>(crashFrames.pcs[i]);
    ::backtrace_symbols_fd(frames, static_cast<int>(crashFrames.count), fd);
    writeSymbols(fd, signal, info, translated);
    writeAll(fd, "End of report\n", 14);
}

void onFatalSignal(int signal, siginfo_t *info, void *context)
{
    const int savedErrno = errno;
    collectFrames(context);
    const bool translated =
        isProcessorFault(signal, info) && crashState.translatorThread.load() == ::gettid();
    if (translated)
        writeTranslatorLines(signal, info);
    int fd = openReport();
    const bool toFile = fd >= 0;
    if (!toFile)
        fd = STDERR_FILENO;
    writeReport(fd, signal, info, translated);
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

void CrashDumper::translateFaultsOf(pid_t thread)
{
    crashState.translatorThread.store(thread);
}

CrashDumper::~CrashDumper()
{
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i)
        ::sigaction(kFatalSignals[i], &crashState.previous[i], nullptr);
    crashState.installed = false;
}

} // namespace zandrel
