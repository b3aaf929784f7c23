#include "foundation/message_pump.h"

#include <mutex>

namespace zandrel {

namespace {

std::mutex pumpLock;
MessagePump installedPump;

} // namespace

void setMessagePump(MessagePump pump)
{
    std::lock_guard lock(pumpLock);
    installedPump = std::move(pump);
}

bool pumpMessages()
{
    MessagePump pump;
    {
        // A copy, called without the lock: the events a pump dispatches may pump again.
        std::lock_guard lock(pumpLock);
        pump = installedPump;
    }
    return pump ? pump() : true;
}

} // namespace zandrel
