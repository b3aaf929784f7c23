/*
 * Test helpers for the updater: a libsodium signing key pair that gives its public key and
 * detached signatures as base64, a recursive snapshot of a folder to compare before and after,
 * local HTTP routes that cut a download short or stall it, a scoped file-size limit, and a local
 * HTTPS server with a self-signed certificate that counts requests per path. A gtest global
 * environment holds one CurlGlobal for the whole run. libcurl is therefore set up before the first
 * test and torn down after the last. Routes go on the HTTPS server only after its constructor
 * returns. Its destructor stops the listening thread and joins it.
 */
#include "tests/updater/updater_test_support.h"

#include "tests/support/local_http_server.h"
#include "tests/support/temp_home.h"
#include "updater/http_transfer.h"

#include <chrono>
#include <cstdlib>
#include <csignal>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sodium.h>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

namespace updater::test {
namespace {

// Uses libsodium's original padded alphabet. ENCODED_LEN also counts the terminating NUL, so
// cutting the buffer at the first NUL leaves only the encoded characters. For 32 input bytes the
// buffer is 45 long and the text is 44 characters.
std::string base64(const unsigned char *bytes, std::size_t size)
{
    std::string text(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.find('\0'));
    return text;
}

// libcurl's global set-up for the whole test program, as the updater program makes it at start.
class CurlEnvironment : public ::testing::Environment {
public:
    void SetUp() override { curl_ = std::make_unique<CurlGlobal>(); }
    void TearDown() override { curl_.reset(); }

private:
    std::unique_ptr<CurlGlobal> curl_;
};

// Registration happens during static initialisation. gtest takes ownership of the environment and
// calls SetUp before the first test and TearDown after the last. The pointer is kept only so that
// the call runs.
[[maybe_unused]] const auto *const kCurlEnvironment =
    ::testing::AddGlobalTestEnvironment(new CurlEnvironment);

} // namespace

// sodium_init must succeed before any other libsodium call. Each signer makes a fresh key pair, so
// its signatures verify only against its own publicKey(). The secret key stays as raw bytes in a
// string, which can hold zero bytes.
TestSigner::TestSigner()
{
    if (sodium_init() < 0)
        throw std::runtime_error("sodium_init");
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    publicKey_ = base64(pk, sizeof pk);
    secretKey_.assign(reinterpret_cast<const char *>(sk), sizeof sk);
}

// Signs exactly the bytes given, with nothing added around them. The signature has the fixed
// crypto_sign_BYTES length, so its length out-parameter is not needed. The result is base64, like
// publicKey().
std::string TestSigner::sign(std::string_view bytes) const
{
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char *>(bytes.data()),
                         bytes.size(), reinterpret_cast<const unsigned char *>(secretKey_.data()));
    return base64(signature, sizeof signature);
}

// lstat does not follow links, and the iterator does not descend through linked folders by
// default. Keys are paths relative to folder, so two folders with the same contents give equal
// maps. A link keeps its target text and a folder keeps no bytes. Anything else is read whole as a
// file.
FolderSnapshot snapshotFolder(const fs::path &folder)
{
    FolderSnapshot snapshot;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        struct stat st {};
        ::lstat(it->path().c_str(), &st);
        FolderEntry entry;
        // Keeps permission, setuid, setgid and sticky bits only, since the type goes into type.
        // For example, st_mode 0100644 gives 0644.
        entry.mode = st.st_mode & 07777;
        if (S_ISLNK(st.st_mode)) {
            entry.type = 'l';
            entry.bytes = fs::read_symlink(it->path()).string();
        } else if (S_ISDIR(st.st_mode)) {
            entry.type = 'd';
        } else {
            entry.bytes = zandrel::test::readFile(it->path());
        }
        snapshot[fs::relative(it->path(), folder).string()] = entry;
    }
    return snapshot;
}

// Gives one line per entry in the map's sorted name order, such as "f 644 bin/updater (1024
// bytes)", to print next to a failed comparison. std::dec switches back after the octal mode so
// the byte count prints in decimal.
std::string describe(const FolderSnapshot &snapshot)
{
    std::ostringstream text;
    for (const auto &[name, entry] : snapshot)
        text << entry.type << " " << std::oct << entry.mode << std::dec << " " << name << " ("
             << entry.bytes.size() << " bytes)\n";
    return text.str();
}

// The Content-Length header says declaredLength, but the provider writes the whole body at offset
// 0. httplib then asks again at offset body.size(), and returning false there ends the response. A
// shorter body therefore reaches the client short of its declared length. body and declaredLength
// are copied into the route.
void serveTruncated(zandrel::test::LocalHttpServer &server, const std::string &path, const std::string &body,
                    std::size_t declaredLength)
{
    server.server().Get(path, [body, declaredLength](const httplib::Request &, httplib::Response &res) {
        res.set_content_provider(declaredLength, "application/octet-stream",
                                 [body](std::size_t offset, std::size_t, httplib::DataSink &sink) {
                                     if (offset != 0)
                                         return false; // closes the connection short of the length
                                     sink.write(body.data(), body.size());
                                     return true;
                                 });
    });
}

