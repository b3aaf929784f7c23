/*
 * Drives UpdateSession end to end against a local release server. The fixture publishes a signed
 * release, runs the check and the install, then compares snapshots of the install folder, the
 * local catalogue and a folder outside it. Single tests cover a full update, a new package, https,
 * time limits, cancelling and leftover links. Parameter tables cover runs ending at the check,
 * releases that must be refused with nothing changed, installs killed in a forked child and
 * finished by the next start, and damaged rollback journals being set aside.
 */
#include "platform/private_profile.h"
#include "tests/support/local_http_server.h"
#include "tests/support/temp_home.h"
#include "tests/updater/release_server.h"
#include "tests/updater/szdd_encoder.h"
#include "tests/updater/updater_test_support.h"
#include "updater/catalogue_ini.h"
#include "updater/update_session.h"

#include <functional>
#include <gtest/gtest.h>
#include <httplib.h>
#include <optional>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace updater {
namespace {

using zandrel::test::LocalHttpServer;
using zandrel::test::readFile;
using zandrel::test::writeFile;

using test::kOldReadme;
using test::kOldZandrel;
using test::programBytes;
using test::PublishedFile;
using test::PublishedPackage;
using test::Release;

// Keeps the last check percentage and every distinct phase in order, dropping repeats of the phase
// just seen, so phase sequences compare without counting progress ticks; onInstall, when set, runs
// on each install report.
class RecordingObserver : public MUpdateObserver {
public:
    void checkProgress(unsigned percent) override { lastCheck = percent; }
    void installProgress(PhaseKind phase, unsigned percent) override
    {
        if (phases.empty() || phases.back() != phase)
            phases.push_back(phase);
        if (onInstall)
            onInstall(phase, percent);
    }

    unsigned lastCheck = 0;
    std::vector<PhaseKind> phases;
    std::function<void(PhaseKind, unsigned)> onInstall;
};

class UpdateSessionTest : public ::testing::Test {
public:
    UpdateSessionTest()
    {
        // Every test gets a file outside the install folder, so snapshots of outside() can prove
        // that no run wrote, followed or removed anything there.
        test::writeFileWithMode(outside() / "victim.txt", "data outside the install folder\n", 0644);
    }

    fs::path root() const { return publisher_.root(); }
    fs::path localCatalogue() const { return publisher_.localCatalogue(); }

    // Core with a description file of its own (core.txt, served by the test), Updater; both newer.
    static Release standardRelease()
    {
        return {
            {.section = "Core",
             .version = "3.3.0.0",
             .files = {{"zandrel3", programBytes("zandrel3"), "zandrel3_"},
                       {"readme.txt", "new readme\n", "readme.tx_"}},
             .extraKeys = "DescriptionFile=core.txt\n"},
            {.section = "Updater",
             .version = "1.1.0.0",
             .files = {{"updater", programBytes("updater"), "update_"}}},
        };
    }

    void publish(const Release &release, const std::string &rootKeys = "")
    {
        publisher_.publish(release, rootKeys);
    }

    // Sums the server's request counts for every package file's path; for standardRelease, three
    // means each file was fetched once, and zero means none was requested.
    int fileHits(const Release &release) const
    {
        int hits = 0;
        for (const auto &package : release)
            for (const auto &file : package.files)
                hits += server_.hits("/files/" + package.section + "/" + file.remoteName);
        return hits;
    }

    UpdateSettings settings() const
    {
        // The https certificate is set only once httpsServer() has been called, and settings are
        // copied here, so a test must start the https server before taking settings.
        UpdateSettings settings = publisher_.settings();
        settings.limits.trustedCertificates = trustedCertificates_;
        return settings;
    }

    // Checks, installs what is offered, and returns the outcome.
    UpdateOutcome runUpdate(UpdateSession &session)
    {
        // If the check finishes without an offer (nothing newer, or an error), install is skipped
        // and the outcome is returned as it stands.
        session.runUntilWaiting();
        if (session.state() == UpdaterState::AwaitUser) {
            EXPECT_TRUE(session.install());
            session.runUntilWaiting();
        }
        EXPECT_EQ(session.state(), UpdaterState::Finished);
        return session.outcome();
    }

    std::string catalogueVersion(const std::string &section) const
    {
        return readIniString(localCatalogue(), section, "Version");
    }

    // Points the local catalogue's RemoteBOM at another address.
    void setCatalogueAddress(const std::string &url)
    {
        zandrel::platform::writeProfileString("Root", "RemoteBOM", url, localCatalogue());
    }

    // A server that answers https on 127.0.0.1, trusted by the sessions of this test.
    test::LocalHttpsServer &httpsServer()
    {
        // The https server is started lazily, on first use, and its certificate is remembered for
        // every later call to settings().
        if (!https_) {
            https_ = std::make_unique<test::LocalHttpsServer>();
            trustedCertificates_ = https_->certificate();
        }
        return *https_;
    }

    fs::path outside() const { return publisher_.folder() / "outside"; }

    test::ReleaseServer publisher_;
    // server_ and signer_ refer into publisher_, so publisher_ must be declared before them:
    // members are initialised in declaration order.
    LocalHttpServer &server_ = publisher_.server();
    const test::TestSigner &signer_ = publisher_.signer();
    RecordingObserver observer_;
    std::unique_ptr<test::LocalHttpsServer> https_;
    fs::path trustedCertificates_;
};

// The install's first report already sees the run downloading: a window that pumps its events from the
// report (and ticks the session there) must not find an offer that has install phases, which it would take
// for a finished run and stop ticking.
TEST_F(UpdateSessionTest, TheInstallsFirstReportSeesTheRunDownloading)
{
    publish(standardRelease());
    UpdateSession session(settings(), observer_);
    session.runUntilWaiting();
    ASSERT_EQ(session.state(), UpdaterState::AwaitUser) << session.message();
    std::vector<UpdaterState> reported;
    // Records the state seen from inside each install report; the first must already be Download
    // rather than AwaitUser.
    observer_.onInstall = [&](PhaseKind, unsigned) { reported.push_back(session.state()); };
    ASSERT_TRUE(session.install());
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.front(), UpdaterState::Download);
    // Cleared before the rest of the run, because the lambda refers to locals of this test.
    observer_.onInstall = nullptr;
    session.runUntilWaiting();
    EXPECT_EQ(session.outcome(), UpdateOutcome::Updated) << session.message();
}

