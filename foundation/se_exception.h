#pragma once
#include <cstdint>
#include <exception>

namespace zandrel {

// A processor fault described as an exception: the fault number, its code and the address where it
// happened. A fault is not thrown as a C++ exception here (unwinding out of a signal handler is not safe):
// the crash handler writes what the catch site would log ("Exception <number> at <address> (code <code>)")
// for a fault on the window's thread and ends the program through the crash report. Nothing in the
// program throws this type; it stays for code that describes a fault it has caught by other means, and
// for the start-up code that catches it.
class SE_Exception : public std::exception {
public:
    SE_Exception(std::uint32_t number, std::uint32_t code, std::uintptr_t address) noexcept
        : number_(number), code_(code), address_(address)
    {
    }

    const char *what() const noexcept override { return "Processor fault"; }
    std::uint32_t number() const noexcept { return number_; }
    std::uint32_t code() const noexcept { return code_; }
    std::uintptr_t address() const noexcept { return address_; }

private:
    std::uint32_t number_;
    std::uint32_t code_;
    std::uintptr_t address_;
};

} // namespace zandrel