// The response is chunked, so no length is declared. release is captured by reference, so the
// caller's atomic must outlive every request this route handles.
void serveStalled(zandrel::test::LocalHttpServer &server, const std::string &path,
                  const std::string &firstBytes, const std::atomic<bool> &release)
{
    server.server().Get(path, [firstBytes, &release](const httplib::Request &, httplib::Response &res) {
        res.set_chunked_content_provider(
            "application/octet-stream", [firstBytes, &release](std::size_t offset, httplib::DataSink &sink) {
                if (offset == 0) {
                    sink.write(firstBytes.data(), firstBytes.size());
                    return true;
                }
                // is_writable turns false once the client hangs up. Without the ten-second cap, an
                // unset release would hold a server thread for good.
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (!release && sink.is_writable() && std::chrono::steady_clock::now() < giveUp)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                return false;
            });
    });
}

// The old soft limit, hard limit and SIGXFSZ handler are saved before anything changes, so the
// destructor can restore them. Only the soft limit is lowered. Keeping the hard limit lets the
// destructor raise the soft limit again. If bytes is above the hard limit, setrlimit fails and the
// constructor throws.
FileSizeLimit::FileSizeLimit(std::uint64_t bytes)
{
    struct rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    previousCurrent_ = limit.rlim_cur;
    previousMaximum_ = limit.rlim_max;
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        throw std::runtime_error("FileSizeLimit: setrlimit failed");
}

// Restores the saved limits first, then the saved signal handler.
FileSizeLimit::~FileSizeLimit()
{
    struct rlimit limit {};
    limit.rlim_cur = previousCurrent_;
    limit.rlim_max = previousMaximum_;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previousHandler_);
}

// Order matters here. openssl writes the key and certificate into dir_ before SSLServer reads
// them. The counting hook exists before any request can arrive. The port is bound on this thread,
// so url() works at once. The spin on is_running means a request sent right after construction
// finds the server accepting.
LocalHttpsServer::LocalHttpsServer()
{
    const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
                                "-days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
                                (dir_ / "key.pem").string() + "' -out '" + certificate().string() +
                                "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("LocalHttpsServer: the openssl tool could not make a certificate");
    server_ = std::make_unique<httplib::SSLServer>(certificate().c_str(), (dir_ / "key.pem").c_str());
    if (!server_->is_valid())
        throw std::runtime_error("LocalHttpsServer: the certificate was not accepted");
    // Runs before routing on server threads while tests call hits(), hence the mutex. Returning
    // Unhandled lets normal routing go on, so requests to paths without a route are counted too.
    server_->set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &) {
        std::lock_guard lock(mutex_);
        ++hits_[req.path];
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Asks the system for a free port; zero or less means binding failed.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        throw std::runtime_error("LocalHttpsServer: cannot bind 127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running())
        std::this_thread::yield();
}

// stop makes listen_after_bind return so the join can finish. Members are destroyed in reverse
// order, so server_ goes before dir_ deletes the certificate files.
LocalHttpsServer::~LocalHttpsServer()
{
    server_->stop();
    if (thread_.joinable())
        thread_.join();
}

httplib::Server &LocalHttpsServer::server()
{
    return *server_;
}

std::string LocalHttpsServer::url(const std::string &path) const
{
    return "https://127.0.0.1:" + std::to_string(port_) + path;
}

// Returns 0 for a path never requested. find, unlike operator[], leaves the map unchanged.
int LocalHttpsServer::hits(const std::string &path) const
{
    std::lock_guard lock(mutex_);
    const auto it = hits_.find(path);
    return it == hits_.end() ? 0 : it->second;
}

// The body and content type are copied into the route, and each GET of path receives them whole.
void LocalHttpsServer::serve(const std::string &path, const std::string &body, const std::string &contentType)
{
    server_->Get(path, [body, contentType](const httplib::Request &, httplib::Response &res) {
        res.set_content(body, contentType);
    });
}

// replace sets exactly these bits, unaffected by the umask. For example, 0755 gives rwxr-xr-x even
// under umask 077.
void writeFileWithMode(const fs::path &path, const std::string &bytes, unsigned mode)
{
    zandrel::test::writeFile(path, bytes);
    fs::permissions(path, fs::perms(mode), fs::perm_options::replace);
}

// stat follows links, unlike snapshotFolder, so a link reports its target's bits. If stat fails,
// st stays zeroed and the result is 0.
unsigned modeOf(const fs::path &path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

} // namespace updater::test
