#include "tests/support/local_http_server.h"

#include <httplib.h>
#include <stdexcept>
#include <sys/socket.h>

namespace zandrel::test {

LocalHttpServer::LocalHttpServer() : server_(std::make_unique<httplib::Server>())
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
        httplib::default_socket_options(sock);
        listening_ = sock;
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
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
