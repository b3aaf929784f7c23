/*
 * Runs a loopback TCP server on a thread of its own. The constructor binds a free port and starts
 * serve(), which accepts one connection at a time, passes it to the handler on that thread and
 * then closes it. The static helpers read, write or reset a socket from inside a handler. The
 * destructor sets stopping_ and joins, so a stalling handler must return once stopping() is true.
 */
#include "tests/engine/raw_socket_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace zandrel::test {

RawSocketServer::RawSocketServer(Handler handler) : handler_(std::move(handler))
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed address leaves port 0, so the kernel picks a free port, which getsockname then
    // reads back into port_.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        throw std::runtime_error("RawSocketServer: cannot listen on 127.0.0.1");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

RawSocketServer::~RawSocketServer()
{
    stopping_ = true;
    // serve() polls in 20 ms steps and rechecks stopping_, so the join waits for at most one poll
    // plus any running handler. The listener is closed only after that.
    thread_.join();
    ::close(listener_);
}

std::string RawSocketServer::url(const std::string &path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void RawSocketServer::serve()
{
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, 20) <= 0)
            continue;
        const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        handler_(*this, socket);
        ::close(socket);
    }
}

std::string RawSocketServer::readRequest(int socket)
{
    std::string request;
    char buffer[4096];
    // Stops at the blank line ending the headers, past 64 KiB, after 5 s without data, or when the
    // peer closes or fails. The result may be partial or hold bytes beyond the header block.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        pollfd waiting{socket, POLLIN, 0};
        if (::poll(&waiting, 1, 5000) <= 0)
            break;
        const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        request.append(buffer, static_cast<std::size_t>(got));
    }
    return request;
}

void RawSocketServer::send(int socket, const std::string &bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL stops a peer that has gone away from raising SIGPIPE. Any failure ends the
        // write quietly, with the rest unsent.
        const ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

void RawSocketServer::reset(int socket)
{
    // A zero linger time makes the close that serve() does after the handler returns send a reset.
    linger immediately{1, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &immediately, sizeof immediately);
}

void RawSocketServer::stall() const
{
    while (!stopping_)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

} // namespace zandrel::test
