#pragma once
#include <exception>
#include <string>

namespace zandrel {

// An operating-system failure as an exception: the errno value of the failed call and, when the caller gives
// one, a description of the operation. what() reads "<description>: <system text>", the description alone
// when the system has no text for the code, or the bare system text without a description.
class winerror : public std::exception {
public:
    // Takes errno as it stands at construction.
    winerror();
    explicit winerror(int code);
    explicit winerror(const std::string &text);
    explicit winerror(const char *text);
    winerror(int code, const std::string &text);

    const char *what() const noexcept override { return message_.c_str(); }
    int code() const noexcept { return code_; }
    const std::string &text() const noexcept { return text_; }

private:
    int code_;
    std::string message_;
    std::string text_;
};

} // namespace zandrel
