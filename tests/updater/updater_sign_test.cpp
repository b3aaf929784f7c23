#include "tests/support/temp_home.h"
#include "tests/updater/updater_test_support.h"
#include "updater/package_signature.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace updater {
namespace {

using zandrel::test::TempDir;
using zandrel::test::writeFile;

struct ProgramRun {
    int status = -1;
    std::string output;
};

ProgramRun runSignTool(const std::string &arguments)
{
    ProgramRun run;
    const std::string command = std::string("'") + UPDATER_SIGN_PROGRAM + "' " + arguments + " 2>/dev/null";
    FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[512];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string quoted(const fs::path &path)
{
    return "'" + path.string() + "'";
}

TEST(UpdaterSignTool, SignsFilesThatTheUpdaterAccepts)
{
    TempDir dir;
    const fs::path key = dir / "publisher.key";
    const ProgramRun keygen = runSignTool("keygen " + quoted(key));
    ASSERT_EQ(keygen.status, 0);
    ASSERT_TRUE(keygen.output.starts_with("PublisherKey=")) << keygen.output;
    EXPECT_EQ(test::modeOf(key), 0600u) << "the secret key is the publisher's alone";
    const auto publicKey = PublisherKey::fromBase64(keygen.output.substr(13, keygen.output.size() - 14));
    ASSERT_TRUE(publicKey) << keygen.output;

    writeFile(dir / "zandrel3_", "packed program");
    writeFile(dir / "readme.tx_", "packed readme");
    const ProgramRun sign = runSignTool("sign " + quoted(key) + " " + quoted(dir / "zandrel3_") + " " +
                                        quoted(dir / "readme.tx_"));
    ASSERT_EQ(sign.status, 0);
    const auto lineBreak = sign.output.find('\n');
    const std::string first = sign.output.substr(0, lineBreak);
    const std::string second = sign.output.substr(lineBreak + 1);
    EXPECT_TRUE(publicKey->verify("packed program", first.substr(0, first.find("  "))));
    EXPECT_TRUE(first.ends_with("  " + (dir / "zandrel3_").string()));
    EXPECT_TRUE(publicKey->verify("packed readme", second.substr(0, second.find("  "))));
    EXPECT_FALSE(publicKey->verify("packed readme", first.substr(0, first.find("  "))));
}

TEST(UpdaterSignTool, SignsACatalogueBesideItForTheUpdaterToCheck)
{
    TempDir dir;
    const fs::path key = dir / "publisher.key";
    const ProgramRun keygen = runSignTool("keygen " + quoted(key));
    ASSERT_EQ(keygen.status, 0);
    const auto publicKey = PublisherKey::fromBase64(keygen.output.substr(13, keygen.output.size() - 14));
    ASSERT_TRUE(publicKey);

    const std::string catalogue = "[Root]\r\nNumPackages=1\r\nPackage1=Core\r\n[Core]\r\nVersion=3.3\r\n";
    writeFile(dir / "updatersrc.ini", catalogue);
    writeFile(dir / "updatersrc.ini.sig", "signature of an earlier release\n");
    const ProgramRun run = runSignTool("sign-catalogue " + quoted(key) + " " + quoted(dir / "updatersrc.ini"));
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.output, (dir / "updatersrc.ini.sig").string() + "\n");
    const std::string signature = zandrel::test::readFile(dir / "updatersrc.ini.sig");
    EXPECT_TRUE(publicKey->verify(catalogue, signature)) << "the exact bytes, line breaks included";
    EXPECT_FALSE(publicKey->verify("[Root]\nNumPackages=1\nPackage1=Core\n[Core]\nVersion=3.3\n", signature));
    EXPECT_EQ(zandrel::test::readFile(dir / "updatersrc.ini"), catalogue);
    EXPECT_NE(runSignTool("sign-catalogue " + quoted(key) + " " + quoted(dir / "missing.ini")).status, 0);
    EXPECT_NE(runSignTool("sign-catalogue " + quoted(key)).status, 0);
}

TEST(UpdaterSignTool, RefusesToOverwriteAKeyOrSignWithoutOne)
{
    TempDir dir;
    writeFile(dir / "existing.key", "precious");
    writeFile(dir / "file", "bytes");
    EXPECT_NE(runSignTool("keygen " + quoted(dir / "existing.key")).status, 0);
    EXPECT_EQ(zandrel::test::readFile(dir / "existing.key"), "precious");
    EXPECT_NE(runSignTool("sign " + quoted(dir / "missing.key") + " " + quoted(dir / "file")).status, 0);
    EXPECT_NE(runSignTool("sign " + quoted(dir / "existing.key") + " " + quoted(dir / "file")).status, 0);
    EXPECT_NE(runSignTool("").status, 0);
}

} // namespace
} // namespace updater
