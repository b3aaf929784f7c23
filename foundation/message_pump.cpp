#include "foundation/message_pump.h"

#include <mutex>

namespace zandrel {

namespace {

std::mutex pumpLock;
MessagePump installedPump;
// Touched on the user-interface thread only.
int pumpDepth = 0;

} // namespace

void setMessagePump(MessagePump pump)
{
    std::lock_guard lock(pumpLock);
    installedPump = std::move(pump);
}

NestedPumpScope::NestedPumpScope()
{
    ++pumpDepth;
}

NestedPumpScope::~NestedPumpScope()
{
    --pumpDepth;
}

int nestedPumpDepth()
{
    return pumpDepth;
}

bool pumpMessages()
{
    NestedPumpScope scope;
    MessagePump pump;
    {
        // A copy, called without the lock: the events a pump dispatches may pump again.
        std::lock_guard lock(pumpLock);
        pump = installedPump;
    }
    return pump ? pump() : true;
}

} // namespace zandrel
