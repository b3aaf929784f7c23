/*
 * Runs the signing program as a child process and checks its output with the updater's own
 * `PublisherKey` verification and `SzddDecoder`. `runSignTool` captures standard output and the
 * exit code of each subcommand: keygen, sign, sign-catalogue and pack. Keygen must come first in
 * each test, because the printed public key it returns verifies everything signed later.
 */
#include "tests/support/temp_home.h"
#include "tests/updater/updater_test_support.h"
#include "updater/package_signature.h"
#include "updater/szdd_decoder.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace updater {
namespace {

using zandrel::test::TempDir;
using zandrel::test::writeFile;

// Holds -1 until the program has exited normally; output is standard output only.
struct ProgramRun {
    int status = -1;
    std::string output;
};

ProgramRun runSignTool(const std::string &arguments)
{
    ProgramRun run;
    // Quotes the program path and sends standard error to /dev/null, so `output` holds only the
    // lines the tests parse.
    const std::string command = std::string("'") + UPDATER_SIGN_PROGRAM + "' " + arguments + " 2>/dev/null";
    FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[512];
    // Reads until `fread` returns 0 at end of stream.
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    // A child killed by a signal, or a failed `pclose`, reports -1 rather than an exit code.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Single quotes keep paths with spaces as one shell argument. A path that contains a quote itself
// would break the command.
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
    // Drops the 13-character "PublisherKey=" prefix and the final newline. For example,
    // "PublisherKey=ABC\n" (17 bytes) gives substr(13, 3) = "ABC".
    const auto publicKey = PublisherKey::fromBase64(keygen.output.substr(13, keygen.output.size() - 14));
    ASSERT_TRUE(publicKey) << keygen.output;

    writeFile(dir / "zandrel3_", "packed program");
    writeFile(dir / "readme.tx_", "packed readme");
    const ProgramRun sign = runSignTool("sign " + quoted(key) + " " + quoted(dir / "zandrel3_") + " " +
                                        quoted(dir / "readme.tx_"));
    ASSERT_EQ(sign.status, 0);
    // Each output line is a signature, two spaces, then the file path, in argument order.
    const auto lineBreak = sign.output.find('\n');
    const std::string first = sign.output.substr(0, lineBreak);
    const std::string second = sign.output.substr(lineBreak + 1);
    EXPECT_TRUE(publicKey->verify("packed program", first.substr(0, first.find("  "))));
    EXPECT_TRUE(first.ends_with("  " + (dir / "zandrel3_").string()));
    EXPECT_TRUE(publicKey->verify("packed readme", second.substr(0, second.find("  "))));
    // The first signature must not verify the second file's bytes, so each signature is bound to
    // its own file.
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
    // A stale signature file already exists; the tool must replace it and print its path.
    writeFile(dir / "updatersrc.ini.sig", "signature of an earlier release\n");
    const ProgramRun run = runSignTool("sign-catalogue " + quoted(key) + " " + quoted(dir / "updatersrc.ini"));
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.output, (dir / "updatersrc.ini.sig").string() + "\n");
    const std::string signature = zandrel::test::readFile(dir / "updatersrc.ini.sig");
    EXPECT_TRUE(publicKey->verify(catalogue, signature)) << "the exact bytes, line breaks included";
    // Verifying the same text with bare LF endings must fail, because the signature covers the
    // CRLF bytes exactly.
    EXPECT_FALSE(publicKey->verify("[Root]\nNumPackages=1\nPackage1=Core\n[Core]\nVersion=3.3\n", signature));
    EXPECT_EQ(zandrel::test::readFile(dir / "updatersrc.ini"), catalogue);
    EXPECT_NE(runSignTool("sign-catalogue " + quoted(key) + " " + quoted(dir / "missing.ini")).status, 0);
    EXPECT_NE(runSignTool("sign-catalogue " + quoted(key)).status, 0);
}