TEST_F(UpdateSessionTest, ReplacesTwoFilesAndItself)
{
    const Release release = standardRelease();
    // The remote catalogue's own idea of the install folder is not followed.
    const fs::path elsewhere = publisher_.folder() / "elsewhere";
    // The served catalogue names another folder and another catalogue address, and the run must
    // use neither; the checks below find that folder absent.
    publish(release, "Location=" + elsewhere.string() + "\nRemoteBOM=http://127.0.0.1:1/other.ini\n");
    // The description has a CRLF line end and a Ctrl-Z followed by text; the expected description
    // shows the CR dropped and everything from the Ctrl-Z on ignored.
    server_.serve("/files/Core/core.txt", "Line one\r\nLine two\n\x1Aignored", "text/plain");

    UpdateSession session(settings(), observer_);
    session.runUntilWaiting();
    ASSERT_EQ(session.state(), UpdaterState::AwaitUser) << session.message();
    EXPECT_EQ(session.packages().updateCount(), 2u);
    EXPECT_EQ(session.packages().updates().at("Core").description, "Line one\nLine two\n");
    EXPECT_EQ(observer_.lastCheck, 100u);
    ASSERT_TRUE(session.install());
    session.runUntilWaiting();

    EXPECT_EQ(session.outcome(), UpdateOutcome::Updated) << session.message();
    EXPECT_EQ(session.message(), "");
    EXPECT_EQ(outcomeText(session.outcome()), "The software was updated successfully.");
    EXPECT_EQ(readFile(root() / "zandrel3"), programBytes("zandrel3"));
    EXPECT_EQ(readFile(root() / "readme.txt"), "new readme\n");
    EXPECT_EQ(readFile(root() / "updater"), programBytes("updater"));
    // zandrel3 keeps the 0755 mode of the file it replaced.
    EXPECT_EQ(test::modeOf(root() / "zandrel3"), 0755u) << "the old file's mode is kept";
    EXPECT_EQ(test::modeOf(root() / "readme.txt"), 0644u);
    EXPECT_EQ(test::modeOf(root() / "updater"), 0755u);
    // After replacing itself, the run leaves no new-copy file, temporary folder or backup folder
    // behind.
    EXPECT_FALSE(fs::exists(root() / "updater.1"));
    EXPECT_FALSE(fs::exists(root() / "updater.tmp"));
    EXPECT_FALSE(fs::exists(root() / "updater.bak"));
    EXPECT_FALSE(fs::exists(elsewhere));
    EXPECT_EQ(catalogueVersion("Core"), "3.3.0.0");
    EXPECT_EQ(catalogueVersion("Updater"), "1.1.0.0");
    EXPECT_EQ(readIniString(localCatalogue(), "Core", "Title"), "Zandrel");
    EXPECT_EQ(readIniString(localCatalogue(), "Root", "PublisherKey"), signer_.publicKey());
    // Each phase appears once, in this order, because the observer collapses repeated reports.
    EXPECT_EQ(observer_.phases, (std::vector<PhaseKind>{PhaseDownload, PhaseBackup, PhaseInstall,
                                                        PhaseCleanTemp, PhaseDeleteBackup, PhaseFinish}));
    // Three package files, each fetched exactly once.
    EXPECT_EQ(fileHits(release), 3);
}

TEST_F(UpdateSessionTest, NewPackageInstallsIntoTheRootFolder)
{
    Release release = standardRelease();
    // Core and Updater are published at the installed versions, so only the new Extras package is
    // offered.
    release[0].version = "3.2.0.0";
    release[1].version = "1.0.0.0";
    release.push_back(
        {.section = "Extras",
         .version = "0.1",
         .files = {{"extra.txt", "extra text", "extra.tx_"}},
         .extraKeys = "Title=Extras\nLocation=Sub\nDescription=Inline text\nDescriptionFile=extras.txt\n"});
    publish(release);
    server_.serve("/files/Extras/extras.txt", "fetched text", "text/plain");

    UpdateSession session(settings(), observer_);
    session.runUntilWaiting();
    ASSERT_EQ(session.packages().updateCount(), 1u);
    EXPECT_EQ(session.packages().updates().at("Extras").description, "Inline text")
        << "a package that is not installed keeps its own description";
    EXPECT_EQ(runUpdate(session), UpdateOutcome::Updated) << session.message();

    EXPECT_EQ(readFile(root() / "extra.txt"), "extra text");
    EXPECT_EQ(test::modeOf(root() / "extra.txt"), 0644u);
    // The Location=Sub key is not followed: the new file lands directly in the root.
    EXPECT_FALSE(fs::exists(root() / "Sub"));
    // Only Version, NumFiles and File1 are recorded for the new package; its title, location and
    // descriptions are not kept.
    EXPECT_EQ(zandrel::platform::getProfileKeys("Extras", localCatalogue()),
              (std::vector<std::string>{"Version", "NumFiles", "File1"}));
    EXPECT_EQ(readIniString(localCatalogue(), "Root", "NumPackages"), "3");
    // Core, not offered, keeps its old program bytes.
    EXPECT_EQ(readFile(root() / "zandrel3"), kOldZandrel);
}

