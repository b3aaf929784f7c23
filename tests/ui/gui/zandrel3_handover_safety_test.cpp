// What a local peer or a link can make the built zandrel3 do at its start: a listener of another user (or
// any listener in a runtime folder others can enter) gets nothing of a later start's argument, which then
// runs alone; idle connections to the running instance do not stop a real hand-over; a "feed:" link that
// reads as a path is refused; and no password of a credentialed address reaches the log.
#include "platform/single_instance.h"
#include "platform/unique_fd.h"
#include "tests/support/local_http_server.h"
#include "tests/support/temp_home.h"
#include "tests/ui/gui/program_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using zandrel::platform::UniqueFd;
using zandrel::test::readFile;
using zandrel::test::startProgram;
using zandrel::test::waitForExit;
using zandrel::test::waitUntil;

const char *const kPassword = "pw-4711-secret";

sockaddr_un socketAddress(const fs::path &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string &text = path.native();
    std::copy(text.begin(), text.end(), address.sun_path);
    return address;
}

UniqueFd connectTo(const fs::path &path)
{
    const sockaddr_un address = socketAddress(path);
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (::connect(fd.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        fd.reset();
    return fd;
}

class Zandrel3HandoverSafety : public zandrel::test::ProgramStartTest {
protected:
    ~Zandrel3HandoverSafety() override
    {
        for (pid_t pid : running) {
            ::kill(pid, SIGTERM);
            waitForExit(pid, 30s);
        }
    }

    bool logHas(const std::string &text) const { return log().find(text) != std::string::npos; }

    // The address with a user name and password, as a "feed:" link.
    std::string credentialedLink() const
    {
        return "feed://alice:" + std::string(kPassword) + "@127.0.0.1:" + std::to_string(server.port()) +
               "/feed.xml";
    }

    pid_t start(const std::vector<std::string> &arguments = {})
    {
        const pid_t pid = startProgram(ZANDREL3_PROGRAM, arguments);
        if (pid > 0)
            running.push_back(pid);
        return pid;
    }

    bool waitForWindow() const
    {
        return waitUntil([&] { return logHas("InitInstance() exiting"); }, 30s);
    }

    std::vector<pid_t> running;
};

} // namespace

// A runtime folder that others may enter is not used: the instance socket planted there (a listener
// waiting) is not even connected to. The lock beside the library decides: the start runs, and says that a
// later start cannot hand over to it.
TEST_F(Zandrel3HandoverSafety, ARuntimeFolderOpenToOthersIsNotUsedForTheSocket)
{
    ASSERT_EQ(::chmod(home.runtimeDir().c_str(), 0777), 0);
    const sockaddr_un address = socketAddress(home.runtimeDir() / "zandrel3.sock");
    UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener.get(), 8), 0);

    ASSERT_GT(start({credentialedLink()}), 0);
    ASSERT_TRUE(waitForWindow()) << log();
    EXPECT_TRUE(logHas("Single instance: ")) << log();
    EXPECT_TRUE(logHas("a later start cannot hand over to this one")) << log();
    EXPECT_EQ(::accept(listener.get(), nullptr, nullptr), -1) << "nobody connected to the planted socket";
    EXPECT_FALSE(logHas(kPassword));
}

// The user's instance holds the lock beside the library, and a listener of another user sits on the
// instance socket: it gets a connection closed at once, without a byte, and the start does not run
// beside the instance on the same library.
TEST_F(Zandrel3HandoverSafety, AListenerOfAnotherUserGetsNothingAndTheStartDoesNotRunTwice)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to listen as another user";
    fs::create_directories(data);
    fs::permissions(data, fs::perms::owner_all);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t planted = ::fork();
    if (planted == 0) {
        // The lock as the first instance holds it, and a socket that starts to listen as "nobody": the
        // kernel records the listener's credentials when it starts to listen.
        zandrel::platform::InstanceClaim claim =
            zandrel::platform::claimInstance(data, home.runtimeDir(), "zandrel3", {});
        UniqueFd other(::socket(AF_UNIX, SOCK_STREAM, 0));
        const sockaddr_un address = socketAddress(home.runtimeDir() / "other.sock");
        char status = 'y';
        if (claim.role != zandrel::platform::InstanceClaim::Role::First ||
            ::bind(other.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
            ::rename((home.runtimeDir() / "other.sock").c_str(),
                     (home.runtimeDir() / "zandrel3.sock").c_str()) != 0 ||
            ::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0 ||
            ::listen(other.get(), 8) != 0)
            status = 'n';
        (void)!::write(report[1], &status, 1);
        for (;;) {
            UniqueFd peer(::accept(other.get(), nullptr, nullptr));
            char byte;
            const char heard = ::recv(peer.get(), &byte, 1, 0) > 0 ? 'x' : '0';
            (void)!::write(report[1], &heard, 1);
        }
    }
    ASSERT_GT(planted, 0);
    char status = 0;
    ASSERT_EQ(::read(report[0], &status, 1), 1);
    ASSERT_EQ(status, 'y');

    ASSERT_GT(start({credentialedLink()}), 0);
    // It tells the user in a message box, which this test does not answer.
    EXPECT_TRUE(waitUntil(
        [&] { return logHas("Single instance: the instance socket belongs to another user"); }, 15s))
        << log();
    EXPECT_FALSE(logHas("InitInstance() exiting")) << "no window on the same library";
    EXPECT_FALSE(fs::exists(data / "zandrel.db"));
    char heard = 0;
    ASSERT_EQ(::read(report[0], &heard, 1), 1);
    EXPECT_EQ(heard, '0') << "the other user's listener got a byte";
    EXPECT_FALSE(logHas(kPassword));
    ::kill(planted, SIGKILL);
    waitForExit(planted, 5s);
    ::close(report[1]);
    ::fcntl(report[0], F_SETFL, O_NONBLOCK);
    for (char more = 0; ::read(report[0], &more, 1) == 1;)
        EXPECT_EQ(more, '0') << "the other user's listener got a byte";
    ::close(report[0]);
}

