/*
 * Starts a forked dbus-daemon and reads its first printed line as the bus address and its second
 * as the daemon's process id; the destructor signals only a positive id.
 */
#include "tests/support/private_session_bus.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zandrel::test {

PrivateSessionBus::PrivateSessionBus()
{
    FILE *out = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
    if (!out)
        return;
    char line[512] = {};
    if (std::fgets(line, sizeof line, out))
        address_ = std::string(line, std::strcspn(line, "\n"));
    if (std::fgets(line, sizeof line, out))
        pid_ = std::atoi(line);
    pclose(out);
}

PrivateSessionBus::~PrivateSessionBus()
{
    if (pid_ > 0)
        kill(pid_, SIGTERM);
}

} // namespace zandrel::test