TEST_F(UpdateSessionTest, FetchesAnHttpsCatalogueAndItsSignature)
{
    const Release release = standardRelease();
    publish(release);
    httpsServer().serve("/updatersrc.ini", publisher_.servedCatalogue(), "text/plain");
    httpsServer().serve("/updatersrc.ini.sig", publisher_.servedSignature(), "text/plain");
    // Once the local catalogue points at https, the plain server's catalogue must not be
    // requested, as its zero hit count checks.
    setCatalogueAddress(httpsServer().url("/updatersrc.ini"));

    UpdateSession session(settings(), observer_);
    EXPECT_EQ(runUpdate(session), UpdateOutcome::Updated) << session.message();
    EXPECT_EQ(httpsServer().hits("/updatersrc.ini.sig"), 1);
    EXPECT_EQ(server_.hits("/updatersrc.ini"), 0);
    EXPECT_EQ(readFile(root() / "readme.txt"), "new readme\n");
}

TEST_F(UpdateSessionTest, LinksLeftInTheWorkingFoldersAreRemovedNotFollowed)
{
    // An earlier run (or someone else) left links where the updater works.
    fs::create_directories(root() / "updater.tmp");
    // Links are left at a download name and at the temporary catalogue name, and the backup folder
    // itself is a link to the outside folder.
    fs::create_symlink(outside() / "victim.txt", root() / "updater.tmp" / "readme.tx_");
    fs::create_symlink(outside() / "victim.txt", root() / "updater.tmp" / "updatersrc.ini");
    fs::create_directory_symlink(outside(), root() / "updater.bak");
    // The outside folder is snapshot before the run, so any write through these links would show.
    const test::FolderSnapshot outsideBefore = test::snapshotFolder(outside());
    publish(standardRelease());

    UpdateSession session(settings(), observer_);
    EXPECT_EQ(runUpdate(session), UpdateOutcome::Updated) << session.message();
    EXPECT_EQ(readFile(root() / "readme.txt"), "new readme\n");
    // The snapshot of the outside folder must not change, even though links pointed into it.
    EXPECT_EQ(test::snapshotFolder(outside()), outsideBefore);
    // symlink_status tests the link itself, so a link left in place would count even if its target
    // existed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root() / "updater.tmp")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root() / "updater.bak")));
}

TEST_F(UpdateSessionTest, ADescriptionThatStallsIsGivenUpAfterItsOwnTimeLimit)
{
    Release release = standardRelease();
    // The package has an inline description and a description file; when the file times out, the
    // inline text is kept.
    release[0].extraKeys = "Description=Inline text\nDescriptionFile=core.txt\n";
    publish(release);
    // The server sends part of the text and then holds the transfer.
    publisher_.serveStalled("/files/Core/core.txt", "Fetched te");

    UpdateSettings limited = settings();
    // The short description limit must end the wait well before the server lets go.
    limited.descriptionTimeout = std::chrono::milliseconds(300);
    UpdateSession session(limited, observer_);
    const auto start = std::chrono::steady_clock::now();
    session.runUntilWaiting();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(session.state(), UpdaterState::AwaitUser) << session.message();
    EXPECT_EQ(session.packages().updates().at("Core").description, "Inline text");
    // The server would hold the transfer for ten seconds; the package files' five minutes do not apply.
    EXPECT_LT(elapsed, std::chrono::seconds(8));
}

TEST_F(UpdateSessionTest, ACatalogueThatStallsIsGivenUpAfterItsOwnTimeLimit)
{
    publisher_.publishStalledCatalogue();
    UpdateSettings limited = settings();
    limited.catalogueTimeout = std::chrono::milliseconds(300);
    // The snapshot is taken before the session exists, so even a temporary folder left by the
    // check would show as a change.
    const test::FolderSnapshot before = test::snapshotFolder(root());
    UpdateSession session(limited, observer_);
    const auto start = std::chrono::steady_clock::now();
    session.runUntilWaiting();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(session.outcome(), UpdateOutcome::RemoteCatalogueNotFound);
    // The message must say that the fetch timed out.
    EXPECT_NE(session.message().find("timed out"), std::string::npos) << session.message();
    EXPECT_LT(elapsed, std::chrono::seconds(8));
    EXPECT_EQ(test::snapshotFolder(root()), before);
}

// Runs that end at the check: nothing may change.
struct CheckEnd {
    const char *name;
    // Prepares the server or the local catalogue; it runs before the snapshot, so its own changes
    // belong to the expected state.
    std::function<void(UpdateSessionTest &)> arrange;
    UpdateOutcome outcome;
    const char *message;
};

// Makes gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const CheckEnd &c, std::ostream *os)
{
    *os << c.name;
}

class UpdateSessionCheckEnd : public UpdateSessionTest, public ::testing::WithParamInterface<CheckEnd> {};

TEST_P(UpdateSessionCheckEnd, ChangesNothing)
{
    // Each case's arrange runs before anything is snapshot or started.
    GetParam().arrange(*this);
    const test::FolderSnapshot before = test::snapshotFolder(root());
    UpdateSession session(settings(), observer_);
    session.runUntilWaiting();
    EXPECT_EQ(session.state(), UpdaterState::Finished);
    EXPECT_EQ(session.outcome(), GetParam().outcome) << session.message();
    EXPECT_NE(session.message().find(GetParam().message), std::string::npos) << session.message();
    EXPECT_EQ(test::snapshotFolder(root()), before);
    // The observer saw no install phase, so nothing was downloaded or installed.
    EXPECT_TRUE(observer_.phases.empty()) << "no installation began";
}

