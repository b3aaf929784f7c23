/*
 * Tests secret protection: protectSecret turns text into a prefixed string and unprotectSecret
 * turns it back, or gives nullopt when it cannot. When a D-Bus session bus is reachable the key
 * comes from the session keyring, and without one it comes from a key file under the config home.
 * The SecretStore fixture unsets the bus address so the key file serves; SecretServiceStore runs
 * against a test keyring, and SilentKeyringStore against a service that never answers, where
 * deadlines are checked. The store asks the keyring once and keeps the key in the process, so
 * tests call forgetKeptKey to start fresh.
 */
#include "platform/secret_store.h"

#include "platform/secret_service_key.h"

#include "tests/support/silent_keyring.h"
#include "tests/support/temp_home.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace zandrel::platform {
namespace {

// Sets an environment variable (or, with nullptr, removes it) for a scope.
class EnvironmentGuard {
public:
    // Saves the current value, if any, before changing it, so the destructor puts back exactly
    // what was there, including its absence.
    EnvironmentGuard(const char *name, const char *value) : name_(name)
    {
        if (const char *old = std::getenv(name))
            saved_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvironmentGuard()
    {
        if (saved_)
            ::setenv(name_.c_str(), saved_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    // Copying is deleted so each guard restores its variable only once.
    EnvironmentGuard(const EnvironmentGuard &) = delete;
    EnvironmentGuard &operator=(const EnvironmentGuard &) = delete;

private:
    std::string name_;
    // nullopt means the variable was unset and is removed again on destruction.
    std::optional<std::string> saved_;
};

// Without a session bus there is no keyring to ask: the key file serves (a headless session). It also
// keeps these tests away from the keyring of the developer's own session.
class SecretStore : public testing::Test {
protected:
    // Members are built before each test body, so every test of this fixture runs with the bus
    // address unset and gets it back afterwards.
    EnvironmentGuard noBus_{"DBUS_SESSION_BUS_ADDRESS", nullptr};
};

TEST_F(SecretStore, RoundTripsAndKeepsTheKeyPrivate)
{
    test::TempHome home;
    // The first secret also creates the key file; the stored form carries the prefix and none of
    // the text in readable form.
    std::string stored = protectSecret("user:p@ss word");
    EXPECT_TRUE(stored.starts_with(kProtectedSecretPrefix));
    EXPECT_EQ(stored.find("p@ss"), std::string::npos);
    EXPECT_EQ(unprotectSecret(stored), "user:p@ss word");

    struct stat info {};
    ASSERT_EQ(::stat((home.configHome() / "Zandrel/key").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((home.configHome() / "Zandrel").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The key lives only under the config home, not the data home.
    EXPECT_FALSE(std::filesystem::exists(home.dataHome() / "Zandrel/key"));
}

TEST_F(SecretStore, PlainValuesFromEarlierReleasesReadAsTheyAre)
{
    test::TempHome home;
    // A value without the prefix comes back unchanged.
    EXPECT_EQ(unprotectSecret("http://proxy:8080"), "http://proxy:8080");
    EXPECT_EQ(unprotectSecret(""), "");
    // Protecting an empty string gives an empty string, not a prefixed one.
    EXPECT_EQ(protectSecret(""), "");
}

TEST_F(SecretStore, ChangedValueFailsInsteadOfGivingGarbage)
{
    test::TempHome home;
    std::string stored = protectSecret("secret");
    std::string tampered = stored;
    // One character near the end is changed, to 'B' if it was 'A' and to 'A' otherwise; reading
    // must then fail with nullopt rather than return other text.
    tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';
    EXPECT_EQ(unprotectSecret(tampered), std::nullopt);
    // A value cut short by four characters, and prefixed text that is not base64, fail the same
    // way.
    EXPECT_EQ(unprotectSecret(stored.substr(0, stored.size() - 4)), std::nullopt);
    EXPECT_EQ(unprotectSecret(std::string(kProtectedSecretPrefix).append("!!not base64!!")), std::nullopt);
}

} // namespace
} // namespace zandrel::platform

namespace zandrel::platform {
namespace {

namespace fs = std::filesystem;

TEST_F(SecretStore, SameTextProtectsDifferentlyEachTimeAndKeepsOneKey)
{
    test::TempHome home;
    std::string first = protectSecret("secret");
    std::string keyBytes = test::readFile(home.configHome() / "Zandrel/key");
    // The key file holds 32 raw bytes.
    EXPECT_EQ(keyBytes.size(), 32u);
    std::string second = protectSecret("secret");
    EXPECT_NE(first, second) << "a fresh nonce each time";
    EXPECT_EQ(test::readFile(home.configHome() / "Zandrel/key"), keyBytes) << "the key is made once";
    EXPECT_EQ(unprotectSecret(first), "secret");
    EXPECT_EQ(unprotectSecret(second), "secret");
    // Text holding a NUL, a 0xFF byte, a newline, '=' and ':' round-trips byte for byte.
    std::string binary("\0\xff\n=:", 5);
    EXPECT_EQ(unprotectSecret(protectSecret(binary)), binary);
}

TEST_F(SecretStore, ThreadsMakingTheFirstKeyAtOnceAgreeOnIt)
{
    test::TempHome home;
    std::vector<std::string> stored(6);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < stored.size(); ++i)
        threads.emplace_back([&stored, i] { stored[i] = protectSecret("value " + std::to_string(i)); });
    for (auto &thread : threads)
        thread.join();
    for (std::size_t i = 0; i < stored.size(); ++i)
        EXPECT_EQ(unprotectSecret(stored[i]), "value " + std::to_string(i));
    // Counting the folder's entries shows that no temporary key file is left.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto &entry : fs::directory_iterator(home.configHome() / "Zandrel"))
        ++files;
    EXPECT_EQ(files, 1u) << "only the key, no temporary file left";
}

TEST_F(SecretStore, AnotherKeyOrNoKeyCannotReadAValue)
{
    std::string stored;
    {
        test::TempHome home;
        // Leaving this block removes the home and its key.
        stored = protectSecret("secret");
    }
    test::TempHome other;
    EXPECT_EQ(unprotectSecret(stored), std::nullopt) << "no key at all";
    EXPECT_FALSE(fs::exists(other.configHome() / "Zandrel/key")) << "reading makes no key";
    // Making a new key under the other home still does not read the value made with the first key.
    protectSecret("something else");
    EXPECT_EQ(unprotectSecret(stored), std::nullopt) << "another user's key";
}

TEST_F(SecretStore, BrokenOrUnwritableKeyIsReportedNotReplaced)
{
    test::TempHome home;
    // A key file of the wrong size makes protecting throw SecretStoreError, the file is left as it
    // is, and reading with it gives nullopt.
    test::writeFile(home.configHome() / "Zandrel/key", "short");
    EXPECT_THROW(protectSecret("secret"), SecretStoreError);
    EXPECT_EQ(test::readFile(home.configHome() / "Zandrel/key"), "short") << "a broken key is kept";
    EXPECT_EQ(unprotectSecret(std::string(kProtectedSecretPrefix) + "AAAA"), std::nullopt);

    test::TempHome blocked;
    // A file where the key's folder belongs makes protecting throw, and the message names that
    // folder's path.
    test::writeFile(blocked.configHome() / "Zandrel", "a file where the folder should be");
    try {
        protectSecret("secret");
        FAIL() << "no exception";
    } catch (const SecretStoreError &e) {
        EXPECT_NE(std::string(e.what()).find((blocked.configHome() / "Zandrel").string()), std::string::npos)
            << e.what();
    }
}

TEST_F(SecretStore, TellsProtectedFromPlainValues)
{
    // Only a value that starts with the prefix counts: "zsec1" alone does not, and neither do a
    // proxy URL or an empty string.
    EXPECT_TRUE(isProtectedSecret("zsec1:abc"));
    EXPECT_FALSE(isProtectedSecret("zsec1"));
    EXPECT_FALSE(isProtectedSecret("http://user:pw@proxy:3128"));
    EXPECT_FALSE(isProtectedSecret(""));
}

// Against a keyring: run by CTest inside a D-Bus session of its own with an unlocked gnome-keyring
// (tests/platform/with_test_keyring.sh, which sets ZANDREL_TEST_KEYRING); skipped elsewhere.
class SecretServiceStore : public testing::Test {
protected:
    // Skips outside the test keyring's session; it clears the keyring's key and the key kept in
    // the process so each test starts without one, and TearDown does the same for the next test.
    void SetUp() override
    {
        if (std::getenv("ZANDREL_TEST_KEYRING") == nullptr)
            GTEST_SKIP() << "needs a test keyring: run through tests/platform/with_test_keyring.sh";
        clearKeyringKey();
        forgetKeptKey();
    }
    void TearDown() override
    {
        clearKeyringKey();
        forgetKeptKey();
    }

    // Where the key file lies when the keyring is not used.
    std::filesystem::path keyFile() const { return home_.configHome() / "Zandrel/key"; }
    // True only when the keyring reports the key as found; the key it returns is thrown away.
    static bool keyringHoldsTheKey()
    {
        std::string key;
        return lookupKeyringKey(key) == KeyringAnswer::Found;
    }

    test::TempHome home_;
};

TEST_F(SecretServiceStore, TheKeyLivesInTheKeyringAndNoKeyFileIsMade)
{
    const std::string stored = protectSecret("user:secret");
    EXPECT_TRUE(isProtectedSecret(stored));
    // With a bus, the key goes into the keyring and the key file is never written.
    EXPECT_TRUE(keyringHoldsTheKey());
    EXPECT_FALSE(std::filesystem::exists(keyFile()));
    EXPECT_EQ(unprotectSecret(stored), "user:secret");

    // Another key in the keyring cannot read the value: the keyring's key was the one used.
    ASSERT_TRUE(clearKeyringKey());
    // The kept copy must go too, or the old key would still be used from memory.
    forgetKeptKey();
    EXPECT_EQ(unprotectSecret(stored), std::nullopt);
}

TEST_F(SecretServiceStore, AKeyFileIsCarriedIntoTheKeyringOnceAndItsValuesStayReadable)
{
    std::string stored;
    {
        // Without a bus the key goes into a file, as it does in a headless session.
        EnvironmentGuard headless("DBUS_SESSION_BUS_ADDRESS", nullptr);
        stored = protectSecret("from an earlier release");
    }
    ASSERT_TRUE(std::filesystem::exists(keyFile()));
    EXPECT_FALSE(keyringHoldsTheKey());

    // The first read with the keyring moves the file's key into it and deletes the file; values
    // from before and after both stay readable.
    EXPECT_EQ(unprotectSecret(stored), "from an earlier release");
    EXPECT_TRUE(keyringHoldsTheKey());
    EXPECT_FALSE(std::filesystem::exists(keyFile())) << "the key file is gone once the keyring holds its key";
    EXPECT_EQ(unprotectSecret(protectSecret("new")), "new");
    EXPECT_EQ(unprotectSecret(stored), "from an earlier release");
}

TEST_F(SecretServiceStore, AValueProtectedInAHeadlessSessionIsStillRead)
{
    const std::string withKeyring = protectSecret("desktop");
    std::string headless;
    {
        // Inside this block the keyring is out of reach, so a key file is made beside the
        // keyring's key.
        EnvironmentGuard noBus("DBUS_SESSION_BUS_ADDRESS", nullptr);
        headless = protectSecret("terminal");
        EXPECT_EQ(unprotectSecret(headless), "terminal");
        EXPECT_EQ(unprotectSecret(withKeyring), std::nullopt)
            << "without the keyring its key is out of reach";
    }
    // Back with the bus, both keys serve: the keyring's, and the file's, which stays.
    EXPECT_TRUE(std::filesystem::exists(keyFile()));
    EXPECT_EQ(unprotectSecret(withKeyring), "desktop");
    EXPECT_EQ(unprotectSecret(headless), "terminal");
}

TEST_F(SecretServiceStore, TheKeyringIsAskedOnceAndTheKeyKept)
{
    const std::string stored = protectSecret("user:secret");
    // After the first protect, fifty reads and another round trip must not ask the keyring again.
    const std::uint64_t asked = keyringQuestionCount();
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(unprotectSecret(stored), "user:secret");
    EXPECT_EQ(unprotectSecret(protectSecret("another")), "another");
    EXPECT_EQ(keyringQuestionCount(), asked);
}

// A Secret Service that owns its name and never answers (one waiting for an unlock prompt nobody sees):
// started by the test on a bus of its own. CTest runs these with ZANDREL_TEST_SILENT_KEYRING naming the
// service (not in the sanitizer builds: the bus library keeps allocations for the process's life).
class SilentKeyringStore : public testing::Test {
protected:
    void SetUp() override
    {
        const char *service = std::getenv("ZANDREL_TEST_SILENT_KEYRING");
        if (service == nullptr)
            GTEST_SKIP() << "needs ZANDREL_TEST_SILENT_KEYRING (the silent service's program)";
        // Starts the silent service, and bus_ points the session bus at it; members are destroyed
        // in reverse order, so the address is restored before the service goes.
        keyring_ = std::make_unique<test::SilentKeyring>(service);
        ASSERT_TRUE(keyring_->ok());
        bus_ = std::make_unique<EnvironmentGuard>("DBUS_SESSION_BUS_ADDRESS", keyring_->busAddress().c_str());
        // Drops any key kept from an earlier test, so the lookup really goes to the silent
        // service.
        forgetKeptKey();
    }
    void TearDown() override { forgetKeptKey(); }

    test::TempHome home_;
    std::unique_ptr<test::SilentKeyring> keyring_;
    std::unique_ptr<EnvironmentGuard> bus_;
};

TEST_F(SilentKeyringStore, EachQuestionEndsAtItsDeadline)
{
    std::string key;
    const auto start = std::chrono::steady_clock::now();
    // Each call ends at its own 300 ms deadline: the lookup reports TimedOut and leaves the key
    // empty, and the store fails.
    EXPECT_EQ(lookupKeyringKey(key, std::chrono::milliseconds(300)), KeyringAnswer::TimedOut);
    EXPECT_FALSE(storeKeyringKey("AAAA", std::chrono::milliseconds(300)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(key.empty());
}

TEST_F(SilentKeyringStore, IsAskedOnceIsToldOnceAndTheKeyFileServes)
{
    std::string headless;
    {
        EnvironmentGuard noBus("DBUS_SESSION_BUS_ADDRESS", nullptr);
        // A value made with a key file before the silent bus is used; the kept key is then
        // forgotten, so the key must be found again.
        headless = protectSecret("typed without a keyring");
        forgetKeptKey();
    }
    std::atomic<int> told{0};
    const std::uint64_t asked = keyringQuestionCount();
    const auto start = std::chrono::steady_clock::now();
    // Starts the one keyring question, and its callback must run exactly once.
    startKeyLookup([&told] { ++told; });

    // The first use waits for the lookup's deadline at most, and later ones not at all.
    EXPECT_EQ(unprotectSecret(headless), "typed without a keyring");
    EXPECT_LT(std::chrono::steady_clock::now() - start, kKeyringDeadline + std::chrono::seconds(2));
    // Once the keyring is known to be silent, the key file serves without asking again: twenty
    // reads take under a second and only one question was asked in all.
    EXPECT_TRUE(keyringUnanswered());
    const auto later = std::chrono::steady_clock::now();
    const std::string fresh = protectSecret("typed now");
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(unprotectSecret(fresh), "typed now");
    EXPECT_LT(std::chrono::steady_clock::now() - later, std::chrono::seconds(1));
    EXPECT_EQ(keyringQuestionCount(), asked + 1);
    EXPECT_EQ(told.load(), 1);
}

} // namespace
} // namespace zandrel::platform
