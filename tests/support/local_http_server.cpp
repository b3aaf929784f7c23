#include "tests/support/local_http_server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>

namespace zandrel::test {

namespace {

// Lets a socket be bound to a port that another socket of this server holds, as long as that one does
// not listen. SO_REUSEADDR rather than the library's default SO_REUSEPORT: with SO_REUSEPORT any other
// socket of the same user that asks for it may listen on the port too, and the two share its connections.
void allowPortHolder(int sock)
{
    const int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

// A socket bound to a free port of 127.0.0.1, not listening.
platform::UniqueFd holdFreePort()
{
    platform::UniqueFd sock(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!sock.valid())
        throw std::runtime_error("LocalHttpServer: cannot open a socket");
    allowPortHolder(sock.get());
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(sock.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        throw std::runtime_error("LocalHttpServer: cannot bind 127.0.0.1");
    return sock;
}

int boundPort(int sock)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(sock, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        throw std::runtime_error("LocalHttpServer: cannot read the bound port");
    return ntohs(address.sin_port);
}

} // namespace

LocalHttpServer::LocalHttpServer()
    : portHolder_(holdFreePort()), server_(std::make_unique<httplib::Server>()),
      port_(boundPort(portHolder_.get()))
{
    server_->set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &) {
        {
            std::lock_guard lock(mutex_);
            ++hits_[req.path];
        }
        ++total_;
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Clients may keep their connections (a pool worker's transfer handle does): each kept connection holds
    // a server thread until it idles out, so there are more threads than the ten workers; and ten workers
    // connect at once, beyond the library's listen backlog of 5 (a dropped SYN is sent again only a second
    // later).
    server_->new_task_queue = [] { return new httplib::ThreadPool(32); };
    server_->set_socket_options([this](int sock) {
        allowPortHolder(sock);
        listening_ = sock;
    });
    if (!server_->bind_to_port("127.0.0.1", port_))
        throw std::runtime_error("LocalHttpServer: cannot bind 127.0.0.1");
    start();
}

LocalHttpServer::~LocalHttpServer()
{
    pause();
}

void LocalHttpServer::start()
{
    ::listen(listening_, 64);
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running())
        std::this_thread::yield();
}

void LocalHttpServer::pause()
{
    server_->stop();
    if (thread_.joinable())
        thread_.join();
}

void LocalHttpServer::resume()
{
    if (!server_->bind_to_port("127.0.0.1", port_))
        throw std::runtime_error("LocalHttpServer: cannot bind 127.0.0.1 again");
    start();
}

std::string LocalHttpServer::url(const std::string &path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

int LocalHttpServer::hits(const std::string &path) const
{
    std::lock_guard lock(mutex_);
    auto it = hits_.find(path);
    return it == hits_.end() ? 0 : it->second;
}

void LocalHttpServer::serve(const std::string &path, const std::string &body, const std::string &contentType)
{
    server_->Get(path, [body, contentType](const httplib::Request &, httplib::Response &res) {
        res.set_content(body, contentType);
    });
}

} // namespace zandrel::test