const CheckEnd kCheckEnds[] = {
    {"nothing_newer",
     [](UpdateSessionTest &t) {
         Release release = UpdateSessionTest::standardRelease();
         release[0].version = "3.2";
         release[1].version = "0.9"; // older than the installed one: not offered either
         t.publish(release);
     },
     UpdateOutcome::NoUpdates, ""},
    {"local_catalogue_missing", [](UpdateSessionTest &t) { fs::remove(t.localCatalogue()); },
     UpdateOutcome::NoLocalCatalogue, "updater.ini"},
    {"remote_catalogue_missing", [](UpdateSessionTest &) {}, UpdateOutcome::RemoteCatalogueNotFound,
     "HTTP status 404"},
    {"remote_catalogue_unreadable",
     [](UpdateSessionTest &t) {
         // The catalogue declares two packages but names only one; the message must name the
         // missing Package2.
         t.publisher_.serveCatalogue("[Root]\nNumPackages=2\nPackage1=Core\n[Core]\nVersion=9\n");
     },
     UpdateOutcome::RemoteCatalogueNotFound, "Package2"},
    {"remote_catalogue_too_large",
     [](UpdateSessionTest &t) {
         // 2 << 20 is 2 MiB of semicolons after the header, which the run rejects as larger than
         // its limit.
         t.server_.serve("/updatersrc.ini", "[Root]\n" + std::string(2 << 20, ';'), "text/plain");
     },
     UpdateOutcome::RemoteCatalogueNotFound, "larger than"},
    {"no_publisher_key",
     [](UpdateSessionTest &t) {
         // With the publisher key gone from the local catalogue, a correctly signed catalogue is
         // still refused.
         zandrel::platform::deleteProfileKey("Root", "PublisherKey", t.localCatalogue());
         t.publish(UpdateSessionTest::standardRelease());
     },
     UpdateOutcome::CatalogueRefused, "publisher key"},
};

