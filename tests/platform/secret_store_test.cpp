#include "platform/secret_store.h"

#include "tests/support/temp_home.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace zandrel::platform {
namespace {

TEST(SecretStore, RoundTripsAndKeepsTheKeyPrivate)
{
    test::TempHome home;
    std::string stored = protectSecret("user:p@ss word");
    EXPECT_TRUE(stored.starts_with(kProtectedSecretPrefix));
    EXPECT_EQ(stored.find("p@ss"), std::string::npos);
    EXPECT_EQ(unprotectSecret(stored), "user:p@ss word");

    struct stat info {};
    ASSERT_EQ(::stat((home.configHome() / "Zandrel/key").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((home.configHome() / "Zandrel").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_FALSE(std::filesystem::exists(home.dataHome() / "Zandrel/key"));
}

TEST(SecretStore, PlainValuesFromEarlierReleasesReadAsTheyAre)
{
    test::TempHome home;
    EXPECT_EQ(unprotectSecret("http://proxy:8080"), "http://proxy:8080");
    EXPECT_EQ(unprotectSecret(""), "");
    EXPECT_EQ(protectSecret(""), "");
}

TEST(SecretStore, ChangedValueFailsInsteadOfGivingGarbage)
{
    test::TempHome home;
    std::string stored = protectSecret("secret");
    std::string tampered = stored;
    tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';
    EXPECT_EQ(unprotectSecret(tampered), std::nullopt);
    EXPECT_EQ(unprotectSecret(stored.substr(0, stored.size() - 4)), std::nullopt);
    EXPECT_EQ(unprotectSecret(std::string(kProtectedSecretPrefix) + "!!not base64!!"), std::nullopt);
}

} // namespace
} // namespace zandrel::platform

namespace zandrel::platform {
namespace {

namespace fs = std::filesystem;

TEST(SecretStore, SameTextProtectsDifferentlyEachTimeAndKeepsOneKey)
{
    test::TempHome home;
    std::string first = protectSecret("secret");
    std::string keyBytes = test::readFile(home.configHome() / "Zandrel/key");
    EXPECT_EQ(keyBytes.size(), 32u);
    std::string second = protectSecret("secret");
    EXPECT_NE(first, second) << "a fresh nonce each time";
    EXPECT_EQ(test::readFile(home.configHome() / "Zandrel/key"), keyBytes) << "the key is made once";
    EXPECT_EQ(unprotectSecret(first), "secret");
    EXPECT_EQ(unprotectSecret(second), "secret");
    std::string binary("\0\xff\n=:", 5);
    EXPECT_EQ(unprotectSecret(protectSecret(binary)), binary);
}

TEST(SecretStore, ThreadsMakingTheFirstKeyAtOnceAgreeOnIt)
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
    std::size_t files = 0;
    for ([[maybe_unused]] const auto &entry : fs::directory_iterator(home.configHome() / "Zandrel"))
        ++files;
    EXPECT_EQ(files, 1u) << "only the key, no temporary file left";
}

TEST(SecretStore, AnotherKeyOrNoKeyCannotReadAValue)
{
    std::string stored;
    {
        test::TempHome home;
        stored = protectSecret("secret");
    }
    test::TempHome other;
    EXPECT_EQ(unprotectSecret(stored), std::nullopt) << "no key at all";
    EXPECT_FALSE(fs::exists(other.configHome() / "Zandrel/key")) << "reading makes no key";
    protectSecret("something else");
    EXPECT_EQ(unprotectSecret(stored), std::nullopt) << "another user's key";
}

TEST(SecretStore, BrokenOrUnwritableKeyIsReportedNotReplaced)
{
    test::TempHome home;
    test::writeFile(home.configHome() / "Zandrel/key", "short");
    EXPECT_THROW(protectSecret("secret"), SecretStoreError);
    EXPECT_EQ(test::readFile(home.configHome() / "Zandrel/key"), "short") << "a broken key is kept";
    EXPECT_EQ(unprotectSecret(std::string(kProtectedSecretPrefix) + "AAAA"), std::nullopt);

    test::TempHome blocked;
    test::writeFile(blocked.configHome() / "Zandrel", "a file where the folder should be");
    try {
        protectSecret("secret");
        FAIL() << "no exception";
    } catch (const SecretStoreError &e) {
        EXPECT_NE(std::string(e.what()).find((blocked.configHome() / "Zandrel").string()), std::string::npos)
            << e.what();
    }
}

TEST(SecretStore, TellsProtectedFromPlainValues)
{
    EXPECT_TRUE(isProtectedSecret("zsec1:abc"));
    EXPECT_FALSE(isProtectedSecret("zsec1"));
    EXPECT_FALSE(isProtectedSecret("http://user:pw@proxy:3128"));
    EXPECT_FALSE(isProtectedSecret(""));
}

} // namespace
} // namespace zandrel::platform
