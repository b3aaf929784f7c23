/*
 * Runs PackageDownloader over a PackageList built from a local catalogue with no packages and a
 * remote catalogue of three, so all three are updates. Each file is fetched from the root
 * RemoteLocation, then the package's RemoteLocation, then the file's remote name, and is checked
 * against the PublisherKey signature. The downloader runs in the background after start and is
 * polled with isDone. The test pins that the first failing file ends its package, that later
 * packages are still fetched, and that a file whose signature does not match is removed.
 */
#include "tests/support/local_http_server.h"
#include "tests/support/temp_home.h"
#include "tests/updater/szdd_encoder.h"
#include "tests/updater/updater_test_support.h"
#include "updater/package_downloader.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace fs = std::filesystem;

namespace updater {
namespace {

using zandrel::test::LocalHttpServer;
using zandrel::test::readFile;
using zandrel::test::TempDir;
using zandrel::test::writeFile;

// Polls every 5 ms with no time limit, so a downloader that never reports done hangs the test.
void waitUntilDone(const PackageDownloader &downloader)
{
    while (!downloader.isDone())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TEST(PackageDownloader, SkipsTheRestOfAFailedPackageAndGoesOnWithTheNext)
{
    TempDir dir;
    LocalHttpServer server;
    test::TestSigner signer;
    const std::string a2 = test::szddCompress("second file of A");
    const std::string b1 = test::szddCompress("only file of B");
    // The signature of C's file covers other text, so C's download succeeds but its check fails.
    const std::string c1 = "bytes the publisher never signed";
    server.serve("/f/A/a2_", a2, "application/octet-stream");
    server.serve("/f/B/b1_", b1, "application/octet-stream");
    server.serve("/f/C/c1_", c1, "application/octet-stream");
    writeFile(dir / "updater.ini", "[Root]\nRemoteLocation=" + server.url("/f") +
                                       "\nPublisherKey=" + signer.publicKey() + "\nNumPackages=0\n");
    // A's first file, a1_, is never served, so it answers 404. A's second file is served and
    // signed correctly, so a request for it would only come from going on inside a failed package.
    writeFile(dir / "remote.ini",
              "[Root]\nNumPackages=3\nPackage1=A\nPackage2=B\nPackage3=C\n"
              "[A]\nVersion=1\nRemoteLocation=A\nNumFiles=2\nFile1=a1,a1_,10\nFileSignature1=" +
                  signer.sign("x") + "\nFile2=a2,a2_,10\nFileSignature2=" + signer.sign(a2) +
                  "\n[B]\nVersion=1\nRemoteLocation=B\nNumFiles=1\nFile1=b1,b1_,10\n"
                  "FileSignature1=" +
                  signer.sign(b1) +
                  "\n[C]\nVersion=1\nRemoteLocation=C\nNumFiles=1\nFile1=c1,c1_,10\n"
                  "FileSignature1=" +
                  signer.sign("something else") + "\n");
    PackageList list;
    list.loadLocal(dir / "updater.ini");
    list.loadRemote(dir / "remote.ini");
    list.findUpdates();
    // The temporary folder is created before start because the downloaded files are written there.
    fs::create_directories(list.tempFolder());

    PackageDownloader downloader(list, TransferLimits{});
    downloader.start();
    waitUntilDone(downloader);

    EXPECT_TRUE(downloader.hasFailed());
    EXPECT_EQ(server.hits("/f/A/a1_"), 1);
    EXPECT_EQ(server.hits("/f/A/a2_"), 0) << "the rest of a failed package is skipped";
    EXPECT_EQ(server.hits("/f/B/b1_"), 1) << "the next package is still fetched";
    // The kept file holds the compressed bytes exactly as served, still compressed.
    EXPECT_EQ(readFile(list.tempFolder() / "b1_"), b1);
    EXPECT_EQ(server.hits("/f/C/c1_"), 1);
    EXPECT_FALSE(fs::exists(list.tempFolder() / "c1_")) << "a file with a bad signature is not kept";
    // The failure text names the remote file and the HTTP status of its failed download.
    EXPECT_NE(downloader.failure().find("a1_ could not be downloaded: HTTP status 404"), std::string::npos)
        << downloader.failure();
}

} // namespace
} // namespace updater