// Each case's name becomes the test's name, so names must stay letters, digits and underscores, as
// gtest requires.
INSTANTIATE_TEST_SUITE_P(CheckEnd, UpdateSessionCheckEnd, ::testing::ValuesIn(kCheckEnds),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(UpdateSessionTest, QuitWhileTheUpdatesAreOfferedChangesNothing)
{
    publish(standardRelease());
    const test::FolderSnapshot before = test::snapshotFolder(root());
    UpdateSession session(settings(), observer_);
    session.runUntilWaiting();
    ASSERT_EQ(session.state(), UpdaterState::AwaitUser);
    // While the offer is shown, the fetched catalogue sits in updater.tmp. The snapshot before the
    // session must equal the one after cancel, so cancel must remove it.
    EXPECT_TRUE(fs::exists(root() / "updater.tmp" / "updatersrc.ini"));
    // cancel returns true here because nothing is in progress, so the window may close at once.
    EXPECT_TRUE(session.cancel()) << "the window may close";
    EXPECT_EQ(session.outcome(), UpdateOutcome::Cancelled);
    EXPECT_EQ(test::snapshotFolder(root()), before);
}

TEST_F(UpdateSessionTest, StopDuringATransferInstallsNothing)
{
    Release release = standardRelease();
    release[0].files[0].available = false;
    publish(release);
    // The first file arrives in part, then the server stalls until the test ends.
    publisher_.serveStalled("/files/Core/zandrel3_", "SZDD");
    const test::FolderSnapshot before = test::snapshotFolder(root());

    UpdateSession session(settings(), observer_);
    bool stopped = false;
    observer_.onInstall = [&](PhaseKind phase, unsigned) {
        // Cancels once, from the first download report after the stalled file has been requested.
        if (phase == PhaseDownload && !stopped && server_.hits("/files/Core/zandrel3_") > 0) {
            stopped = true;
            // During a transfer, cancel returns false: the run continues so it can clean up before
            // finishing.
            EXPECT_FALSE(session.cancel()) << "the run goes on to clean up";
        }
    };
    EXPECT_EQ(runUpdate(session), UpdateOutcome::Failed) << session.message();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(outcomeText(session.outcome()), "Software update failed.");
    EXPECT_EQ(test::snapshotFolder(root()), before);
    // The local catalogue still records the old Core version.
    EXPECT_EQ(catalogueVersion("Core"), "3.2.0.0");
}

// A release the updater must not install, whatever goes wrong: the install folder, the local catalogue
// included, must be exactly as before.
struct RefusedRelease {
    const char *name;
    // Spoils the release before it is published; it may also change the install folder or sign
    // data with another key.
    std::function<void(Release &, const fs::path &root, const test::TestSigner &signer)> spoil;
    UpdateOutcome outcome;
    const char *message;
    bool downloads;                  // whether package files may be fetched at all
    bool replacesFirst;              // whether zandrel3 is replaced (and put back) before the failure
    std::uint64_t fileSizeLimit = 0; // when set, writing a larger file fails
    // Runs before the release is published (the publisher's side, the server, the local set-up).
    std::function<void(UpdateSessionTest &)> arrange = {};
    // Runs once the check has offered the updates, before the user installs them.
    std::function<void(UpdateSessionTest &)> beforeInstall = {};
};

void PrintTo(const RefusedRelease &c, std::ostream *os)
{
    *os << c.name;
}

class UpdateSessionFailure : public UpdateSessionTest,
                             public ::testing::WithParamInterface<RefusedRelease> {};

TEST_P(UpdateSessionFailure, LeavesTheInstallFolderAsItWas)
{
    const RefusedRelease &c = GetParam();
    Release release = standardRelease();
    // spoil and arrange run before the snapshots, so any changes they make to the folders are part
    // of the expected state.
    c.spoil(release, root(), signer_);
    if (c.arrange)
        c.arrange(*this);
    publish(release);
    const test::FolderSnapshot before = test::snapshotFolder(root());
    const test::FolderSnapshot outsideBefore = test::snapshotFolder(outside());
    const std::string catalogueBefore = readFile(localCatalogue());

    bool sawNewZandrel = false;
    observer_.onInstall = [&](PhaseKind phase, unsigned) {
        // Records whether the new program was ever in place during installation; cases with
        // replacesFirst must replace it and then restore it.
        if (phase == PhaseInstall && readFile(root() / "zandrel3") == programBytes("zandrel3"))
            sawNewZandrel = true;
    };
    UpdateSession session(settings(), observer_);
    {
        // The file size limit covers only the session's work in this block; it ends before the
        // checks below.
        std::optional<test::FileSizeLimit> limit;
        if (c.fileSizeLimit)
            limit.emplace(c.fileSizeLimit);
        session.runUntilWaiting();
        if (session.state() == UpdaterState::AwaitUser) {
            if (c.beforeInstall)
                c.beforeInstall(*this);
            EXPECT_TRUE(session.install());
            session.runUntilWaiting();
        }
        EXPECT_EQ(session.state(), UpdaterState::Finished);
        EXPECT_EQ(session.outcome(), c.outcome) << session.message();
    }
    EXPECT_NE(session.message().find(c.message), std::string::npos) << session.message();
    // Either the outcome's text or the message must be non-empty.
    EXPECT_NE(outcomeText(session.outcome()) + session.message(), "") << "a failure always says why";
    EXPECT_EQ(readFile(localCatalogue()), catalogueBefore);
    EXPECT_EQ(test::snapshotFolder(outside()), outsideBefore) << "nothing outside the install folder changes";

    const test::FolderSnapshot after = test::snapshotFolder(root());
    EXPECT_EQ(after, before) << "before:\n" << test::describe(before) << "after:\n" << test::describe(after);
    // When replacesFirst is false, the failure must come before zandrel3 is replaced.
    EXPECT_EQ(sawNewZandrel, c.replacesFirst);
    // For cases refused at the check or before any download, no package file path may have been
    // requested.
    if (!c.downloads) {
        EXPECT_EQ(fileHits(release), 0);
    }
}

// In standardRelease, the second file of Core is readme.txt.
PublishedFile &readme(Release &release)
{
    return release[0].files[1];
}

const RefusedRelease kRefusedReleases[] = {
    {"bad_signature",
     [](Release &r, const fs::path &, const test::TestSigner &s) { readme(r).signature = s.sign("x"); },
     UpdateOutcome::Failed, "valid signature", true, false},
    {"signature_by_another_key",
     [](Release &r, const fs::path &, const test::TestSigner &) {
         // A fresh signer, whose key the updater does not hold, signs the same packed readme.
         readme(r).signature = test::TestSigner().sign(test::szddCompress("new readme\n"));
     },
     UpdateOutcome::Failed, "valid signature", true, false},
    {"missing_signature",
     [](Release &r, const fs::path &, const test::TestSigner &) { readme(r).signature = ""; },
     UpdateOutcome::CatalogueRefused, "no valid signature", false, false},
    {"file_not_found",
     [](Release &r, const fs::path &, const test::TestSigner &) { readme(r).available = false; },
     UpdateOutcome::Failed, "HTTP status 404", true, false},
    {"truncated_download",
     [](Release &r, const fs::path &, const test::TestSigner &) { readme(r).truncated = true; },
     UpdateOutcome::Failed, "could not be downloaded", true, false},
    {"hostile_parent_name",
     [](Release &r, const fs::path &, const test::TestSigner &) { readme(r).name = "../x"; },
     UpdateOutcome::CatalogueRefused, "not allowed", false, false},
    {"hostile_absolute_name",
     [](Release &r, const fs::path &, const test::TestSigner &) { readme(r).name = "/etc/x"; },
     UpdateOutcome::CatalogueRefused, "not allowed", false, false},
    {"damaged_signed_data",
     [](Release &r, const fs::path &, const test::TestSigner &) {
         // The served file is the packed readme cut by three bytes. It passes download and fails
         // only when it is expanded at install, after zandrel3 was replaced.
         const std::string packed = test::szddCompress("new readme\n");
         readme(r).served = packed.substr(0, packed.size() - 3);
     },
     UpdateOutcome::Failed, "readme.txt' could not be installed", true, true},
    {"target_folder_missing_mid_install",
     [](Release &r, const fs::path &, const test::TestSigner &) { readme(r).name = "nosuch/readme.txt"; },
     UpdateOutcome::Failed, "could not be installed", true, true},
    {"write_fails_mid_install",
     [](Release &r, const fs::path &, const test::TestSigner &) {
         // Packs small, but expands past the limit the test sets.
         readme(r).content = std::string(200000, 'r');
     },
     UpdateOutcome::Failed, "readme.txt' could not be installed", true, true, 100000},
    {"not_lz_compressed",
     [](Release &r, const fs::path &, const test::TestSigner &) { readme(r).remoteName = "readme.new"; },
     UpdateOutcome::Failed, "compression is not supported", true, true},
    {"own_new_copy_cannot_be_written",
     [](Release &, const fs::path &root, const test::TestSigner &) {
         // A file inside updater.1 stands where the updater's new copy must go, so installing the
         // updater itself fails and everything is put back.
         writeFile(root / "updater.1" / "blocker", "x");
     },
     UpdateOutcome::Failed, "/updater' could not be installed", true, true},
    {"catalogue_cannot_be_recorded",
     [](Release &r, const fs::path &, const test::TestSigner &) {
         // A new package whose section name no catalogue can hold: everything installs, then the local
         // catalogue cannot be written, and the whole installation is put back.
         r.push_back(
             {.section = "a]b", .version = "1.0", .files = {{"extra.txt", "extra text", "extra.tx_"}}});
     },
     UpdateOutcome::Failed, "updater.ini' could not be written, so the installed files were put back", true,
     true},
    {"existing_file_cannot_be_backed_up",
     [](Release &, const fs::path &root, const test::TestSigner &) {
         // readme.txt becomes a folder of the same name, so backing it up before replacement
         // fails.
         fs::remove(root / "readme.txt");
         fs::create_directories(root / "readme.txt");
     },
     UpdateOutcome::Failed, "could not be backed up", true, false},
    // Hostile releases: whoever controls the server (or the path to it) without the publisher's key.
    {"unsigned_catalogue", [](Release &, const fs::path &, const test::TestSigner &) {},
     UpdateOutcome::RemoteCatalogueNotFound, "updatersrc.ini.sig' could not be fetched: HTTP status 404",
     false, false, 0, [](UpdateSessionTest &t) { t.publisher_.signCatalogueWith(nullptr); }},
    {"catalogue_signed_by_another_key", [](Release &, const fs::path &, const test::TestSigner &) {},
     UpdateOutcome::CatalogueRefused, "does not carry a valid signature of the publisher", false, false, 0,
     [](UpdateSessionTest &t) {
         // static keeps the signer alive after the lambda returns, since only a pointer to it is
         // handed over.
         static const test::TestSigner other;
         t.publisher_.signCatalogueWith(&other);
     }},
    {"catalogue_altered_after_signing",
     [](Release &r, const fs::path &, const test::TestSigner &) { r[0].version = "65535.0"; },
     UpdateOutcome::CatalogueRefused, "does not carry a valid signature of the publisher", false, false, 0,
     [](UpdateSessionTest &t) {
         // The signature of the release as published, served with a catalogue changed afterwards.
         t.publisher_.forgeCatalogueSignature(
             t.signer_.sign(t.publisher_.catalogueText(UpdateSessionTest::standardRelease())));
     }},
    {"signed_file_listed_under_another_name",
     [](Release &r, const fs::path &, const test::TestSigner &) {
         // The readme, correctly signed as a file, offered as the program under a version that would
         // stop every later update.
         r[0].version = "65535.0";
         // Core's only file is now listed as zandrel3 but carries the readme's content and remote
         // name.
         r[0].files = {{"zandrel3", "new readme\n", "readme.tx_"}};
     },
     UpdateOutcome::CatalogueRefused, "does not carry a valid signature of the publisher", false, false, 0,
     [](UpdateSessionTest &t) {
         // The signature is over the unaltered standardRelease catalogue, so it does not match the
         // catalogue actually served.
         t.publisher_.forgeCatalogueSignature(
             t.signer_.sign(t.publisher_.catalogueText(UpdateSessionTest::standardRelease())));
     }},
    {"version_part_65536",
     [](Release &r, const fs::path &, const test::TestSigner &) { r[0].version = "3.65536"; },
     UpdateOutcome::CatalogueRefused, "'Core' has the version '3.65536', which is not allowed", false, false},
    {"version_part_negative",
     [](Release &r, const fs::path &, const test::TestSigner &) { r[1].version = "-1.0.0.0"; },
     UpdateOutcome::CatalogueRefused, "'Updater' has the version '-1.0.0.0', which is not allowed", false,
     false},
    {"link_to_a_folder_outside_on_the_target_path",
     [](Release &r, const fs::path &root, const test::TestSigner &) {
         // plugins becomes a relative link to ../outside, and a file is listed beneath it.
         fs::create_directory_symlink("../outside", root / "plugins");
         readme(r).name = "plugins/victim.txt";
     },
     UpdateOutcome::CatalogueRefused, "is a symbolic link or not a folder", false, false},
    {"link_in_place_of_a_target",
     [](Release &, const fs::path &root, const test::TestSigner &) {
         fs::remove(root / "readme.txt");
         // readme.txt becomes a relative link to the victim file outside, and the check refuses to
         // install over it.
         fs::create_symlink("../outside/victim.txt", root / "readme.txt");
     },
     UpdateOutcome::CatalogueRefused,
     "readme.txt' of the package 'Core' is not installed: it is a symbolic link", false, false},
    {"link_planted_in_the_temporary_folder_at_a_download_name",
     [](Release &, const fs::path &, const test::TestSigner &) {},
     UpdateOutcome::Failed,
     "readme.tx_ could not be downloaded: Cannot create the file",
     true,
     false,
     0,
     {},
     [](UpdateSessionTest &t) {
         // The link is planted after the check, while the offer is shown, so only the download
         // step can refuse to write through it.
         fs::create_symlink(t.outside() / "victim.txt", t.root() / "updater.tmp" / "readme.tx_");
     }},
    {"https_catalogue_redirected_to_http", [](Release &, const fs::path &, const test::TestSigner &) {},
     UpdateOutcome::RemoteCatalogueNotFound, "could not be fetched", false, false, 0,
     [](UpdateSessionTest &t) {
         // The plain address serves the publisher's own catalogue and signature: only the downgrade is
         // wrong.
         for (const std::string path : {"/updatersrc.ini", "/updatersrc.ini.sig"}) {
             // The same path on the plain http server, which serves the genuine catalogue and
             // signature.
             const std::string plain = t.server_.url(path);
             // Every https request for these paths is answered with a redirect to plain http.
             t.httpsServer().server().Get(path, [plain](const httplib::Request &, httplib::Response &res) {
                 res.set_redirect(plain);
             });
         }
         // The local catalogue now names the https address, so the redirect is the only route to
         // the data.
         t.setCatalogueAddress(t.httpsServer().url("/updatersrc.ini"));
     }},
};

INSTANTIATE_TEST_SUITE_P(RefusedRelease, UpdateSessionFailure, ::testing::ValuesIn(kRefusedReleases),
                         [](const auto &info) { return std::string(info.param.name); });

// The updater is killed (no unwinding, nothing cleaned up) in the middle of an installation, in a forked
// child; its next start finishes the run before anything else: between two files of a package the
// installation is undone, and once the catalogue was recorded it is kept.
struct KilledInstall {
    const char *name;
    // True at the moment of the kill: told each install step's phase.
    std::function<bool(const UpdateSessionTest &, PhaseKind)> killNow;
    bool undone; // the folder is as before the run; otherwise it holds the new release
};

void PrintTo(const KilledInstall &c, std::ostream *os)
{
    *os << c.name;
}

class UpdateSessionKilled : public UpdateSessionTest, public ::testing::WithParamInterface<KilledInstall> {};

TEST_P(UpdateSessionKilled, TheNextStartFinishesTheRunFirst)
{
    const KilledInstall &c = GetParam();
    const Release release = standardRelease();
    publish(release);
    const test::FolderSnapshot before = test::snapshotFolder(root());

    // The body runs in a forked child; its return value or _exit code comes back as the wait
    // status.
    const int status = publisher_.runForked([&] {
        RecordingObserver observer;
        observer.onInstall = [&](PhaseKind phase, unsigned) {
            // _exit ends the child at once, with no destructors and no cleanup, as a kill would; 0
            // marks that the kill point was reached.
            if (c.killNow(*this, phase))
                ::_exit(0);
        };
        UpdateSession session(settings(), observer);
        session.runUntilWaiting();
        if (session.install())
            session.runUntilWaiting();
        return 3; // the run ended before the moment of the kill
    });
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the child was not killed where the case says";
    // The killed run left its rollback journal in the backup folder.
    EXPECT_TRUE(fs::exists(root() / "updater.bak" / "rollback.journal"));

    // The next start: before it fetches anything the interrupted run is finished; the user then quits.
    UpdateSession next(settings(), observer_);
    // The next start deals with the journal before offering anything.
    next.runUntilWaiting();
    EXPECT_FALSE(fs::exists(root() / "updater.bak" / "rollback.journal"));
    if (c.undone) {
        // Killed between two files, the run is undone, the message says so, and the same two
        // updates are offered again.
        EXPECT_NE(next.message().find("interrupted has been undone"), std::string::npos) << next.message();
        ASSERT_EQ(next.state(), UpdaterState::AwaitUser) << next.message();
        EXPECT_EQ(next.packages().updateCount(), 2u) << "the same updates are offered again";
    } else {
        // Killed after the catalogue was recorded, the run is kept silently, and nothing newer
        // remains.
        EXPECT_EQ(next.message(), "");
        EXPECT_EQ(next.outcome(), UpdateOutcome::NoUpdates) << next.message();
    }
    // cancel, then one more run, lets the session reach Finished before the folder is snapshot.
    next.cancel();
    next.runUntilWaiting();

    const test::FolderSnapshot after = test::snapshotFolder(root());
    if (c.undone) {
        EXPECT_EQ(after, before) << "before:\n"
                                 << test::describe(before) << "after:\n"
                                 << test::describe(after);
    } else {
        EXPECT_EQ(readFile(root() / "zandrel3"), programBytes("zandrel3"));
        EXPECT_EQ(readFile(root() / "readme.txt"), "new readme\n");
        EXPECT_EQ(catalogueVersion("Core"), "3.3.0.0");
        // Keeping the run also removes the backup folder.
        EXPECT_FALSE(fs::exists(root() / "updater.bak"));
    }
}

const KilledInstall kKilledInstalls[] = {
    {"between_two_files_of_a_package",
     [](const UpdateSessionTest &t, PhaseKind phase) {
         // The kill comes when zandrel3 is already new but readme.txt is still old.
         return phase == PhaseInstall && readFile(t.root() / "zandrel3") == programBytes("zandrel3") &&
                readFile(t.root() / "readme.txt") == kOldReadme;
     },
     true},
    {"after_the_updater_replaced_itself",
     [](const UpdateSessionTest &t, PhaseKind phase) {
         // The kill comes at the clean-up phase, after the updater replaced itself and Core's new
         // version was recorded.
         return phase == PhaseCleanTemp && readFile(t.root() / "updater") == programBytes("updater") &&
                readIniString(t.localCatalogue(), "Core", "Version") == "3.3.0.0";
     },
     false},
};

INSTANTIATE_TEST_SUITE_P(KilledInstall, UpdateSessionKilled, ::testing::ValuesIn(kKilledInstalls),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace updater

namespace updater {
namespace {

// Lowercase hex, two digits per byte, high nibble first: etc gives 657463.
std::string hexOf(const std::string &bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// A journal an interrupted run left, changed by someone else: the next start does not follow it, says so,
// sets it aside and goes on; nothing outside the install folder is read, written or removed, and the start
// after that runs as if there had been no journal.
struct DamagedJournal {
    const char *name;
    // Changes the journal's lines (the header, the catalogue, then one line per file).
    std::function<void(const UpdateSessionTest &, std::vector<std::string> &)> damage;
};

void PrintTo(const DamagedJournal &c, std::ostream *os)
{
    *os << c.name;
}

// Field `index` (from 0) of a line, replaced.
void replaceField(std::string &line, std::size_t index, const std::string &value)
{
    // The line is split on whitespace and rejoined with single spaces, so any other spacing is not
    // kept.
    std::istringstream in(line);
    std::vector<std::string> fields;
    for (std::string field; in >> field;)
        fields.push_back(field);
    // An ASSERT in a void helper returns only from the helper; the test itself goes on.
    ASSERT_LT(index, fields.size()) << line;
    fields[index] = value;
    line.clear();
    for (const std::string &field : fields)
        line += (line.empty() ? "" : " ") + field;
}

// The first line that puts a file back from its backup.
std::string &firstRestore(std::vector<std::string> &lines)
{
    for (std::string &line : lines)
        if (line.starts_with("restore "))
            return line;
    // With no restore line, a failure is recorded and the last line is returned, so the caller
    // still gets a valid reference; the lines are never empty at this point.
    ADD_FAILURE() << "no restore line";
    return lines.back();
}

class UpdateSessionDamagedJournal : public UpdateSessionTest,
                                    public ::testing::WithParamInterface<DamagedJournal> {};

TEST_P(UpdateSessionDamagedJournal, IsSetAsideAndTheRunGoesOn)
{
    publish(standardRelease());
    // The child is killed at the same point as in the between-two-files case, so the journal lists
    // files to restore.
    const int status = publisher_.runForked([&] {
        RecordingObserver observer;
        observer.onInstall = [&](PhaseKind phase, unsigned) {
            if (phase == PhaseInstall && readFile(root() / "zandrel3") == programBytes("zandrel3") &&
                readFile(root() / "readme.txt") == kOldReadme)
                ::_exit(0);
        };
        UpdateSession session(settings(), observer);
        session.runUntilWaiting();
        if (session.install())
            session.runUntilWaiting();
        return 3;
    });
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const fs::path journal = root() / "updater.bak" / "rollback.journal";
    std::vector<std::string> lines;
    {
        std::istringstream in(readFile(journal));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    // At least the header, the catalogue line and one file line.
    ASSERT_GE(lines.size(), 3u);
    GetParam().damage(*this, lines);
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    // Each line is written back with a newline after it, and the set-aside copy must equal this
    // exact text.
    writeFile(journal, text);
    const std::string installed = readFile(root() / "zandrel3");
    const test::FolderSnapshot outsideBefore = test::snapshotFolder(outside());

    UpdateSession next(settings(), observer_);
    next.runUntilWaiting();
    // The damaged journal is reported and not followed.
    EXPECT_NE(next.message().find("is damaged, so nothing was put back"), std::string::npos)
        << next.message();
    EXPECT_EQ(next.state(), UpdaterState::AwaitUser) << next.message();
    EXPECT_FALSE(fs::exists(journal));
    // The journal is kept under a new name, unchanged, rather than deleted.
    EXPECT_EQ(readFile(root() / "updater.bak" / "rollback.journal.damaged"), text);
    // zandrel3 still holds what the killed run installed.
    EXPECT_EQ(readFile(root() / "zandrel3"), installed) << "nothing was put back";
    EXPECT_EQ(test::snapshotFolder(outside()), outsideBefore);
    next.cancel();
    next.runUntilWaiting();

    UpdateSession later(settings(), observer_);
    later.runUntilWaiting();
    // The start after that sees no journal and gives no warning.
    EXPECT_EQ(later.message().find("damaged"), std::string::npos) << later.message();
    EXPECT_EQ(later.state(), UpdaterState::AwaitUser) << later.message();
    later.cancel();
    later.runUntilWaiting();
}

const DamagedJournal kDamagedJournals[] = {
    {"mode_not_octal",
     [](const UpdateSessionTest &, auto &lines) { replaceField(firstRestore(lines), 1, "rw-r"); }},
    {"mode_too_long", [](const UpdateSessionTest &,
                         auto &lines) { replaceField(firstRestore(lines), 1, "777777777777777777777"); }},
    {"line_cut_short", [](const UpdateSessionTest &,
                          auto &lines) { firstRestore(lines).resize(firstRestore(lines).size() / 2); }},
    {"path_not_hex",
     [](const UpdateSessionTest &, auto &lines) { replaceField(firstRestore(lines), 3, "zz"); }},
    {"unknown_line", [](const UpdateSessionTest &,
                        auto &lines) { lines.push_back("chmod 777 " + hexOf("/") + " " + hexOf("etc")); }},
    {"target_outside_the_install_folder",
     [](const UpdateSessionTest &t, auto &lines) {
         // Fields 2 and 3 are the target's folder and name in hex; here they point at the victim
         // outside.
         replaceField(firstRestore(lines), 2, hexOf(t.outside().string()));
         replaceField(firstRestore(lines), 3, hexOf("victim.txt"));
     }},
    {"target_climbing_out_of_the_install_folder",
     [](const UpdateSessionTest &t, auto &lines) {
         // root/.. plus outside's path relative to root's parent spells the victim only after the
         // .. is resolved.
         replaceField(firstRestore(lines), 2, hexOf((t.root() / "..").string()));
         replaceField(
             firstRestore(lines), 3,
             hexOf((t.outside().lexically_relative(t.root().parent_path()) / "victim.txt").string()));
     }},
    {"backup_outside_the_backup_folder",
     [](const UpdateSessionTest &t, auto &lines) {
         // Fields 4 and 5 are the backup's folder and name in hex, set here to the victim outside.
         replaceField(firstRestore(lines), 4, hexOf(t.outside().string()));
         replaceField(firstRestore(lines), 5, hexOf("victim.txt"));
     }},
    {"backup_in_the_install_folder",
     [](const UpdateSessionTest &t, auto &lines) {
         // The backup folder is set to the install root itself.
         replaceField(firstRestore(lines), 4, hexOf(t.root().string()));
     }},
};

INSTANTIATE_TEST_SUITE_P(DamagedJournal, UpdateSessionDamagedJournal, ::testing::ValuesIn(kDamagedJournals),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace updater