// The publisher's road: pack the files, sign the packed ones, list them in the catalogue, sign it. The
// packed file expands to the original; a catalogue that names a file no updater could install (not
// packed, plain or gzip, unsigned, or outside its folder) is not signed at all.
TEST(UpdaterSignTool, PacksFilesAndSignsOnlyCataloguesTheUpdaterCanInstall)
{
    TempDir dir;
    const fs::path key = dir / "publisher.key";
    ASSERT_EQ(runSignTool("keygen " + quoted(key)).status, 0);
    std::string readme;
    // 500 lines cycling through seven distinct texts compress well, so the packed file must be
    // under half the size.
    for (int i = 0; i < 500; ++i)
        readme += "line " + std::to_string(i % 7) + " of the readme\n";
    writeFile(dir / "readme.txt", readme);

    const ProgramRun packed = runSignTool("pack " + quoted(dir / "readme.txt"));
    ASSERT_EQ(packed.status, 0);
    const std::string packedBytes = zandrel::test::readFile(dir / "readme.tx_");
    EXPECT_EQ(packed.output,
              (dir / "readme.tx_").string() + "  " + std::to_string(packedBytes.size()) + "\n");
    EXPECT_EQ(SzddDecoder::expand(packedBytes), readme);
    EXPECT_LT(packedBytes.size(), readme.size() / 2);
    EXPECT_EQ(zandrel::test::readFile(dir / "readme.txt"), readme) << "the file itself stays";

    const ProgramRun signature = runSignTool("sign " + quoted(key) + " " + quoted(dir / "readme.tx_"));
    ASSERT_EQ(signature.status, 0);
    const std::string fileSignature = signature.output.substr(0, signature.output.find("  "));

    struct Case {
        const char *name;
        std::string fileLine;
        std::string signatureLine;
        bool signs;
    };
    const std::string size = std::to_string(packedBytes.size());
    const Case cases[] = {
        {"packed and signed", "readme.txt,readme.tx_," + size, "FileSignature1=" + fileSignature, true},
        {"published plain", "readme.txt,readme.txt," + size, "FileSignature1=" + fileSignature, false},
        {"published gzip", "readme.txt,readme.txt.gz," + size, "FileSignature1=" + fileSignature, false},
        {"no remote name", "readme.txt", "FileSignature1=" + fileSignature, false},
        {"unsigned", "readme.txt,readme.tx_," + size, "", false},
        {"outside its folder", "../readme.txt,readme.tx_," + size, "FileSignature1=" + fileSignature, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path catalogue = dir / "updatersrc.ini";
        // Removes any earlier signature so the existence check reflects only this case's run.
        fs::remove(dir / "updatersrc.ini.sig");
        writeFile(catalogue, "[Root]\nNumPackages=1\nPackage1=Core\n[Core]\nVersion=3.3\nNumFiles=1\nFile1=" +
                                 c.fileLine + "\n" + c.signatureLine + "\n");
        const ProgramRun run = runSignTool("sign-catalogue " + quoted(key) + " " + quoted(catalogue));
        EXPECT_EQ(run.status == 0, c.signs);
        EXPECT_EQ(fs::exists(dir / "updatersrc.ini.sig"), c.signs);
    }
}

TEST(UpdaterSignTool, RefusesToOverwriteAKeyOrSignWithoutOne)
{
    TempDir dir;
    writeFile(dir / "existing.key", "precious");
    writeFile(dir / "file", "bytes");
    // Keygen must fail on an existing path and leave its contents untouched. Signing fails with a
    // missing key file, with a file that is not a key, and when no arguments are given.
    EXPECT_NE(runSignTool("keygen " + quoted(dir / "existing.key")).status, 0);
    EXPECT_EQ(zandrel::test::readFile(dir / "existing.key"), "precious");
    EXPECT_NE(runSignTool("sign " + quoted(dir / "missing.key") + " " + quoted(dir / "file")).status, 0);
    EXPECT_NE(runSignTool("sign " + quoted(dir / "existing.key") + " " + quoted(dir / "file")).status, 0);
    EXPECT_NE(runSignTool("").status, 0);
}

} // namespace
} // namespace updater
