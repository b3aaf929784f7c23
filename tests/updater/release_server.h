#pragma once
// An installation of the program in a temporary folder and a publisher's server on 127.0.0.1 that offers
// a release of it, signed with a key made for the test: the setting every test of a whole update run
// needs (the dialog's model and the dialog itself).
#include "tests/support/local_http_server.h"
#include "tests/support/temp_home.h"
#include "tests/updater/updater_test_support.h"
#include "updater/update_session.h"

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace updater::test {

// A file as the publisher releases it.
struct PublishedFile {
    std::string name;
    std::string content; // the installed bytes
    std::string remoteName;
    std::optional<std::string> signature; // by default the publisher's signature of what is served
    std::optional<std::string> served;    // what the server sends; by default the SZDD form of content
    bool available = true;                // false: the server answers 404
    bool stalled = false;                 // the server sends a few bytes, then stalls
};

struct PublishedPackage {
    std::string section;
    std::string title;
    std::string version;
    std::vector<PublishedFile> files;
    std::string description;        // served as the package's description file when not empty
    bool descriptionStalls = false; // the description file's server sends a few bytes, then stalls
};

using Release = std::vector<PublishedPackage>;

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
    // Newer versions of both packages: Core 3.3.0.0 with a description, Updater 1.1.0.0.
    static Release standardRelease();
    // Serves the remote catalogue of a release and its files.
    void publish(const Release &release);
    // Makes publish() serve this text as the catalogue's signature instead of the publisher's.
    void forgeCatalogueSignature(std::string signature) { forgedSignature_ = std::move(signature); }
    // Serves a remote catalogue that starts and then stalls.
    void publishStalledCatalogue();
    // The settings of an updater installed in root().
    UpdateSettings settings() const;
    zandrel::test::LocalHttpServer &server() { return server_; }
    const TestSigner &signer() const { return signer_; }
    std::string installedVersion(const std::string &section) const;
    // Ends every stalled answer.
    void releaseStalls() { release_ = true; }

private:
    void writeLocalCatalogue();

    std::atomic<bool> release_{false};
    zandrel::test::TempDir dir_;
    zandrel::test::LocalHttpServer server_;
    TestSigner signer_;
    std::optional<std::string> forgedSignature_;
};

} // namespace updater::test
