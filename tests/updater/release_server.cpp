/*
 * Implements ReleaseServer: it writes an installed program and its updater.ini into a temporary
 * folder and serves a publisher's release from a local HTTP server. publish builds the remote
 * catalogue through catalogueText and serveCatalogue, then serves each description and file under
 * /files/<section>/. Files are compressed to SZDD unless one supplies its served bytes, and flags
 * make an answer stall, truncate or go missing. Stalled answers wait on release_, which the
 * destructor sets.
 */
#include "tests/updater/release_server.h"

#include "tests/updater/szdd_encoder.h"
#include "updater/catalogue_ini.h"

#include <chrono>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace updater::test {

std::string programBytes(const std::string &name, int blocks)
{
    // The bytes open with the ELF magic, and i % 13 repeats the blocks, so the text compresses
    // well but not to nothing.
    std::string text = "\x7f"
                       "ELF new " +
                       name + " ";
    for (int i = 0; i < blocks; ++i)
        text += "block " + std::to_string(i % 13) + " of " + name + "; ";
    return text;
}

ReleaseServer::ReleaseServer()
{
    fs::create_directories(root());
    writeFileWithMode(root() / "zandrel3", kOldZandrel, 0755);
    writeFileWithMode(root() / "readme.txt", kOldReadme, 0644);
    writeFileWithMode(root() / "updater", kOldUpdater, 0755);
    writeLocalCatalogue();
}

ReleaseServer::~ReleaseServer()
{
    // This ends any stalled answer before the server shuts down. release_ is declared first, so it
    // is destroyed last.
    release_ = true;
}

void ReleaseServer::writeLocalCatalogue(const std::string &coreVersion, const std::string &updaterVersion)
{
    // RemoteBOM and RemoteLocation point at this server, and PublisherKey is signer_'s key, so
    // releases signed by signer_ verify.
    writeFileWithMode(localCatalogue(),
                      "[Root]\nVersion=1\nRemoteBOM=" + server_.url("/updatersrc.ini") + "\nRemoteLocation=" +
                          server_.url("/files") + "\nPublisherKey=" + signer_.publicKey() +
                          "\nNumPackages=2\nPackage1=Core\nPackage2=Updater\n\n"
                          "[Core]\nTitle=Zandrel\nVersion=" +
                          coreVersion +
                          "\nNumFiles=2\nFile1=zandrel3\nFile2=readme.txt\n\n"
                          "[Updater]\nTitle=Updater\nVersion=" +
                          updaterVersion + "\nNumFiles=1\nFile1=updater\n",
                      0644);
}

Release ReleaseServer::standardRelease()
{
    return {
        {"Core",
         "Zandrel",
         "3.3.0.0",
         {{"zandrel3", programBytes("zandrel3", 2000), "zandrel3_", {}, {}},
          {"readme.txt", "new readme\n", "readme.tx_", {}, {}}},
         "What is new in Zandrel 3.3:\r\n- faster refresh\r\n"},
        {"Updater", "Updater", "1.1.0.0", {{"updater", programBytes("updater"), "update_", {}, {}}}, ""},
    };
}

void ReleaseServer::publish(const Release &release, const std::string &rootKeys)
{
    serveCatalogue(catalogueText(release, rootKeys));
    for (const auto &package : release) {
        if (!package.description.empty()) {
            // This path matches DescriptionFile=about.txt and RemoteLocation=<section>, which
            // catalogueText writes.
            const std::string path = "/files/" + package.section + "/about.txt";
            if (package.descriptionStalls)
                serveStalled(path, package.description.substr(0, 4));
            else
                server_.serve(path, package.description, "text/plain");
        }
        for (const auto &file : package.files) {
            // These bytes must equal the ones catalogueText measured and signed, so both compute
            // them the same way.
            const std::string served = file.served.value_or(szddCompress(file.content));
            const std::string path = "/files/" + package.section + "/" + file.remoteName;
            // The flags are checked in order: stalled, then truncated, then available. A file that
            // is not available gets no route at all.
            if (file.stalled)
                serveStalled(path, served.substr(0, 4));
            else if (file.truncated)
                serveTruncated(server_, path, served.substr(0, served.size() / 2), served.size());
            else if (file.available)
                server_.serve(path, served, "application/octet-stream");
        }
    }
}

