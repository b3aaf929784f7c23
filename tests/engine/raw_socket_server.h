#pragma once
#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace zandrel::test {

// A bare TCP server on 127.0.0.1 for misbehaving peers an HTTP library will not play: it accepts
// connections one after another and hands each socket to the handler, which may answer anything, stall
// (until stopping() turns true) or reset the connection.
class RawSocketServer {
public:
    using Handler = std::function<void(RawSocketServer &server, int socket)>;

    explicit RawSocketServer(Handler handler);
    ~RawSocketServer();
    RawSocketServer(const RawSocketServer &) = delete;
    RawSocketServer &operator=(const RawSocketServer &) = delete;

    int port() const { return port_; }
    std::string url(const std::string &path) const;
    bool stopping() const { return stopping_; }

    // Reads up to the end of a request's header block (or until the peer stops sending).
    static std::string readRequest(int socket);
    static void send(int socket, const std::string &bytes);
    // Closes with a reset instead of an orderly end.
    static void reset(int socket);
    // Waits until the server stops, in small steps.
    void stall() const;

private:
    void serve();

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace zandrel::test
