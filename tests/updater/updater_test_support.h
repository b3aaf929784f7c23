#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <string_view>

#include "tests/support/temp_home.h"

#include <memory>
#include <mutex>
#include <thread>

namespace httplib {
class Server;
class SSLServer;
}

namespace zandrel::test {
class LocalHttpServer;
}

namespace updater::test {

// A publisher key pair made for the test process, signing with libsodium directly.
class TestSigner {
public:
    TestSigner();
    const std::string &publicKey() const { return publicKey_; }
    std::string sign(std::string_view bytes) const;

private:
    std::string publicKey_;
    std::string secretKey_;
};

// Every entry below a folder (names relative to it) with its type, permission bits and, for files, bytes;
// two snapshots compare equal only when nothing was added, removed, changed or re-moded.
struct FolderEntry {
    char type = 'f'; // 'f' file, 'd' folder, 'l' symbolic link
    unsigned mode = 0;
    std::string bytes;
    bool operator==(const FolderEntry &) const = default;
};
using FolderSnapshot = std::map<std::string, FolderEntry>;
FolderSnapshot snapshotFolder(const std::filesystem::path &folder);
std::string describe(const FolderSnapshot &snapshot);

// An answer that declares more bytes than it sends and then closes the connection.
void serveTruncated(zandrel::test::LocalHttpServer &server, const std::string &path, const std::string &body,
                    std::size_t declaredLength);
// An answer that sends its first bytes, then stalls until release is set, the client goes away, or ten
// seconds have passed.
void serveStalled(zandrel::test::LocalHttpServer &server, const std::string &path,
                  const std::string &firstBytes, const std::atomic<bool> &release);

// Limits the size of files this process may write, for the lifetime of the object: a write past the
// limit fails with EFBIG (the SIGXFSZ signal is ignored meanwhile). Makes writes fail even for root.
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    std::uint64_t previousCurrent_ = 0;
    std::uint64_t previousMaximum_ = 0;
    void (*previousHandler_)(int) = nullptr;
};

// An https server on 127.0.0.1 with a certificate of its own for that address, made with the openssl tool
// for the lifetime of the object; a client trusts it through certificate(). Requests are counted per path.
class LocalHttpsServer {
public:
    LocalHttpsServer();
    ~LocalHttpsServer();
    LocalHttpsServer(const LocalHttpsServer &) = delete;
    LocalHttpsServer &operator=(const LocalHttpsServer &) = delete;

    httplib::Server &server();
    // "https://127.0.0.1:<port><path>"
    std::string url(const std::string &path) const;
    int hits(const std::string &path) const;
    void serve(const std::string &path, const std::string &body, const std::string &contentType);
    std::filesystem::path certificate() const { return dir_ / "cert.pem"; }

private:
    zandrel::test::TempDir dir_;
    std::unique_ptr<httplib::SSLServer> server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::map<std::string, int> hits_;
};

void writeFileWithMode(const std::filesystem::path &path, const std::string &bytes, unsigned mode);
unsigned modeOf(const std::filesystem::path &path);

} // namespace updater::test
