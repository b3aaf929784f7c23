#include "platform/single_instance.h"

#include "platform/unique_fd.h"
#include "tests/support/temp_home.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zandrel::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char *kName = "zandrel3";

// Collects what the server hands on, for the test thread to wait for.
class Inbox {
public:
    InstanceServer::Receiver receiver()
    {
        return [this](Handover handover) {
            std::lock_guard lock(mutex_);
            received_.push_back(std::move(handover));
            changed_.notify_all();
        };
    }
    bool waitForCount(std::size_t count, std::chrono::milliseconds timeout = 5000ms)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return received_.size() >= count; });
    }
    std::vector<Handover> received()
    {
        std::lock_guard lock(mutex_);
        return received_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Handover> received_;
};

// Runs `body` in a forked child and returns its exit code (-signal when a signal ended it).
template <typename Body> pid_t forkChild(Body body)
{
    pid_t pid = ::fork();
    if (pid == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    return pid;
}

int waitChild(pid_t pid)
{
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1000;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

constexpr int kExitFirst = 10;
constexpr int kExitHandedOver = 20;
constexpr int kExitFailed = 30;

int exitCodeOf(const InstanceClaim &claim)
{
    switch (claim.role) {
    case InstanceClaim::Role::First:
        return kExitFirst;
    case InstanceClaim::Role::HandedOver:
        return kExitHandedOver;
    case InstanceClaim::Role::Failed:
        break;
    }
    return kExitFailed;
}

TEST(SingleInstance, SecondStartHandsItsArgumentToTheFirst)
{
    test::TempDir dir;
    InstanceClaim first = claimInstance(dir.path(), kName, {});
    ASSERT_EQ(first.role, InstanceClaim::Role::First) << first.message;
    Inbox inbox;
    first.server->start(inbox.receiver());

    pid_t child = forkChild([&] {
        return exitCodeOf(claimInstance(dir.path(), kName, {u"feed:http://h/x", "tok"}));
    });
    EXPECT_EQ(waitChild(child), kExitHandedOver);
    ASSERT_TRUE(inbox.waitForCount(1));
    EXPECT_EQ(inbox.received()[0].argument, u"feed:http://h/x");
    EXPECT_EQ(inbox.received()[0].activationToken, "tok");

    // A start with no argument still reaches the first instance (which then shows its window).
    child = forkChild([&] { return exitCodeOf(claimInstance(dir.path(), kName, {})); });
    EXPECT_EQ(waitChild(child), kExitHandedOver);
    ASSERT_TRUE(inbox.waitForCount(2));
    EXPECT_TRUE(inbox.received()[1].argument.empty());
}

TEST(SingleInstance, StaleSocketOfAKilledInstanceDoesNotBlockTheNextStart)
{
    test::TempDir dir;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t holder = forkChild([&] {
        InstanceClaim claim = claimInstance(dir.path(), kName, {});
        char byte = claim.role == InstanceClaim::Role::First ? 'y' : 'n';
        (void)!::write(ready[1], &byte, 1);
        ::pause();
        return 0;
    });
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');
    ::kill(holder, SIGKILL);
    waitChild(holder);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_TRUE(std::filesystem::exists(dir / "zandrel3.sock"));

    InstanceClaim next = claimInstance(dir.path(), kName, {}, {.deadline = 2000ms});
    EXPECT_EQ(next.role, InstanceClaim::Role::First) << next.message;
}

TEST(SingleInstance, FirstThatNeverAnswersMakesTheSecondGiveUpByItsDeadline)
{
    test::TempDir dir;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The "first instance" holds the lock and listens, but never reads nor answers.
    pid_t mute = forkChild([&] {
        InstanceClaim claim = claimInstance(dir.path(), kName, {});
        if (claim.role != InstanceClaim::Role::First)
            return 1;
        char byte = 'y';
        (void)!::write(ready[1], &byte, 1);
        // The kernel completes connections into the backlog; nobody takes them.
        for (;;)
            ::pause();
    });
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);

    auto started = Clock::now();
    InstanceClaim second = claimInstance(dir.path(), kName, {u"x", ""}, {.deadline = 1500ms});
    auto took = Clock::now() - started;
    EXPECT_EQ(second.role, InstanceClaim::Role::Failed);
    EXPECT_EQ(second.failure, InstanceClaim::Failure::NoAnswer) << "the program ends rather than run twice";
    EXPECT_FALSE(second.message.empty());
    EXPECT_LT(took, 4000ms);
    EXPECT_GE(took, 1400ms);

    ::kill(mute, SIGKILL);
    waitChild(mute);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(SingleInstance, StartsAtTheSameMomentMakeOneFirstInstance)
{
    test::TempDir dir;
    constexpr int kStarts = 6;
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kStarts; ++i) {
        children.push_back(forkChild([&] {
            ::close(go[1]);
            char byte;
            (void)!::read(go[0], &byte, 1); // all start when the pipe closes
            InstanceClaim claim = claimInstance(dir.path(), kName, {u"x", ""}, {.deadline = 5000ms});
            if (claim.role == InstanceClaim::Role::First) {
                claim.server->start({});
                // Stay long enough for every other start to hand over.
                std::this_thread::sleep_for(2000ms);
            }
            return exitCodeOf(claim);
        }));
    }
    ::close(go[0]);
    ::close(go[1]);
    int firsts = 0;
    int handedOver = 0;
    for (pid_t child : children) {
        int code = waitChild(child);
        firsts += code == kExitFirst;
        handedOver += code == kExitHandedOver;
    }
    EXPECT_EQ(firsts, 1);
    EXPECT_EQ(handedOver, kStarts - 1);
}

TEST(SingleInstance, GarbageOnTheSocketReachesNoReceiverAndTheServerGoesOn)
{
    test::TempDir dir;
    InstanceClaim first = claimInstance(dir.path(), kName, {});
    ASSERT_EQ(first.role, InstanceClaim::Role::First);
    Inbox inbox;
    first.server->start(inbox.receiver());

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = first.server->socketPath().native();
    std::copy(path.begin(), path.end(), address.sun_path);
    for (std::string garbage : {std::string("GET / HTTP/1.0\r\n\r\n"),
                                std::string("ZHO3\x01\x00\x00\x00\xff\xff\xff\x7f\x00\x00\x00\x00", 16)}) {
        UniqueFd peer(::socket(AF_UNIX, SOCK_STREAM, 0));
        ASSERT_EQ(::connect(peer.get(), reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ASSERT_EQ(::send(peer.get(), garbage.data(), garbage.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(garbage.size()));
        char answer[8];
        EXPECT_EQ(::recv(peer.get(), answer, sizeof answer, 0), 0) << "refused without an answer";
    }
    InstanceClaim good = claimInstance(dir.path(), kName, {u"after", ""});
    EXPECT_EQ(good.role, InstanceClaim::Role::HandedOver);
    ASSERT_TRUE(inbox.waitForCount(1));
    EXPECT_EQ(inbox.received().size(), 1u);
    EXPECT_EQ(inbox.received()[0].argument, u"after");
}

UniqueFd connectTo(const std::filesystem::path &socketPath)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string &path = socketPath.native();
    std::copy(path.begin(), path.end(), address.sun_path);
    UniqueFd peer(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (::connect(peer.get(), reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        peer.reset();
    return peer;
}

// Peers that connect and send nothing (a stuck earlier start) are read alongside a real hand-over, which
// is answered at once.
TEST(SingleInstance, IdlePeersDoNotHoldUpAHandOver)
{
    test::TempDir dir;
    InstanceClaim first = claimInstance(dir.path(), kName, {});
    ASSERT_EQ(first.role, InstanceClaim::Role::First);
    Inbox inbox;
    first.server->start(inbox.receiver());
    std::vector<UniqueFd> idle;
    for (int i = 0; i < 3; ++i) {
        idle.push_back(connectTo(first.server->socketPath()));
        ASSERT_TRUE(idle.back().valid());
    }
    // One that sends half a header and stops.
    idle.push_back(connectTo(first.server->socketPath()));
    ASSERT_EQ(::send(idle.back().get(), "ZHO3\x01", 5, MSG_NOSIGNAL), 5);

    const auto started = Clock::now();
    InstanceClaim later = claimInstance(dir.path(), kName, {u"feed:http://h/x", ""}, {.deadline = 5000ms});
    EXPECT_EQ(later.role, InstanceClaim::Role::HandedOver) << later.message;
    EXPECT_LT(Clock::now() - started, 1000ms);
    ASSERT_TRUE(inbox.waitForCount(1));
    EXPECT_EQ(inbox.received()[0].argument, u"feed:http://h/x");
}

// A frame whose sender is gone before the answer could be sent (it gave up and told its user so) is not
// acted on.
TEST(SingleInstance, AHandOverWhoseAnswerCannotBeSentIsDropped)
{
    test::TempDir dir;
    InstanceClaim first = claimInstance(dir.path(), kName, {});
    ASSERT_EQ(first.role, InstanceClaim::Role::First);
    {
        // Sent and closed while the first instance does not read yet: the connection waits in the backlog.
        UniqueFd gone = connectTo(first.server->socketPath());
        const std::string frame = encodeHandover({u"gave up", ""});
        ASSERT_EQ(::send(gone.get(), frame.data(), frame.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(frame.size()));
    }
    Inbox inbox;
    std::vector<std::string> logged;
    std::mutex logMutex;
    first.server->start(inbox.receiver(), [&](const std::string &line) {
        std::lock_guard lock(logMutex);
        logged.push_back(line);
    });
    InstanceClaim later = claimInstance(dir.path(), kName, {u"answered", ""});
    EXPECT_EQ(later.role, InstanceClaim::Role::HandedOver);
    ASSERT_TRUE(inbox.waitForCount(1));
    std::this_thread::sleep_for(100ms);
    ASSERT_EQ(inbox.received().size(), 1u);
    EXPECT_EQ(inbox.received()[0].argument, u"answered");
    std::lock_guard lock(logMutex);
    EXPECT_EQ(logged.size(), 1u);
}

// A listener of another user on the socket (a runtime folder others could write to, a planted socket)
// gets no byte of the argument, which may carry a password: the start runs alone.
TEST(SingleInstance, AListenerOfAnotherUserGetsNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to listen as another user";
    test::TempDir dir;
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    pid_t planted = forkChild([&] {
        // The lock as the first instance would hold it, and a socket bound beside it that starts to
        // listen as "nobody": the kernel records the listener's credentials when it starts to listen.
        InstanceClaim claim = claimInstance(dir.path(), kName, {});
        UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = (dir / "other.sock").native();
        std::copy(path.begin(), path.end(), address.sun_path);
        if (claim.role != InstanceClaim::Role::First ||
            ::bind(listener.get(), reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0 ||
            ::listen(listener.get(), 8) != 0) {
            char failed = 'n';
            (void)!::write(report[1], &failed, 1);
            return 1;
        }
        char ready = 'y';
        (void)!::write(report[1], &ready, 1);
        for (;;) {
            UniqueFd peer(::accept(listener.get(), nullptr, nullptr));
            char byte;
            const ssize_t got = ::recv(peer.get(), &byte, 1, 0);
            char heard = got > 0 ? 'x' : '0';
            (void)!::write(report[1], &heard, 1);
        }
    });
    char byte = 0;
    ASSERT_EQ(::read(report[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');
    // The other user's socket in the place of the instance socket.
    std::filesystem::rename(dir / "other.sock", dir / "zandrel3.sock");

    const auto started = Clock::now();
    InstanceClaim later =
        claimInstance(dir.path(), kName, {u"feed://user:secret@h/x", ""}, {.deadline = 1000ms});
    EXPECT_EQ(later.role, InstanceClaim::Role::Failed);
    EXPECT_EQ(later.failure, InstanceClaim::Failure::NoAnswer)
        << "the lock is held: the start never runs too";
    EXPECT_EQ(later.message, "the instance socket belongs to another user");
    EXPECT_LT(Clock::now() - started, 3000ms);
    // The listener saw every connection close without a byte.
    ASSERT_EQ(::read(report[0], &byte, 1), 1);
    EXPECT_EQ(byte, '0');

    ::kill(planted, SIGKILL);
    waitChild(planted);
    ::close(report[1]);
    for (char heard = 0; ::read(report[0], &heard, 1) == 1;)
        EXPECT_EQ(heard, '0');
    ::close(report[0]);
}

TEST(SingleInstance, AFolderWithoutRoomForTheLockIsASetUpFailure)
{
    test::TempDir dir;
    auto started = Clock::now();
    InstanceClaim claim = claimInstance(dir / "missing", kName, {u"x", ""});
    EXPECT_EQ(claim.role, InstanceClaim::Role::Failed);
    EXPECT_EQ(claim.failure, InstanceClaim::Failure::CannotSetUp) << "the program then runs alone";
    EXPECT_FALSE(claim.message.empty());
    EXPECT_LT(Clock::now() - started, 1000ms) << "no waiting for an instance that cannot exist";
}

// The lock alone decides who runs: without a usable socket folder (a path over the kernel's limit, a
// runtime folder another user made first, none at all) the holder of the lock runs and takes no
// hand-overs, and a later start ends by its deadline instead of running beside it.
TEST(SingleInstance, WithoutASocketTheLockStillKeepsALaterStartFromRunning)
{
    test::TempDir locks;
    test::TempDir runtime;
    const std::filesystem::path deep = runtime / std::string(120, 'd');
    std::filesystem::create_directory(deep);
    const std::filesystem::path noFolder;
    for (const std::filesystem::path &socketFolder : {deep, noFolder}) {
        SCOPED_TRACE(socketFolder.string());
        InstanceClaim first = claimInstance(locks.path(), socketFolder, kName, {});
        ASSERT_EQ(first.role, InstanceClaim::Role::First) << first.message;
        EXPECT_FALSE(first.message.empty()) << "it says why it takes no hand-overs";
        first.server->start({});
        for (const std::filesystem::path &laterSocketFolder : {deep, noFolder, runtime.path()}) {
            const auto started = Clock::now();
            InstanceClaim later =
                claimInstance(locks.path(), laterSocketFolder, kName, {u"x", ""}, {.deadline = 300ms});
            EXPECT_EQ(later.role, InstanceClaim::Role::Failed);
            EXPECT_EQ(later.failure, InstanceClaim::Failure::NoAnswer) << later.message;
            EXPECT_LT(Clock::now() - started, 2000ms);
        }
    }
}

// A first instance that is stopped (SIGSTOP, a debugger) takes no connections; once its backlog is full a
// blocking connect would wait for room without end. The later start gives up by its deadline.
TEST(SingleInstance, AFullBacklogMakesTheLaterStartGiveUpByItsDeadline)
{
    test::TempDir locks;
    test::TempDir runtime;
    // The first instance's lock, and its socket that never accepts.
    UniqueFd lock(::open((locks / "zandrel3.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(lock.valid());
    ASSERT_EQ(::flock(lock.get(), LOCK_EX | LOCK_NB), 0);
    UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (runtime / "zandrel3.sock").native();
    std::copy(path.begin(), path.end(), address.sun_path);
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener.get(), 0), 0);
    std::vector<UniqueFd> waiting;
    for (;;) {
        UniqueFd peer(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (::connect(peer.get(), reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ASSERT_EQ(errno, EAGAIN) << "the backlog is full";
            break;
        }
        waiting.push_back(std::move(peer));
        ASSERT_LT(waiting.size(), 1000u);
    }

    const auto started = Clock::now();
    const pid_t later = forkChild([&] {
        ::alarm(20); // a start that blocks is ended here, and the test fails below
        InstanceClaim claim =
            claimInstance(locks.path(), runtime.path(), kName, {u"x", ""}, {.deadline = 1000ms});
        return claim.failure == InstanceClaim::Failure::NoAnswer ? exitCodeOf(claim) : 1;
    });
    EXPECT_EQ(waitChild(later), kExitFailed);
    EXPECT_LT(Clock::now() - started, 3000ms);
    EXPECT_GE(Clock::now() - started, 900ms) << "it went on trying until its deadline";
}

TEST(SingleInstance, EndingTheFirstInstanceRemovesItsSocketAndFreesTheLock)
{
    test::TempDir dir;
    {
        InstanceClaim first = claimInstance(dir.path(), kName, {});
        ASSERT_EQ(first.role, InstanceClaim::Role::First);
        first.server->start({});
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "zandrel3.sock"));
    InstanceClaim again = claimInstance(dir.path(), kName, {}, {.deadline = 1000ms});
    EXPECT_EQ(again.role, InstanceClaim::Role::First);
}

} // namespace
} // namespace zandrel::platform
