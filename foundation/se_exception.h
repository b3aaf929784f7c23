#pragma once
#include <cstdint>
#include <exception>

namespace zandrel {

// A processor fault described as an exception: the fault number, its code and the address where it
// happened. On Linux a fault cannot be turned into a C++ exception (it ends the program through the crash
// report instead), so nothing in the program throws this type; it stays for code that describes a fault
// it has caught by other means, and for the start-up code that catches it.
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
