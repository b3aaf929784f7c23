#pragma once
// A session bus of the test's own: a dbus-daemon started for the test and ended with it (by its process
// id, which the daemon prints).
#include <string>

namespace zandrel::test {

class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    const std::string &address() const { return address_; }
    bool ok() const { return !address_.empty() && pid_ > 0; }

private:
    std::string address_;
    int pid_ = 0;
};

} // namespace zandrel::test
