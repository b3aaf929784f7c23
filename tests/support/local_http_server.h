#pragma once
#include "platform/unique_fd.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace zandrel::test {

// An HTTP server on 127.0.0.1 with a port of its own, running on a thread for the lifetime of the object.
// Tests register their endpoints through server() before or after start; every request is counted per
// path, so a test can tell how often an address was fetched.
class LocalHttpServer {
public:
    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer &) = delete;
    LocalHttpServer &operator=(const LocalHttpServer &) = delete;

    httplib::Server &server() { return *server_; }
    int port() const { return port_; }
    // "http://127.0.0.1:<port><path>"
    std::string url(const std::string &path) const;
    int hits(const std::string &path) const;
    int totalHits() const { return total_.load(); }

    // Serves a fixed body with a content type at a path.
    void serve(const std::string &path, const std::string &body, const std::string &contentType = "text/xml");

    // Ends the server's threads, so that the process can fork with no other thread inside the allocator or
    // holding a lock the child would wait for; resume() serves again on the same port (in the child, then in
    // the parent once the child has ended). The port stays this server's while it is paused: no other
    // process can take it then and be served this server's requests.
    void pause();
    void resume();

private:
    void start();

    // A socket bound to the port and never listening, held for the object's lifetime (a forked child
    // inherits it). While it is bound, the system gives the port to no socket that asks for any free one,
    // so the port stays this server's while its listening socket is closed and opened again around a fork.
    // Without it another process's server could be given the port in that gap, and the two servers would
    // then share it, the system handing each connection to either of them.
    zandrel::platform::UniqueFd portHolder_;
    std::unique_ptr<httplib::Server> server_;
    int port_ = 0;
    int listening_ = -1;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::map<std::string, int> hits_;
    std::atomic<int> total_{0};
};

} // namespace zandrel::test
