#pragma once
// The updater's automation object on the session bus. A client of the same user asks the factory object
// for an object and later releases it; while any client holds one, the updater keeps its dialog alive
// (hidden instead of closed) and ends only after the last holder let go. A client that leaves the bus
// (it ended, or crashed) releases what it held.
//
//   bus name          updater.Application
//   factory           /updater/Application, interface updater.Application:
//                       CreateInstance() -> (o object)   a new object, held by the caller
//                       Release(o object)                lets go of one the caller holds
//   each object       /updater/Application/<n>, interface updater.Iupdater, which has no members
//
// Only the session bus; every call is answered only after the bus daemon confirmed that the caller runs
// as this process's user (org.freedesktop.DBus.GetConnectionUnixUser), others get AccessDenied. GDBus
// only, no toolkit: everything runs on the main context that was the thread's default at start(), which
// the toolkit's main loop runs; nothing blocks it (the bus is reached and the name owned asynchronously).
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace updater {

class AutomationServer {
public:
    struct Callbacks {
        // The number of objects held changed (to 0 when the last holder released it or left the bus).
        std::function<void(std::size_t held)> heldChanged;
        // The name was owned (true) or could not be owned or was lost (false).
        std::function<void(bool owned)> nameOwned;
    };

    // Starts reaching the session bus at this address (empty: the user's session bus) and owning the name.
    static std::unique_ptr<AutomationServer> start(Callbacks callbacks, const std::string &busAddress = {});
    ~AutomationServer();

    AutomationServer(const AutomationServer &) = delete;
    AutomationServer &operator=(const AutomationServer &) = delete;

    std::size_t held() const;
    bool nameOwned() const;

    struct State;

private:
    explicit AutomationServer(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace updater
