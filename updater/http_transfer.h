#pragma once
#include "updater/contained_path.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace updater {

// libcurl's global set-up for the program's lifetime: made once at start, before any transfer, and
// released at exit.
class CurlGlobal {
public:
    CurlGlobal();
    ~CurlGlobal();
    CurlGlobal(const CurlGlobal &) = delete;
    CurlGlobal &operator=(const CurlGlobal &) = delete;
};

// Bounds on one transfer.
struct TransferLimits {
    // The whole transfer, redirects included.
    std::chrono::milliseconds timeout{std::chrono::minutes(5)};
    // A larger body fails the transfer.
    std::uint64_t maxBytes = std::uint64_t(256) << 20;
    long maxRedirects = 10;
    // Certificates (PEM) trusted for https instead of the system's; empty for the system's.
    std::filesystem::path trustedCertificates;
};

struct TransferResult {
    enum class Status { Ok, Cancelled, Failed };
    Status status = Status::Failed;
    // For a failure: what went wrong ("HTTP status 404", curl's text), for the message shown to the user.
    std::string error;

    bool ok() const { return status == Status::Ok; }
};

// One HTTP(S) GET with the updater's settings: user agent "DovudevUD/1.0", http and https only (an https
// address is redirected to https only, never to http), a limited number of redirects, a time limit, a size cap, no signals. The transfer
// succeeds only when libcurl reports no error and the final status is 200.
class HttpTransfer {
public:
    // Receives the body in pieces; false aborts the transfer.
    using Sink = std::function<bool(std::string_view)>;
    // Asked while the transfer runs; true stops it (the result is then Cancelled).
    using StopCheck = std::function<bool()>;

    HttpTransfer();
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer &) = delete;
    HttpTransfer &operator=(const HttpTransfer &) = delete;

    TransferResult get(const std::string &url, const TransferLimits &limits, const Sink &sink,
                       const StopCheck &stop = {});

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
};

// A download into a new file (O_CREAT|O_EXCL|O_NOFOLLOW, mode 0600): a file or a symbolic link that has the
// name already fails the download before anything is fetched, and is left as it is. On a failed transfer
// the partial file is removed.
TransferResult downloadToFile(HttpTransfer &transfer, const std::string &url,
                              const std::filesystem::path &path, const TransferLimits &limits,
                              const HttpTransfer::StopCheck &stop = {},
                              const std::function<void(std::size_t)> &onBytes = {});
// The same below a root folder, without following a symbolic link on the way; missing folders are made.
TransferResult downloadToFile(HttpTransfer &transfer, const std::string &url, const ContainedPath &path,
                              const TransferLimits &limits, const HttpTransfer::StopCheck &stop = {},
                              const std::function<void(std::size_t)> &onBytes = {});
// A download into memory.
TransferResult downloadToString(HttpTransfer &transfer, const std::string &url, std::string &body,
                                const TransferLimits &limits, const HttpTransfer::StopCheck &stop = {});

} // namespace updater
