#include "platform/single_instance.h"

#include "platform/unique_fd.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zandrel::platform {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// How long the first instance waits for a connected peer's frame; each connection has its own.
constexpr auto kFrameReadDeadline = 2000ms;
// How long the first instance tries to send its acknowledgement (four bytes into an empty socket).
constexpr auto kAckDeadline = 500ms;
// Connections read at the same time; beyond, the oldest is given up. A later start's hand-over is read
// alongside peers that send nothing, never behind them.
constexpr std::size_t kMaxOpenConnections = 32;
// How often a later start looks again for a first instance that is starting or ending.
constexpr auto kRetryPause = 50ms;

std::string errnoText(const char *what, int error)
{
    return std::string(what) + ": " + std::strerror(error);
}

bool makeAddress(const fs::path &path, sockaddr_un &address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const std::string &text = path.native();
    if (text.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

int remainingMs(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` on fd until the deadline; false on time-out or error.
bool waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd entry{fd, events, 0};
        int ready = ::poll(&entry, 1, remainingMs(deadline));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

bool sendAll(int fd, std::string_view bytes, Clock::time_point deadline)
{
    while (!bytes.empty()) {
        if (!waitFor(fd, POLLOUT, deadline))
            return false;
        ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Reads until `enough` says the bytes are complete, the peer closes, or the deadline passes.
template <typename Enough>
std::string receiveUntil(int fd, std::size_t cap, Clock::time_point deadline, Enough enough)
{
    std::string bytes;
    char buffer[4096];
    while (bytes.size() < cap && !enough(bytes)) {
        if (!waitFor(fd, POLLIN, deadline))
            break;
        ssize_t got = ::recv(fd, buffer, std::min(sizeof buffer, cap - bytes.size()), MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

bool peerIsThisUser(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           credentials.uid == ::geteuid();
}

UniqueFd openLockFile(const fs::path &path, std::string &error)
{
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid())
        error = errnoText("cannot open the instance lock", errno);
    return fd;
}

bool tryLock(int fd)
{
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

UniqueFd listenOn(const fs::path &path, std::string &error)
{
    sockaddr_un address;
    if (!makeAddress(path, address)) {
        error = "the instance socket's path is too long";
        return {};
    }
    // We hold the lock: a socket file here was left by an instance that is gone.
    ::unlink(path.c_str());
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) {
        error = errnoText("cannot make the instance socket", errno);
        return {};
    }
    if (::bind(fd.get(), reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(fd.get(), 8) != 0) {
        error = errnoText("cannot listen on the instance socket", errno);
        return {};
    }
    return fd;
}

enum class HandOverOutcome { Acknowledged, NoListener, NoAnswer, ForeignListener };

// Connects without blocking past the deadline: a first instance that is stopped, or too busy to take
// connections, has a full backlog, where a blocking connect would wait for room without end.
enum class ConnectOutcome { Connected, NoListener, Full };

ConnectOutcome connectBy(int fd, const sockaddr_un &address, Clock::time_point deadline)
{
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
        return ConnectOutcome::Connected;
    if (errno == EAGAIN)
        return ConnectOutcome::Full;
    if (errno != EINPROGRESS && errno != EINTR)
        return ConnectOutcome::NoListener;
    if (!waitFor(fd, POLLOUT, deadline))
        return ConnectOutcome::Full;
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
        return error == EAGAIN ? ConnectOutcome::Full : ConnectOutcome::NoListener;
    return ConnectOutcome::Connected;
}

HandOverOutcome handOver(const fs::path &path, const std::string &frame, Clock::time_point deadline)
{
    sockaddr_un address;
    if (path.empty() || !makeAddress(path, address))
        return HandOverOutcome::NoListener;
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.valid())
        return HandOverOutcome::NoListener;
    switch (connectBy(fd.get(), address, deadline)) {
    case ConnectOutcome::Connected:
        break;
    case ConnectOutcome::Full:
        return HandOverOutcome::NoAnswer;
    case ConnectOutcome::NoListener:
        return HandOverOutcome::NoListener;
    }
    // The argument may carry a password: it goes only to a listener of this user.
    if (!peerIsThisUser(fd.get()))
        return HandOverOutcome::ForeignListener;
    if (!sendAll(fd.get(), frame, deadline))
        return HandOverOutcome::NoAnswer;
    std::string answer = receiveUntil(fd.get(), kHandoverAck.size(), deadline, [](const std::string &bytes) {
        return bytes.size() >= kHandoverAck.size();
    });
    return answer == kHandoverAck ? HandOverOutcome::Acknowledged : HandOverOutcome::NoAnswer;
}

} // namespace

// The server's thread and the pipe that wakes it for stopping. It reads every connection at once, each
// within its own deadline, so that peers that connect and send nothing cannot hold up a later start.
class InstanceServer::Worker {
public:
    Worker(int listenFd, Receiver receiver, Logger logger)
        : listenFd_(listenFd), receiver_(std::move(receiver)), logger_(std::move(logger))
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
            throw std::system_error(errno, std::generic_category(), "InstanceServer::start");
        wakeRead_.reset(fds[0]);
        wakeWrite_.reset(fds[1]);
        thread_ = std::thread([this] { run(); });
    }
    ~Worker()
    {
        char byte = 1;
        while (::write(wakeWrite_.get(), &byte, 1) < 0 && errno == EINTR) {
        }
        thread_.join();
    }
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

private:
    struct Connection {
        UniqueFd fd;
        Clock::time_point deadline;
        std::string bytes;
    };

    void run()
    {
        std::vector<pollfd> entries;
        for (;;) {
            entries.assign({{listenFd_, POLLIN, 0}, {wakeRead_.get(), POLLIN, 0}});
            for (const Connection &connection : open_)
                entries.push_back({connection.fd.get(), POLLIN, 0});
            if (::poll(entries.data(), entries.size(), nextTimeoutMs()) < 0) {
                if (errno == EINTR)
                    continue;
                log(errnoText("instance socket: poll failed", errno));
                return;
            }
            if (entries[1].revents != 0)
                return;
            // Readable connections first, by their place in the list before anything is added or removed.
            std::vector<bool> finished(open_.size(), false);
            for (std::size_t i = 0; i < open_.size(); ++i) {
                if (entries[i + 2].revents != 0)
                    finished[i] = readFrom(open_[i]);
            }
            const auto now = Clock::now();
            for (std::size_t i = open_.size(); i-- > 0;) {
                if (finished[i] || now >= open_[i].deadline)
                    open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(i));
            }
            if (entries[0].revents & POLLIN)
                takeConnection();
        }
    }

    int nextTimeoutMs() const
    {
        if (open_.empty())
            return -1;
        Clock::time_point first = open_.front().deadline;
        for (const Connection &connection : open_)
            first = std::min(first, connection.deadline);
        return remainingMs(first) + 1;
    }

    void takeConnection()
    {
        UniqueFd peer(::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!peer.valid())
            return;
        if (!peerIsThisUser(peer.get())) {
            log("instance socket: refused a peer of another user");
            return;
        }
        if (open_.size() >= kMaxOpenConnections) {
            log("instance socket: too many connections at once, the oldest was given up");
            open_.erase(open_.begin());
        }
        open_.push_back({std::move(peer), Clock::now() + kFrameReadDeadline, {}});
    }

    // Reads what arrived; true when the connection is done with (answered, refused or gone).
    bool readFrom(Connection &connection)
    {
        constexpr std::size_t cap = kHandoverHeaderSize + kHandoverMaxTextBytes + kHandoverMaxTokenBytes;
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::recv(connection.fd.get(), buffer,
                                       std::min(sizeof buffer, cap - connection.bytes.size()), MSG_DONTWAIT);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && errno == EAGAIN)
                break;
            if (got <= 0)
                return finish(connection);
            connection.bytes.append(buffer, static_cast<std::size_t>(got));
            if (connection.bytes.size() >= cap)
                break;
        }
        if (connection.bytes.size() < cap &&
            decodeHandover(connection.bytes).status == HandoverDecodeStatus::Incomplete)
            return false;
        return finish(connection);
    }

    // Answers a whole frame and hands it on, or refuses what is not one. A frame whose answer cannot be
    // sent is dropped: its sender has given up and told its user so.
    bool finish(Connection &connection)
    {
        HandoverDecodeResult decoded = decodeHandover(connection.bytes);
        if (decoded.status != HandoverDecodeStatus::Ok) {
            log(std::string("instance socket: refused a hand-over: ") +
                describeHandoverStatus(decoded.status));
            return true;
        }
        if (!sendAll(connection.fd.get(), kHandoverAck, Clock::now() + kAckDeadline)) {
            log("instance socket: the later start was gone before its answer; its hand-over is dropped");
            return true;
        }
        connection.fd.reset();
        if (receiver_)
            receiver_(std::move(decoded.handover));
        return true;
    }

    void log(const std::string &line)
    {
        if (logger_)
            logger_(line);
    }

    int listenFd_;
    Receiver receiver_;
    Logger logger_;
    UniqueFd wakeRead_;
    UniqueFd wakeWrite_;
    std::vector<Connection> open_;
    std::thread thread_;
};

InstanceServer::InstanceServer(int lockFd, int listenFd, fs::path socketPath)
    : lockFd_(lockFd), listenFd_(listenFd), socketPath_(std::move(socketPath))
{
}

InstanceServer::~InstanceServer()
{
    stop();
    // Remove the socket while the lock is still held, so that no later instance's socket goes with it.
    if (listenFd_ >= 0) {
        ::unlink(socketPath_.c_str());
        ::close(listenFd_);
    }
    ::close(lockFd_);
}

void InstanceServer::start(Receiver receiver, Logger logger)
{
    if (!worker_ && listenFd_ >= 0)
        worker_ = std::make_unique<Worker>(listenFd_, std::move(receiver), std::move(logger));
}

void InstanceServer::stop()
{
    worker_.reset();
}

// Builds the server once the lock and the socket are ours (InstanceServer's constructor is private).
class InstanceClaimer {
public:
    static std::unique_ptr<InstanceServer> make(UniqueFd lock, UniqueFd listener, fs::path socketPath)
    {
        return std::unique_ptr<InstanceServer>(
            new InstanceServer(lock.release(), listener.release(), std::move(socketPath)));
    }
};

InstanceClaim claimInstance(const fs::path &lockFolder, const fs::path &socketFolder, std::string_view name,
                            const Handover &handover, const InstanceClaimOptions &options)
{
    InstanceClaim claim;
    fs::path lockPath = lockFolder / (std::string(name) + ".lock");
    fs::path socketPath = socketFolder.empty() ? fs::path() : socketFolder / (std::string(name) + ".sock");
    claim.failure = InstanceClaim::Failure::CannotSetUp;
    UniqueFd lock = openLockFile(lockPath, claim.message);
    if (!lock.valid())
        return claim;

    const std::string frame = encodeHandover(handover);
    auto deadline = Clock::now() + options.deadline;
    bool connected = false;
    bool foreign = false;
    for (;;) {
        if (tryLock(lock.get())) {
            // The lock makes this the first instance; without a socket it takes no hand-overs, and the
            // message says why.
            claim.message.clear();
            UniqueFd listener = socketPath.empty() ? UniqueFd() : listenOn(socketPath, claim.message);
            if (socketPath.empty())
                claim.message = "no folder for the instance socket";
            claim.role = InstanceClaim::Role::First;
            claim.failure = InstanceClaim::Failure::None;
            claim.server = InstanceClaimer::make(std::move(lock), std::move(listener),
                                                 claim.message.empty() ? socketPath : fs::path());
            return claim;
        }
        HandOverOutcome outcome = handOver(socketPath, frame, deadline);
        if (outcome == HandOverOutcome::Acknowledged) {
            claim.role = InstanceClaim::Role::HandedOver;
            claim.failure = InstanceClaim::Failure::None;
            claim.message.clear();
            return claim;
        }
        // A listener of another user gets nothing; the instance that holds the lock may still start to
        // listen in its place until the deadline.
        foreign = foreign || outcome == HandOverOutcome::ForeignListener;
        connected = connected || outcome == HandOverOutcome::NoAnswer;
        if (Clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(kRetryPause);
    }
    // Another instance holds the lock: this start never runs beside it.
    claim.failure = InstanceClaim::Failure::NoAnswer;
    claim.message = foreign     ? "the instance socket belongs to another user"
                    : connected ? "the running instance does not answer"
                                : "the running instance does not listen";
    return claim;
}

} // namespace zandrel::platform
