#pragma once
// An installation of the program in a temporary folder and a publisher's server on 127.0.0.1 that offers
// a release of it, signed with a key made for the test: the setting every test of a whole update run
// needs (the session, the dialog's model and the dialog itself).
#include "tests/support/local_http_server.h"
#include "tests/support/temp_home.h"
#include "tests/updater/updater_test_support.h"
#include "updater/update_session.h"

#include <functional>
#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace updater::test {

// A file as the publisher releases it.
struct PublishedFile {
    std::string name{};
    std::string content{}; // the installed bytes
    std::string remoteName{};
    std::optional<std::string> signature{}; // by default the publisher's signature of what is served; an
                                            // empty one is left out of the catalogue
    std::optional<std::string> served{};    // what the server sends; by default the SZDD form of content
    bool available = true;                  // false: the server answers 404
    bool stalled = false;                   // the server sends a few bytes, then stalls
    bool truncated = false;                 // the server closes the connection halfway
};

struct PublishedPackage {
    std::string section{};
    std::string title{}; // no Title key when empty
    std::string version{};
    std::vector<PublishedFile> files{};
    std::string description{};      // served as the package's description file when not empty
    bool descriptionStalls = false; // the description file's server sends a few bytes, then stalls
    std::string extraKeys{};        // more lines of the package's section, before its files
};

using Release = std::vector<PublishedPackage>;

// The installed files before an update.
inline constexpr const char *kOldZandrel = "old zandrel3 program";
inline constexpr const char *kOldReadme = "old readme\n";
inline constexpr const char *kOldUpdater = "old updater program";

// A program file's bytes that compress well but not to nothing.
std::string programBytes(const std::string &name, int blocks = 200);

class ReleaseServer {
public:
    ReleaseServer();
    ~ReleaseServer();

    // The install folder: zandrel3 (0755), readme.txt (0644), updater (0755) and updater.ini, which lists
    // the packages "Core" 3.2.0.0 (zandrel3, readme.txt) and "Updater" 1.0.0.0 (updater).
    std::filesystem::path root() const { return dir_.path() / "app"; }
    std::filesystem::path localCatalogue() const { return root() / "updater.ini"; }
    // The temporary folder that holds the install folder, for what a test puts beside it.
    const std::filesystem::path &folder() const { return dir_.path(); }
    // Writes updater.ini with these installed versions.
    void writeLocalCatalogue(const std::string &coreVersion = "3.2.0.0",
                             const std::string &updaterVersion = "1.0.0.0");
    // Newer versions of both packages: Core 3.3.0.0 with a description, Updater 1.1.0.0.
    static Release standardRelease();
    // Serves the remote catalogue of a release (with more lines of its [Root] section) and its files under
    // /files/<section>/<remote name>.
    void publish(const Release &release, const std::string &rootKeys = "");
    // The remote catalogue of a release, as the publisher writes it.
    std::string catalogueText(const Release &release, const std::string &rootKeys = "") const;
    // Serves a remote catalogue and its signature beside it, as the signing tool writes it (a line).
    void serveCatalogue(const std::string &catalogue);
    // The catalogue's signature is made with this key instead of the publisher's; none is served with
    // none.
    void signCatalogueWith(const TestSigner *signer) { catalogueSigner_ = signer; }
    // Makes the catalogue's signature this text instead of a signature made with a key.
    void forgeCatalogueSignature(std::string signature) { forgedSignature_ = std::move(signature); }
    // What serveCatalogue served last.
    const std::string &servedCatalogue() const { return servedCatalogue_; }
    const std::string &servedSignature() const { return servedSignature_; }
    // Serves a remote catalogue that starts and then stalls.
    void publishStalledCatalogue();
    // Serves an answer that sends its first bytes, then stalls until releaseStalls().
    void serveStalled(const std::string &path, const std::string &firstBytes);
    // The settings of an updater installed in root().
    UpdateSettings settings() const;
    zandrel::test::LocalHttpServer &server() { return server_; }
    // Runs child in a forked process, which ends with what child returns, and gives its wait status. The
    // server's threads end before the fork (one inside the allocator at that moment would leave the child
    // waiting forever) and serve the child, then this process again once the child has ended.
    int runForked(const std::function<int()> &child);
    const TestSigner &signer() const { return signer_; }
    std::string installedVersion(const std::string &section) const;
    // Ends every stalled answer.
    void releaseStalls() { release_ = true; }

private:
    std::atomic<bool> release_{false};
    zandrel::test::TempDir dir_;
    zandrel::test::LocalHttpServer server_;
    TestSigner signer_;
    const TestSigner *catalogueSigner_ = &signer_;
    std::optional<std::string> forgedSignature_;
    std::string servedCatalogue_;
    std::string servedSignature_;
};

} // namespace updater::test
