#include "foundation/stack_dump.h"

#include "foundation/log_file.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <fmt/format.h>
#include <memory>
#include <string>
#include <typeinfo>

namespace zandrel {

namespace {

constexpr int kMaxFrames = 128;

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

void dumpStack()
{
    LogFile *log = LogFile::instance();
    if (log == nullptr || !log->isEnabled())
        return;
    void *frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    const std::unique_ptr<char *, decltype(&std::free)> symbols(::backtrace_symbols(frames, count),
                                                                &std::free);

    log->log("Dumping stack...");
    log->print("--# PC-------------- Symbol\n");
    for (int i = 0; i < count; ++i) {
        const char *symbol = symbols ? symbols.get()[i] : "(-nosymbols-)";
        // One write per frame, not print(): a long C++ symbol must not lose the line end to print's limit.
        log->write(fmt::format("{:3d} {:016x} {}\n", i, reinterpret_cast<std::uintptr_t>(frames[i]), symbol));
    }
}

void installSeTranslatorWithStackWalk()
{
    std::set_terminate(onTerminate);
}

} // namespace zandrel
