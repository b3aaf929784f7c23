#include "platform/secret_store.h"

#include "tests/support/temp_home.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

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
