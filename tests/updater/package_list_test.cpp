/*
 * Tests PackageList, which reads a local catalogue (updater.ini) and a remote one
 * (updatersrc.ini), compares their packages and offers the updates. Each test writes both files
 * into a fresh temporary folder through the fixture's writeCatalogues. That helper loads the local
 * file, then the remote one, and only then calls findUpdates, so the comparison sees both package
 * sets. The tests cover where files are installed and downloaded, and which [Root] keys the remote
 * side cannot change. They also cover which catalogues checkUpdates or loadRemote refuse with
 * CatalogueRefused, and what save writes back to updater.ini.
 */
#include "tests/support/temp_home.h"
#include "tests/updater/updater_test_support.h"
#include "updater/catalogue_ini.h"
#include "updater/package_list.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace updater {
namespace {

using zandrel::test::TempDir;
using zandrel::test::writeFile;

class PackageListTest : public ::testing::Test {
protected:
    // Both catalogues sit directly in dir_, so without a Location key the root folder is dir_
    // itself.
    fs::path local() const { return dir_ / "updater.ini"; }
    fs::path remote() const { return dir_ / "updatersrc.ini"; }

    // A local catalogue with the given [Root] lines and packages, and a remote one.
    void writeCatalogues(const std::string &localText, const std::string &remoteText)
    {
        writeFile(local(), localText);
        writeFile(remote(), remoteText);
        // findUpdates compares the two package sets, so it runs only after both loads; a throw
        // from either load ends the helper before it.
        list_.loadLocal(local());
        list_.loadRemote(remote());
        list_.findUpdates();
    }

    // checkUpdates accepts this signature of "x" for any file line, as the last case of
    // RefusesUnsafeOrAmbiguousCatalogues shows, because nothing is downloaded yet and only a
    // well-formed signature is needed.
    std::string signature(const std::string &bytes = "x") const { return signer_.sign(bytes); }
    // This [Root] line makes signer_ the trusted publisher; without a readable key checkUpdates
    // throws, as RefusesUpdatesWithoutAPublisherKey checks.
    std::string keyLine() const { return "PublisherKey=" + signer_.publicKey() + "\n"; }