std::string ReleaseServer::catalogueText(const Release &release, const std::string &rootKeys) const
{
    std::string catalogue = "[Root]\n" + rootKeys + "NumPackages=" + std::to_string(release.size()) + "\n";
    for (std::size_t i = 0; i < release.size(); ++i)
        catalogue += "Package" + std::to_string(i + 1) + "=" + release[i].section + "\n";
    for (const auto &package : release) {
        catalogue += "\n[" + package.section + "]\n";
        if (!package.title.empty())
            catalogue += "Title=" + package.title + "\n";
        // RemoteLocation is the section name, so each file's URL is the base /files plus the
        // section plus the remote name.
        catalogue += "Version=" + package.version + "\nRemoteLocation=" + package.section + "\n" +
                     package.extraKeys + "NumFiles=" + std::to_string(package.files.size()) + "\n";
        if (!package.description.empty())
            catalogue += "DescriptionFile=about.txt\n";
        for (std::size_t k = 0; k < package.files.size(); ++k) {
            const auto &file = package.files[k];
            const std::string served = file.served.value_or(szddCompress(file.content));
            // An explicit signature takes the place of signer_'s; an explicit empty one leaves out
            // the FileSignature line below.
            const std::string signature = file.signature.value_or(signer_.sign(served));
            const std::string n = std::to_string(k + 1);
            // The size field is the size of the served, compressed bytes, not the installed
            // content.
            catalogue += "File" + n + "=" + file.name + "," + file.remoteName + "," +
                         std::to_string(served.size()) + "\n";
            if (!signature.empty())
                catalogue += "FileSignature" + n + "=" + signature + "\n";
        }
    }
    return catalogue;
}

void ReleaseServer::serveCatalogue(const std::string &catalogue)
{
    servedCatalogue_ = catalogue;
    server_.serve("/updatersrc.ini", catalogue, "text/plain");
    // The publisher signs the catalogue itself too.
    if (catalogueSigner_ != nullptr || forgedSignature_) {
        // A forged text wins over any signer, and a newline ends the signature line.
        servedSignature_ = (forgedSignature_ ? *forgedSignature_ : catalogueSigner_->sign(catalogue)) + "\n";
        server_.serve("/updatersrc.ini.sig", servedSignature_, "text/plain");
    }
}

UpdateSettings ReleaseServer::settings() const
{
    UpdateSettings settings;
    settings.updaterFolder = root();
    settings.ownExecutable = root() / "updater";
    // 20 seconds is long enough for the slow parts of a test, while a stall that is never released
    // still ends.
    settings.limits.timeout = std::chrono::seconds(20);
    return settings;
}

void ReleaseServer::publishStalledCatalogue()
{
    serveStalled("/updatersrc.ini", "[Root]\n");
}

void ReleaseServer::serveStalled(const std::string &path, const std::string &firstBytes)
{
    test::serveStalled(server_, path, firstBytes, release_);
}

std::string ReleaseServer::installedVersion(const std::string &section) const
{
    return readIniString(localCatalogue(), section, "Version");
}

int ReleaseServer::runForked(const std::function<int()> &child)
{
    server_.pause();
    const pid_t pid = ::fork();
    if (pid == 0) {
        server_.resume();
        ::_exit(child());
    }
    // If fork fails, pid is -1, nothing is awaited, and -1 is returned after the server resumes.
    int status = -1;
    if (pid > 0)
        ::waitpid(pid, &status, 0);
    server_.resume();
    return status;
}
} // namespace updater::test
