#include "foundation/stack_dump.h"

#include "foundation/crash_dumper.h"
#include "foundation/log_file.h"
#include "foundation/stack_symbols.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <string>
#include <typeinfo>
#include <unistd.h>
#include <vector>

namespace zandrel {

namespace {

constexpr int kMaxDumpFrames = 128;

std::string currentExceptionText()
{
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return "std::terminate called without an exception";
    try {
        std::rethrow_exception(current);
    } catch (const std::exception &e) {
        return e.what();
    } catch (...) {
        const std::type_info *type = abi::__cxa_current_exception_type();
        return type != nullptr ? std::string("exception of type ") + type->name()
                               : std::string("unknown exception");
    }
}

[[noreturn]] void onTerminate()
{
    // A failure while logging would call the handler again: the second time it only ends the program.
    static std::atomic<bool> entered{false};
    if (!entered.exchange(true)) {
        try {
            if (LogFile *log = LogFile::instance()) {
                log->logError("Unhandled exception: %s", currentExceptionText());
                dumpStack();
            }
        } catch (...) {
        }
    }
    std::abort();
}

} // namespace

void LogStackDumpSink::line(std::string_view text)
{
    log_.log("%s", std::string(text));
}

void LogStackDumpSink::print(std::string_view text)
{
    log_.write(text);
}

void dumpStack()
{
    LogFile *log = LogFile::instance();
    if (log == nullptr || !log->isEnabled())
        return;
    void *frames[kMaxDumpFrames];
    const int count = ::backtrace(frames, kMaxDumpFrames);
    // This function's own frame is left out: the dump starts at its caller, found by the address this
    // call returns to (a sanitizer's runtime puts a frame of its own before this one).
    const void *caller = __builtin_return_address(0);
    int first = 1;
    for (int i = 0; i < count; ++i)
        if (frames[i] == caller) {
            first = i;
            break;
        }
    std::vector<std::uintptr_t> pcs;
    for (int i = first; i < count; ++i)
        pcs.push_back(reinterpret_cast<std::uintptr_t>(frames[i]));
    LogStackDumpSink sink(*log);
    writeStackDump(pcs, false, sink);
}

void installSeTranslatorWithStackWalk()
{
    std::set_terminate(onTerminate);
    CrashDumper::translateFaultsOf(::gettid());
}

} // namespace zandrel