    TempDir dir_;
    // A single key pair for the fixture, so keyLine and signature always belong together.
    test::TestSigner signer_;
    // Reused across the cases of a loop; each writeCatalogues reloads both files into it.
    PackageList list_;
};

// With no Location key, updater.tmp, updater.bak and the downloaded copy of the remote catalogue
// (inside updater.tmp) are all placed beside updater.ini.
TEST_F(PackageListTest, WithoutRootLocationInstallsBesideTheUpdater)
{
    writeCatalogues(
        "[Root]\nRemoteBOM=http://h/updatersrc.ini\nRemoteLocation=http://h/files\nNumPackages=0\n",
        "[Root]\nNumPackages=1\nPackage1=Core\n[Core]\nVersion=1\nNumFiles=1\nFile1=a.dll,a.dl_,3\n");
    EXPECT_EQ(list_.rootLocation(), dir_.path());
    EXPECT_EQ(list_.tempFolder(), dir_ / "updater.tmp");
    EXPECT_EQ(list_.backupFolder(), dir_ / "updater.bak");
    EXPECT_EQ(list_.remoteCatalogueCopy(), dir_ / "updater.tmp" / "updatersrc.ini");
    EXPECT_EQ(list_.remoteCatalogueUrl(), "http://h/updatersrc.ini");
}

// The temporary and backup folders follow the Location key rather than the folder that holds
// updater.ini.
TEST_F(PackageListTest, RootLocationMovesInstallAndTempFolders)
{
    const fs::path root = dir_ / "app";
    writeCatalogues("[Root]\nLocation=" + root.string() + "\nNumPackages=0\n", "[Root]\nNumPackages=0\n");
    EXPECT_EQ(list_.rootLocation(), root);
    EXPECT_EQ(list_.tempFolder(), root / "updater.tmp");
    EXPECT_EQ(list_.backupFolder(), root / "updater.bak");
}

TEST_F(PackageListTest, BuildsUrlsAndTargets)
{
    writeCatalogues("[Root]\nRemoteLocation=http://h/B\nNumPackages=0\n", "[Root]\nNumPackages=0\n");
    struct Case {
        const char *location;
        const char *remoteLocation;
        const char *descriptionFile;
        const char *url;
        fs::path target;
        const char *descriptionUrl;
    };
    const Case cases[] = {
        {"", "pkg", "d.txt", "http://h/B/pkg/a.dl_", dir_ / "a.dll", "http://h/B/pkg/d.txt"},
        // No empty segment in an address, whatever slashes the pieces bring.
        {"", "", "d.txt", "http://h/B/a.dl_", dir_ / "a.dll", "http://h/B/d.txt"},
        {"", "/pkg/", "d.txt", "http://h/B/pkg/a.dl_", dir_ / "a.dll", "http://h/B/pkg/d.txt"},
        {"", "https://other/x/", "https://d/e.txt", "https://other/x/a.dl_", dir_ / "a.dll",
         "https://d/e.txt"},
        {"Tools", "https://other/x", "https://d/e.txt", "https://other/x/a.dl_", dir_ / "Tools" / "a.dll",
         "https://d/e.txt"},
        {"/opt/zandrel", "pkg", "", "http://h/B/pkg/a.dl_", "/opt/zandrel/a.dll", "http://h/B/pkg/"},
        {"sub\\dir", "pkg", "", "http://h/B/pkg/a.dl_", dir_ / "sub" / "dir" / "a.dll", "http://h/B/pkg/"},
    };
    for (const auto &c : cases) {
        Package package;
        package.location = c.location;
        package.remoteLocation = c.remoteLocation;
        package.descriptionFile = c.descriptionFile;
        // The line holds the installed name, the remote name and the size in bytes, the same
        // format as a File<n>= line.
        const FileEntry file("a.dll,a.dl_,1");
        EXPECT_EQ(list_.fileUrl(package, file), c.url) << c.location;
        EXPECT_EQ(list_.targetPath(package, file), c.target) << c.location;
        EXPECT_EQ(list_.descriptionUrl(package), c.descriptionUrl) << c.location;
    }
    // Downloads are stored in the temporary folder under their remote name, not their installed
    // name.
    EXPECT_EQ(list_.tempFilePath(FileEntry("a.dll,a.dl_,1")), dir_ / "updater.tmp" / "a.dl_");

    // A base address that ends in "/" is not doubled either.
    writeCatalogues("[Root]\nRemoteLocation=http://h/B/\nNumPackages=0\n", "[Root]\nNumPackages=0\n");
    // A default Package has an empty remoteLocation, so the file sits directly under the base
    // address.
    Package package;
    EXPECT_EQ(list_.fileUrl(package, FileEntry("a.dll,a.dl_,1")), "http://h/B/a.dl_");
    package.remoteLocation = "pkg";
    package.descriptionFile = "d.txt";
    EXPECT_EQ(list_.fileUrl(package, FileEntry("a.dll,a.dl_,1")), "http://h/B/pkg/a.dl_");
    EXPECT_EQ(list_.descriptionUrl(package), "http://h/B/pkg/d.txt");
}

TEST_F(PackageListTest, OffersNewAndNewerPackagesOnly)
{
    writeCatalogues("[Root]\nNumPackages=4\nPackage1=Same\nPackage2=Older\nPackage3=Newer\nPackage4=Gone\n"
                    "[Same]\nVersion=1.0\n[Older]\nVersion=1.0\nTitle=Old title\nLocation=Tools\n"
                    "[Newer]\nVersion=3.0\n[Gone]\nVersion=1.0\n",
                    "[Root]\nNumPackages=4\nPackage1=Same\nPackage2=Older\nPackage3=Newer\nPackage4=Fresh\n"
                    "[Same]\nVersion=1.0\n[Older]\nVersion=1.0.0.1\nLocation=/etc\n"
                    "[Newer]\nVersion=2.0\n[Fresh]\nVersion=0.1\nLocation=Sub\n");
    ASSERT_EQ(list_.updateCount(), 2u);
    // The offered entry takes its version from the remote side but keeps the local Title and
    // Location; the remote Location=/etc is ignored.
    const Package &older = list_.updates().at("Older");
    EXPECT_EQ(older.version, VersionNumber(1, 0, 0, 1));
    EXPECT_EQ(older.title, "Old title") << "filled from the local package";
    EXPECT_EQ(older.location, "Tools") << "the remote catalogue cannot move an installed package";
    // Fresh asked for Sub remotely, yet it still gets an empty location.
    EXPECT_EQ(list_.updates().at("Fresh").location, "") << "a new package installs into the root folder";
}

TEST_F(PackageListTest, RemoteCatalogueCannotRedirectTheUpdate)
{
    const fs::path root = dir_ / "app";
    // The remote [Root] tries to change Location, RemoteBOM, RemoteLocation and PublisherKey (the
    // key of another, fresh TestSigner); of these, only RemoteLocation takes effect.
    writeCatalogues(
        "[Root]\nLocation=" + root.string() + "\nRemoteBOM=http://h/bom.ini\n" + keyLine() +
            "RemoteLocation=http://h/files\nNumPackages=0\n",
        "[Root]\nLocation=/etc\nRemoteBOM=http://evil/bom.ini\nRemoteLocation=http://mirror/files\n"
        "PublisherKey=" +
            test::TestSigner().publicKey() + "\nNumPackages=0\n");
    EXPECT_EQ(list_.rootLocation(), root);
    EXPECT_EQ(list_.tempFolder(), root / "updater.tmp");
    EXPECT_EQ(list_.remoteCatalogueUrl(), "http://h/bom.ini");
    EXPECT_EQ(list_.rootRemoteLocation(), "http://mirror/files") << "a mirror may serve the signed files";
    ASSERT_TRUE(list_.publisherKey());
    // Only signer_ could have made this signature, so a passing check proves the key was not
    // replaced by the remote one.
    EXPECT_TRUE(list_.publisherKey()->verify("x", signature())) << "the local key stays";
}

TEST_F(PackageListTest, MissingCatalogueThrowsWithItsPath)
{
    try {
        list_.loadLocal(dir_ / "none.ini");
        FAIL();
    } catch (const Package::Exception &error) {
        EXPECT_EQ(error.code(), Package::Exception::NotFound);
        // The error text is exactly the missing path, with no other wording.
        EXPECT_EQ(error.text(), (dir_ / "none.ini").string());
    }
}

TEST_F(PackageListTest, RefusesUnsafeOrAmbiguousCatalogues)
{
    const std::string sig = signature();
    struct Case {
        const char *name;
        std::string files;
        const char *complaint;
    };
    // Each row lists the file lines of one remote package P and a phrase that the error text must
    // contain. x and ./x name the same target, and two lines that share x_ name the same download.
    // The text c2ln is only four Base64 characters, three bytes, far short of the 64 a signature
    // needs.
    const Case cases[] = {
        {"climbing out", "NumFiles=1\nFile1=../x,x_,1\nFileSignature1=" + sig, "not allowed"},
        {"climbing out with backslashes", "NumFiles=1\nFile1=a\\..\\..\\x,x_,1\nFileSignature1=" + sig,
         "not allowed"},
        {"absolute name", "NumFiles=1\nFile1=/etc/x,x_,1\nFileSignature1=" + sig, "not allowed"},
        {"download outside the temporary folder", "NumFiles=1\nFile1=x,../../x_,1\nFileSignature1=" + sig,
         "not allowed"},
        {"a folder, not a file", "NumFiles=1\nFile1=sub/.,x_,1\nFileSignature1=" + sig, "not allowed"},
        {"same target twice",
         "NumFiles=2\nFile1=x,x_,1\nFileSignature1=" + sig + "\nFile2=./x,y_,1\nFileSignature2=" + sig,
         "more than once"},
        {"same download twice",
         "NumFiles=2\nFile1=x,x_,1\nFileSignature1=" + sig + "\nFile2=y,x_,1\nFileSignature2=" + sig,
         "more than once"},
        {"missing signature", "NumFiles=1\nFile1=x,x_,1", "no valid signature"},
        {"signature not Base64 of 64 bytes", "NumFiles=1\nFile1=x,x_,1\nFileSignature1=c2ln",
         "no valid signature"},
    };
    for (const auto &c : cases) {
        // The local catalogue has the key and no packages, so P is always offered and checkUpdates
        // examines its files.
        writeCatalogues("[Root]\n" + keyLine() + "NumPackages=0\n",
                        "[Root]\nNumPackages=1\nPackage1=P\n[P]\nVersion=1\n" + c.files + "\n");
        try {
            // findUpdates inside writeCatalogues has already passed; the refusal comes only from
            // checkUpdates.
            list_.checkUpdates();
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const Package::Exception &error) {
            EXPECT_EQ(error.code(), Package::Exception::CatalogueRefused) << c.name;
            EXPECT_NE(error.text().find(c.complaint), std::string::npos) << c.name << ": " << error.text();
        }
    }

    writeCatalogues("[Root]\n" + keyLine() + "NumPackages=0\n",
                    "[Root]\nNumPackages=1\nPackage1=P\n[P]\nVersion=1\nNumFiles=2\nFile1=bin/x,x_,1\n"
                    "FileSignature1=" +
                        sig + "\nFile2=bin\\y,sub/y_,1\nFileSignature2=" + sig + "\n");
    EXPECT_NO_THROW(list_.checkUpdates()) << "relative names with folders are fine";
}

// A package with the given number of files, each a valid line.
std::string packageWithFiles(const std::string &section, int files)
{
    // The file lines carry only a name, with no remote name, size or signature; loadRemote still
    // counts them against the caps.
    std::string text = "[" + section + "]\nVersion=1\nNumFiles=" + std::to_string(files) + "\n";
    for (int k = 1; k <= files; ++k)
        text += "File" + std::to_string(k) + "=f" + std::to_string(k) + "\n";
    return text;
}

TEST_F(PackageListTest, RefusesCataloguesBeyondTheCapsOrWithVersionsOutOfRange)
{
    struct Case {
        const char *name;
        std::string remote;
        const char *complaint;
    };
    // The caps shown by these texts are 1000 packages, 50000 files per package and 50000 in all,
    // and every version part must lie in 0..65535. In the "in all" row, 25000 + 25001 = 50001,
    // while each package alone stays under its own cap.
    const Case cases[] = {
        {"too many packages", "[Root]\nNumPackages=1001\n", "lists 1001 packages; at most 1000"},
        {"too many files in a package", "[Root]\nNumPackages=1\nPackage1=P\n[P]\nNumFiles=50001\n",
         "lists 50001 files"},
        {"too many files in all", "[Root]\nNumPackages=2\nPackage1=A\nPackage2=B\n" +
                                      packageWithFiles("A", 25000) + packageWithFiles("B", 25001),
         "more than 50000 files"},
        {"too many sub-packages", "[Root]\nNumPackages=1\nPackage1=P\n[P]\nNumPackages=5000\n",
         "names 5000 packages"},
        {"version part above 65535", "[Root]\nNumPackages=1\nPackage1=P\n[P]\nVersion=1.65536\n",
         "'1.65536', which is not allowed"},
        {"negative version part", "[Root]\nNumPackages=1\nPackage1=P\n[P]\nVersion=-1\n",
         "'-1', which is not allowed"},
    };
    writeFile(local(), "[Root]\n" + keyLine() + "NumPackages=0\n");
    list_.loadLocal(local());
    for (const auto &c : cases) {
        try {
            // These caps are enforced while loadRemote reads, before findUpdates or checkUpdates
            // run.
            list_.loadRemote(CatalogueDocument::fromBytes(c.remote), "the remote list");
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const Package::Exception &error) {
            EXPECT_EQ(error.code(), Package::Exception::CatalogueRefused) << c.name;
            EXPECT_NE(error.text().find(c.complaint), std::string::npos) << c.name << ": " << error.text();
        }
    }

    // At the caps, all is read; the local catalogue keeps the written 16-bit reading of its versions.
    list_.loadRemote(CatalogueDocument::fromBytes("[Root]\nNumPackages=2\nPackage1=A\nPackage2=B\n" +
                                                  packageWithFiles("A", 25000) + packageWithFiles("B", 25000)),
                     "the remote list");
    // 25000 + 25000 = 50000 sits exactly at the cap, and B's last file line is still read.
    EXPECT_EQ(list_.remotePackages().at("B").files.back().name, "f25000");
    writeFile(local(), "[Root]\n" + keyLine() + "NumPackages=1\nPackage1=P\n[P]\nVersion=1.65536\n");
    list_.loadLocal(local());
    // The same 1.65536 that the remote side refuses loads locally: 65536 taken modulo 65536 is 0,
    // so the version reads 1.0.0.0.
    EXPECT_EQ(list_.localPackages().at("P").version.toString(), "1.0.0.0");
}

TEST_F(PackageListTest, RefusesTargetsReachedThroughASymbolicLink)
{
    // plugins links to a folder outside, linked.txt links to a file outside that does not exist,
    // and notafolder is a plain file that the cases treat as a folder.
    fs::create_directories(dir_ / "outside");
    fs::create_directory_symlink(dir_ / "outside", dir_ / "plugins");
    fs::create_symlink(dir_ / "outside" / "file", dir_ / "linked.txt");
    writeFile(dir_ / "notafolder", "x");
    const std::string sig = signature();
    struct Case {
        const char *name;
        bool refused;
    };
    // Refused are a path that passes through a link, a path that is itself a link, and a path that
    // passes through a plain file; the test expects "symbolic link" in the text for every one of
    // them. A folder that does not exist yet is accepted.
    const Case cases[] = {
        {"plugins/evil.txt", true},    {"plugins/sub/evil.txt", true}, {"linked.txt", true},
        {"notafolder/x", true},        {"plugins", true}, // a link in place of the file itself
        {"new/folder/file.txt", false}, {"plain.txt", false},
    };
    for (const auto &c : cases) {
        writeCatalogues("[Root]\n" + keyLine() + "NumPackages=0\n",
                        "[Root]\nNumPackages=1\nPackage1=P\n[P]\nVersion=1\nNumFiles=1\nFile1=" +
                            std::string(c.name) + ",x_,1\nFileSignature1=" + sig + "\n");
        if (c.refused) {
            try {
                list_.checkUpdates();
                ADD_FAILURE() << c.name << " was accepted";
            } catch (const Package::Exception &error) {
                EXPECT_EQ(error.code(), Package::Exception::CatalogueRefused) << c.name;
                EXPECT_NE(error.text().find("symbolic link"), std::string::npos) << error.text();
            }
        } else {
            EXPECT_NO_THROW(list_.checkUpdates()) << c.name;
        }
    }
}

TEST_F(PackageListTest, RefusesUpdatesWithoutAPublisherKey)
{
    for (const std::string &root :
         std::vector<std::string>{"", "PublisherKey=not a key\n", "PublisherKey=" + signature() + "\n"}) {
        writeCatalogues("[Root]\n" + root + "NumPackages=0\n",
                        "[Root]\nNumPackages=1\nPackage1=P\n[P]\nVersion=1\nNumFiles=1\nFile1=x,x_,1\n"
                        "FileSignature1=" +
                            signature() + "\n");
        EXPECT_THROW(list_.checkUpdates(), Package::Exception) << root;
    }
}

TEST_F(PackageListTest, SaveRecordsUpdatedPackagesAndKeepsTheOthers)
{
    writeCatalogues("[Root]\nVersion=1\n" + keyLine() +
                        "NumPackages=2\nPackage1=Core\nPackage2=Tools\n"
                        "[Core]\nTitle=Zandrel\nVersion=1.0\nNumFiles=1\nFile1=zandrel3\n"
                        "[Tools]\nTitle=Tools\nVersion=1.0\nNumFiles=1\nFile1=tool\n",
                    "[Root]\nNumPackages=3\nPackage1=Core\nPackage2=Tools\nPackage3=Extra\n"
                    "[Core]\nVersion=2.0\nNumFiles=2\nFile1=zandrel3,zandrel3_,10\nFile2=readme,readm_,1\n"
                    "[Tools]\nVersion=2.0\nNumFiles=1\nFile1=tool,too_,1\n"
                    "[Extra]\nTitle=Extra\nLocation=Sub\nVersion=0.5\nNumFiles=1\nFile1=extra,extr_,2\n");
    // Core and Tools are newer remotely and Extra is new, so all three are offered.
    ASSERT_EQ(list_.updateCount(), 3u);
    EXPECT_EQ(list_.totalUpdateFiles(), 4u);
    // Core has 2 files and the other two have 1 each, so 4 files in all. The bytes come from the
    // third field of each line: 10 + 1 for Core, 1 for Tools and 2 for Extra, which gives 14.
    EXPECT_EQ(list_.totalUpdateBytes(), 14u);
    // Only packages flagged updated take their remote entry in the saved file; Tools is left
    // unflagged to stand for a failed install.
    list_.updates().at("Core").updated = true;
    list_.updates().at("Extra").updated = true; // Tools failed
    ASSERT_TRUE(list_.save());

    // A separate PackageList reads back exactly what save wrote to updater.ini.
    PackageList reread;
    reread.loadLocal(local());
    const auto &packages = reread.localPackages();
    ASSERT_EQ(packages.size(), 3u);
    EXPECT_EQ(packages.at("Core").version, VersionNumber(2, 0, 0, 0));
    EXPECT_EQ(packages.at("Core").files.size(), 2u);
    EXPECT_EQ(packages.at("Core").files[1].name, "readme");
    // The remote Core section has no Title, so the local one is kept.
    EXPECT_EQ(packages.at("Core").title, "Zandrel");
    EXPECT_EQ(packages.at("Tools").version, VersionNumber(1, 0, 0, 0))
        << "a failed update keeps its old version";
    EXPECT_EQ(packages.at("Extra").version, VersionNumber(0, 5, 0, 0));
    EXPECT_EQ(packages.at("Extra").location, "") << "Location of a new package is not written";
    // The remote Extra section had both Title and Location, yet neither is written to the file.
    EXPECT_EQ(readIniString(local(), "Extra", "Title"), "");
    ASSERT_TRUE(reread.publisherKey()) << "the [Root] keys stay";
}

} // namespace
} // namespace updater
