#pragma once
// One running instance per user and library. The first start holds a lock (flock) on "<name>.lock" in
// the user's own data folder for its whole life and listens on the Unix-domain socket "<name>.sock" in the
// runtime folder; a later start connects, hands over its argument in a hand-over frame
// (platform/handover_frame.h), waits for the acknowledgement and ends.
//
// The lock decides who is first, never a failed connect nor anything in the runtime folder: a socket file
// left by a crashed instance is removed by the next instance that gets the lock, and a runtime folder
// others can spoil only costs the hand-over. Two starts at the same moment make exactly one first
// instance; the other retries its connect until the first listens, without blocking past its deadline.
// Peers of another user (SO_PEERCRED) and frames that do not decode are refused without an answer and
// without reaching the receiver; a later start hands its argument only to a listener of its own user.

#include "platform/handover_frame.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zandrel::platform {

// The first instance's listening end. Its thread reads every connection at once, each within a deadline
// of its own, answers a whole frame and then calls the receiver on that thread (the receiver posts to the
// window); a frame whose answer cannot be sent is not handed on.
class InstanceServer {
public:
    using Receiver = std::function<void(Handover)>;
    using Logger = std::function<void(const std::string &)>;

    ~InstanceServer();
    InstanceServer(const InstanceServer &) = delete;
    InstanceServer &operator=(const InstanceServer &) = delete;

    // Starts taking connections; connections made before are kept waiting in the socket's backlog.
    void start(Receiver receiver, Logger logger = {});
    // Stops the thread; the socket and the lock stay until destruction.
    void stop();

    const std::filesystem::path &socketPath() const { return socketPath_; }

private:
    friend class InstanceClaimer;
    InstanceServer(int lockFd, int listenFd, std::filesystem::path socketPath);

    class Worker;
    int lockFd_;
    int listenFd_;
    std::filesystem::path socketPath_;
    std::unique_ptr<Worker> worker_;
};

struct InstanceClaim {
    enum class Role {
        // This process is the first instance: `server` holds the lock and the socket (no socket when
        // `message` says why).
        First,
        // The running instance took the argument: this start ends.
        HandedOver,
        // No instance answered in time, or the lock cannot be had: `message` says why.
        Failed,
    };
    // Why a claim failed: the program runs alone when it could not set up its lock, and ends when an
    // instance holds the lock but does not take the hand-over (whatever is on the socket).
    enum class Failure {
        None,
        CannotSetUp,
        NoAnswer,
    };
    Role role = Role::Failed;
    Failure failure = Failure::None;
    std::unique_ptr<InstanceServer> server;
    std::string message;
};

struct InstanceClaimOptions {
    // How long a later start waits, in all, for the first instance to listen and acknowledge.
    std::chrono::milliseconds deadline{5000};
};

// Becomes the first instance under `name`, deciding by the lock in `lockFolder`, or hands `handover` to
// the one that is through the socket in `socketFolder` (none when it is empty: the first instance then
// takes no hand-overs, and a later start cannot reach it).
InstanceClaim claimInstance(const std::filesystem::path &lockFolder,
                            const std::filesystem::path &socketFolder, std::string_view name,
                            const Handover &handover, const InstanceClaimOptions &options = {});
// The lock and the socket in one folder.
inline InstanceClaim claimInstance(const std::filesystem::path &folder, std::string_view name,
                                   const Handover &handover, const InstanceClaimOptions &options = {})
{
    return claimInstance(folder, folder, name, handover, options);
}

} // namespace zandrel::platform