// Peers that connect to the running instance and send nothing (a stuck earlier start) do not hold up a
// real hand-over within the later start's wait.
TEST_F(Zandrel3HandoverSafety, IdleConnectionsDoNotStopAHandOver)
{
    ASSERT_GT(start(), 0);
    ASSERT_TRUE(waitForWindow()) << log();
    std::vector<UniqueFd> idle;
    for (int i = 0; i < 3; ++i) {
        idle.push_back(connectTo(home.runtimeDir() / "zandrel3.sock"));
        ASSERT_TRUE(idle.back().valid());
    }
    const auto started = std::chrono::steady_clock::now();
    const pid_t later = startProgram(ZANDREL3_PROGRAM, {"feed:" + server.url("/feed.xml")});
    ASSERT_GT(later, 0);
    EXPECT_EQ(waitForExit(later, 6s), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_TRUE(waitUntil([&] { return logHas("Hand-over received (an address)"); }, 5s)) << log();
    EXPECT_TRUE(waitUntil([&] { return server.hits("/feed.xml") >= 1; }, 15s))
        << "the window tests the address";
}

// A web page's "feed:" link that reads as a relative path to a file of its choice is refused, as the
// first start's argument and as a later start's.
TEST_F(Zandrel3HandoverSafety, AFeedLinkWithDotDotIsRefused)
{
    const std::string link = "feed:x/../../../../../../../../../../etc/passwd";
    ASSERT_GT(start({link}), 0);
    ASSERT_TRUE(waitForWindow()) << log();
    EXPECT_TRUE(logHas("Command line argument refused: an address that cannot be imported")) << log();
    EXPECT_TRUE(waitUntil([&] { return logHas("Nothing opened: an address that cannot be imported"); }, 5s));

    const pid_t later = startProgram(ZANDREL3_PROGRAM, {link});
    ASSERT_GT(later, 0);
    EXPECT_EQ(waitForExit(later, 6s), 0);
    // A refused argument is not handed over: the window only comes forward.
    EXPECT_TRUE(waitUntil([&] { return logHas("Hand-over received (nothing to open)"); }, 5s)) << log();
    EXPECT_FALSE(logHas("Hand-over received (a file)"));
}

// An address with a user name and password, given to the first start and handed over by a later one,
// is logged without them; the address itself is still fetched with them.
TEST_F(Zandrel3HandoverSafety, TheLogHoldsNoPasswordOfACredentialedLink)
{
    ASSERT_GT(start({credentialedLink()}), 0);
    ASSERT_TRUE(waitForWindow()) << log();
    ASSERT_TRUE(waitUntil([&] { return server.hits("/feed.xml") >= 1; }, 15s));
    const pid_t later = startProgram(ZANDREL3_PROGRAM, {credentialedLink()});
    ASSERT_GT(later, 0);
    EXPECT_EQ(waitForExit(later, 6s), 0);
    EXPECT_TRUE(waitUntil([&] { return logHas("Hand-over received (an address)"); }, 5s));
    EXPECT_TRUE(waitUntil([&] { return server.hits("/feed.xml") >= 2; }, 15s));
    const std::string text = log();
    EXPECT_EQ(text.find(kPassword), std::string::npos) << text;
    EXPECT_NE(text.find("feed://***@127.0.0.1:"), std::string::npos) << text;
}
