// A file whose folder cannot be written: the question the window asks names that folder, and giving up
// fails only that file's package. Root may write anywhere, so when the tests run as root the run is made
// by the unprivileged user "nobody" in a child process.
#include "tests/updater/release_server.h"
#include "updater/updater_texts.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace updater {
namespace {

namespace fs = std::filesystem;
using test::Release;
using test::ReleaseServer;

class RecordingQuestions : public MUpdateObserver {
public:
    bool retryLockedFile(const std::string &package, const fs::path &target) override
    {
        questions.push_back(folderNotWritableQuestion(package, target.parent_path()));
        return false;
    }
    std::vector<std::string> questions;
};

// What the run found, as a bit set, so that a child process can hand it back as its exit status.
enum Found : int {
    AskedOnce = 1,
    NamedTheFolder = 2,
    PartlyUpdated = 4,
    OtherPackageInstalled = 8,
    LockedFileKept = 16,
};
constexpr int kAllFound = AskedOnce | NamedTheFolder | PartlyUpdated | OtherPackageInstalled | LockedFileKept;

int runUpdate(const ReleaseServer &release, const Release &published)
{
    RecordingQuestions observer;
    UpdateSession session(release.settings(), observer);
    session.runUntilWaiting();
    if (!session.install())
        return 0;
    session.runUntilWaiting();
    const fs::path locked = release.root() / "locked";
    int found = 0;
    if (observer.questions.size() == 1)
        found |= AskedOnce;
    if (!observer.questions.empty() &&
        observer.questions[0] == "The package\n\n'Core'\n\ncannot be updated because the folder\n\n'" +
                                     locked.string() +
                                     "'\n\nis not writable. Give yourself write access to it, then try again.")
        found |= NamedTheFolder;
    if (session.outcome() == UpdateOutcome::PartlyUpdated)
        found |= PartlyUpdated;
    if (zandrel::test::readFile(release.root() / "updater") == published[1].files[0].content)
        found |= OtherPackageInstalled;
    if (zandrel::test::readFile(locked / "readme.txt") == "old readme\n")
        found |= LockedFileKept;
    return found;
}

TEST(LockedFolder, TheQuestionNamesTheFolderAndGivingUpFailsOnlyItsPackage)
{
    ReleaseServer release;
    Release published = ReleaseServer::standardRelease();
    published[0].files[1].name = "locked/readme.txt";
    release.publish(published);
    const fs::path locked = release.root() / "locked";
    fs::create_directories(locked);
    test::writeFileWithMode(locked / "readme.txt", "old readme\n", 0644);
    fs::permissions(locked, fs::perms(0555), fs::perm_options::replace);

    int found = 0;
    if (::geteuid() != 0) {
        found = runUpdate(release, published);
    } else {
        // The install folder belongs to "nobody"; its parent only lets it through.
        fs::permissions(release.root().parent_path(), fs::perms(0755), fs::perm_options::replace);
        for (const auto &entry : fs::recursive_directory_iterator(release.root()))
            ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0);
        ASSERT_EQ(::lchown(release.root().c_str(), 65534, 65534), 0);
        const int status = release.runForked([&] {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                return 255;
            return runUpdate(release, published);
        });
        ASSERT_TRUE(WIFEXITED(status));
        found = WEXITSTATUS(status);
    }
    fs::permissions(locked, fs::perms(0755), fs::perm_options::replace);
    EXPECT_EQ(found, kAllFound) << "missing: " << (kAllFound & ~found);
}

} // namespace
} // namespace updater
