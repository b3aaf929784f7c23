// The test server's port around a fork (LocalHttpServer::pause and resume, which ReleaseServer::runForked
// uses): the updater's tests run in several processes at once, and a port that another process's server
// could take, or share, would hand one test's requests to another test's server.
#include "platform/unique_fd.h"
#include "tests/support/local_http_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace {

using zandrel::platform::UniqueFd;
using zandrel::test::LocalHttpServer;

// Opens a TCP socket with these socket options set, binds it to 127.0.0.1:port and listens; 0 when it
// listens, else the errno of the step that failed.
int listenOn(int port, const std::vector<int> &options, UniqueFd &sock)
{
    sock.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!sock.valid())
        return errno;
    const int yes = 1;
    for (const int option : options)
        ::setsockopt(sock.get(), SOL_SOCKET, option, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::bind(sock.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return errno;
    if (::listen(sock.get(), 5) != 0)
        return errno;
    return 0;
}

std::string fetch(const LocalHttpServer &server, const std::string &path)
{
    httplib::Client client("127.0.0.1", server.port());
    const auto response = client.Get(path);
    return response ? response->body : "(no answer: " + httplib::to_string(response.error()) + ")";
}

// Whatever a socket asks for, it cannot listen beside the server: the system would hand the server's
// connections to either socket. httplib's own servers ask for SO_REUSEPORT.
TEST(LocalHttpServerPort, NoOtherSocketListensOnItWhileItServes)
{
    LocalHttpServer server;
    server.serve("/probe", "served here", "text/plain");
    const struct {
        const char *name;
        std::vector<int> options;
    } kSockets[] = {
        {"plain", {}},
        {"reuse_address", {SO_REUSEADDR}},
        {"reuse_port", {SO_REUSEPORT}},
        {"reuse_both", {SO_REUSEADDR, SO_REUSEPORT}},
    };
    for (const auto &s : kSockets) {
        UniqueFd other;
        EXPECT_EQ(listenOn(server.port(), s.options, other), EADDRINUSE) << s.name;
    }
    EXPECT_EQ(fetch(server, "/probe"), "served here");
}

// While paused (the process forks then, and the child serves until it ends) the port stays bound: a
// socket that asks for it without sharing options is refused, so the system gives it to no socket that
// asks for any free port either. The server then serves on it again.
TEST(LocalHttpServerPort, StaysTakenWhilePaused)
{
    LocalHttpServer server;
    server.serve("/probe", "served here", "text/plain");
    const int port = server.port();
    server.pause();
    UniqueFd other;
    EXPECT_EQ(listenOn(port, {}, other), EADDRINUSE);
    other.reset();

    server.resume();
    EXPECT_EQ(server.port(), port);
    EXPECT_EQ(fetch(server, "/probe"), "served here");
    EXPECT_EQ(server.hits("/probe"), 1);
}

} // namespace
