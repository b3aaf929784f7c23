#include "foundation/winerror.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace zandrel {

namespace {

// The system's text for an errno value, or empty when the code is not one the system knows
// (glibc answers "Unknown error N" for those, which describes nothing).
std::string systemText(int code)
{
    if (::strerrorname_np(code) == nullptr)
        return {};
    return std::generic_category().message(code);
}

std::string buildMessage(int code, const std::string &text)
{
    std::string message = text;
    const std::string system = systemText(code);
    if (!system.empty()) {
        if (!message.empty())
            message += ": ";
        message += system;
    }
    return message;
}

} // namespace

// errno is read in the first member initialiser, before any allocation for the texts can change it.
winerror::winerror() : code_(errno), message_(buildMessage(code_, {}))
{
}

winerror::winerror(int code) : code_(code), message_(buildMessage(code_, {}))
{
}

winerror::winerror(const std::string &text) : code_(errno), text_(text)
{
    message_ = buildMessage(code_, text_);
}

winerror::winerror(const char *text) : code_(errno), text_(text ? text : "")
{
    message_ = buildMessage(code_, text_);
}

winerror::winerror(int code, const std::string &text) : code_(code), text_(text)
{
    message_ = buildMessage(code_, text_);
}

} // namespace zandrel
