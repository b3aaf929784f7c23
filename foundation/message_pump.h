#pragma once
#include <functional>

namespace zandrel {

// Long work on the user-interface thread (loading a library, importing a folder tree, waiting for the
// ticker window) calls pumpMessages() now and then so the windows keep painting. The toolkit's pump is a
// hook the program installs at start-up; the headless layers never see the toolkit, and without a hook
// (tests, headless use) pumping does nothing.
//
// A pump dispatches the pending events of the calling thread and answers false when the program was asked
// to quit while it ran.
using MessagePump = std::function<bool()>;

// Installs the pump; an empty function removes it. Done once at start-up, before other threads exist.
void setMessagePump(MessagePump pump);

// Runs the installed pump: true, or false when a request to quit came up. Call it on the user-interface
// thread only.
bool pumpMessages();

// Marks a stretch of code that dispatches the thread's events from deep inside other work (a pump, a wait
// for a page script): a handler run from there must not free what the work below it still uses. Held by
// pumpMessages() itself; nests.
class NestedPumpScope {
public:
    NestedPumpScope();
    ~NestedPumpScope();
    NestedPumpScope(const NestedPumpScope &) = delete;
    NestedPumpScope &operator=(const NestedPumpScope &) = delete;
};

// How many such stretches are running on the user-interface thread now; 0 in the main loop itself.
int nestedPumpDepth();

} // namespace zandrel
