#include "foundation/log_file.h"
#include "foundation/url_protocol_registration.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstdlib>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zandrel {
namespace {

using test::readFile;
using test::TempHome;
using test::writeFile;

const std::string kProgram = "/opt/zandrel/bin/zandrel3";

// What a registration wrote before the entry was named after the application id.
const std::string kOlderEntry = "[Desktop Entry]\nType=Application\nName=Zandrel\n"
                                "Exec=\"/opt/zandrel/bin/zandrel3\" %u\nTryExec=/opt/zandrel/bin/zandrel3\n"
                                "MimeType=x-scheme-handler/feed;x-scheme-handler/rss;\n";
const std::string kOlderList = "[Default Applications]\ntext/html=firefox.desktop;\n"
                               "x-scheme-handler/feed=zandrel3.desktop;\n"
                               "x-scheme-handler/rss=zandrel3.desktop;\n\n"
                               "[Added Associations]\nx-scheme-handler/rss=zandrel3.desktop;other.desktop;\n"
                               "text/plain=zandrel3.desktop;\n";
const std::string kCarriedList =
    "[Default Applications]\ntext/html=firefox.desktop;\n"
    "x-scheme-handler/feed=org.example.zandrel.zandrel3.desktop;\n"
    "x-scheme-handler/rss=org.example.zandrel.zandrel3.desktop;\n\n"
    "[Added Associations]\nx-scheme-handler/rss=org.example.zandrel.zandrel3.desktop;other.desktop;\n"
    "text/plain=zandrel3.desktop;\n";

class Registration : public testing::Test {
protected:
    std::filesystem::path applications() const { return home_.dataHome() / "applications"; }
    std::filesystem::path desktopEntry() const
    {
        return applications() / "org.example.zandrel.zandrel3.desktop";
    }
    std::filesystem::path mimeapps() const { return home_.configHome() / "mimeapps.list"; }
    UrlProtocolRegistration registration(const std::string &program = kProgram) const
    {
        return UrlProtocolRegistration(applications(), mimeapps(), program);
    }

    TempHome home_;
};

TEST_F(Registration, WritesDesktopEntryAndDefaultsForBothSchemes)
{
    const auto reg = registration();
    ASSERT_TRUE(reg.registerScheme("feed"));
    EXPECT_TRUE(reg.isRegistered("feed"));
    EXPECT_FALSE(reg.isRegistered("rss")) << "registering one scheme leaves the other alone";
    ASSERT_TRUE(reg.registerScheme("rss"));

    const std::string entry = readFile(desktopEntry());
    EXPECT_TRUE(entry.starts_with("[Desktop Entry]\n")) << entry;
    EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nExec=\"/opt/zandrel/bin/zandrel3\" %u\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nMimeType=x-scheme-handler/feed;x-scheme-handler/rss;\n"), std::string::npos)
        << entry;
    EXPECT_EQ(readFile(mimeapps()), "[Default Applications]\n"
                                    "x-scheme-handler/feed=org.example.zandrel.zandrel3.desktop;\n"
                                    "x-scheme-handler/rss=org.example.zandrel.zandrel3.desktop;\n");
    EXPECT_TRUE(reg.isRegistered("feed"));
    EXPECT_TRUE(reg.isRegistered("rss"));
}

TEST_F(Registration, AUserEntryHidesItselfWhenTheProgramIsGone)
{
    ASSERT_TRUE(registration().registerScheme("feed"));
    EXPECT_NE(readFile(desktopEntry()).find("\nTryExec=/opt/zandrel/bin/zandrel3\n"), std::string::npos)
        << readFile(desktopEntry());
    ASSERT_TRUE(registration("/opt/a\\b/zandrel3").registerScheme("feed"));
    EXPECT_NE(readFile(desktopEntry()).find("\nTryExec=/opt/a\\\\b/zandrel3\n"), std::string::npos)
        << readFile(desktopEntry());
}

// An installed program: its entry in a system applications folder already lists the schemes.
class InstalledRegistration : public Registration {
protected:
    InstalledRegistration()
    {
        writeFile(installedEntry(),
                  "[Desktop Entry]\nType=Application\nName=Zandrel\n"
                  "TryExec=/opt/zandrel/bin/zandrel3\n"
                  "Exec=\"/opt/zandrel/bin/zandrel3\" %u\nIcon=zandrel3\n"
                  "MimeType=application/rss+xml;x-scheme-handler/feed;x-scheme-handler/rss;\n");
    }
    std::filesystem::path installedEntry() const
    {
        return system_ / "share/applications/org.example.zandrel.zandrel3.desktop";
    }
    UrlProtocolRegistration installed(const std::string &program = kProgram) const
    {
        return UrlProtocolRegistration(
            applications(), mimeapps(), program,
            {system_ / "local/share/applications", system_ / "share/applications"});
    }

    test::TempDir system_;
};

TEST_F(InstalledRegistration, WritesOnlyTheDefaultsAndLeavesNoLauncherAfterAnUninstall)
{
    ASSERT_TRUE(installed().registerScheme("feed"));
    ASSERT_TRUE(installed().registerScheme("rss"));
    EXPECT_FALSE(std::filesystem::exists(desktopEntry())) << "no user copy of the installed entry";
    EXPECT_EQ(readFile(mimeapps()), "[Default Applications]\n"
                                    "x-scheme-handler/feed=org.example.zandrel.zandrel3.desktop;\n"
                                    "x-scheme-handler/rss=org.example.zandrel.zandrel3.desktop;\n");
    EXPECT_TRUE(installed().isRegistered("feed"));
    EXPECT_TRUE(installed().isRegistered("rss"));

    // Uninstalled: the package takes its entry away, and the user has no launcher of the program left.
    std::filesystem::remove(installedEntry());
    EXPECT_FALSE(installed().isRegistered("feed"));
    EXPECT_TRUE(!std::filesystem::exists(applications()) || std::filesystem::is_empty(applications()));
}

TEST_F(InstalledRegistration, AnEarlierUserCopyOfTheEntryIsRemoved)
{
    // What registering wrote before the installed entry was considered: a full copy under the same name.
    ASSERT_TRUE(registration().registerScheme("feed"));
    ASSERT_TRUE(std::filesystem::exists(desktopEntry()));

    ASSERT_TRUE(installed().registerScheme("feed"));
    EXPECT_FALSE(std::filesystem::exists(desktopEntry()));
    EXPECT_TRUE(installed().isRegistered("feed"));
}

TEST_F(InstalledRegistration, ADefaultNamingTheEntryTheOlderPackageInstalledIsCarriedOver)
{
    // The package installed the entry as zandrel3.desktop before; its update renamed it.
    writeFile(mimeapps(), kOlderList);

    ASSERT_TRUE(installed().carryOverOlderEntry());
    EXPECT_FALSE(std::filesystem::exists(desktopEntry())) << "no user copy of the installed entry";
    EXPECT_EQ(readFile(mimeapps()), kCarriedList);
    EXPECT_TRUE(installed().isRegistered("feed"));
    EXPECT_TRUE(installed().isRegistered("rss"));
}

TEST_F(InstalledRegistration, ABuildOfTheProgramTakesOverNoDefaultOfTheInstalledOne)
{
    writeFile(mimeapps(), kOlderList);
    ASSERT_TRUE(installed("/home/u/build/zandrel3").carryOverOlderEntry());
    EXPECT_EQ(readFile(mimeapps()), kOlderList);
    EXPECT_FALSE(std::filesystem::exists(desktopEntry()));
}

TEST_F(InstalledRegistration, AnEntryThatStartsAnotherProgramIsNotTheInstalledOnes)
{
    // The user's own entry of that name starts something else: it shadows the installed one, so the
    // registration has to write its own (and says it is not registered before).
    writeFile(desktopEntry(), "[Desktop Entry]\nType=Application\nName=Mine\nExec=/usr/bin/mine %u\n"
                              "MimeType=x-scheme-handler/feed;\n");
    writeFile(mimeapps(),
              "[Default Applications]\nx-scheme-handler/feed=org.example.zandrel.zandrel3.desktop;\n");
    EXPECT_FALSE(installed().isRegistered("feed"));
    ASSERT_TRUE(installed().registerScheme("feed"));
    EXPECT_NE(readFile(desktopEntry()).find("\nTryExec=/opt/zandrel/bin/zandrel3\n"), std::string::npos);
    EXPECT_TRUE(installed().isRegistered("feed"));

    // An installation elsewhere (another prefix) is not this program's: a user entry is written for it.
    std::filesystem::remove(desktopEntry());
    ASSERT_TRUE(installed("/home/u/zandrel/build/ui/zandrel3").registerScheme("rss"));
    EXPECT_NE(readFile(desktopEntry()).find("\nExec=\"/home/u/zandrel/build/ui/zandrel3\" %u\n"),
              std::string::npos);
}

TEST_F(Registration, AnEntryInstalledIntoTheUsersOwnFolderIsKeptAsItIs)
{
    // cmake --install --prefix ~/.local: the installed entry is the user's, even where XDG_DATA_DIRS
    // names the user's folder too.
    const std::string installed =
        "[Desktop Entry]\nType=Application\nName=Zandrel\nKeywords=RSS;\n"
        "TryExec=/opt/zandrel/bin/zandrel3\nExec=\"/opt/zandrel/bin/zandrel3\" %u\n"
        "MimeType=application/rss+xml;x-scheme-handler/feed;x-scheme-handler/rss;\n";
    writeFile(desktopEntry(), installed);
    const UrlProtocolRegistration reg(applications(), mimeapps(), kProgram, {applications()});
    ASSERT_TRUE(reg.registerScheme("feed"));
    ASSERT_TRUE(reg.registerScheme("rss"));
    EXPECT_EQ(readFile(desktopEntry()), installed);
    EXPECT_TRUE(reg.isRegistered("feed"));
    EXPECT_EQ(readFile(mimeapps()), "[Default Applications]\n"
                                    "x-scheme-handler/feed=org.example.zandrel.zandrel3.desktop;\n"
                                    "x-scheme-handler/rss=org.example.zandrel.zandrel3.desktop;\n");
}

TEST_F(Registration, AnEarlierUserEntryWithoutTryExecIsWrittenAgainWithIt)
{
    writeFile(desktopEntry(), "[Desktop Entry]\nType=Application\nName=Zandrel\n"
                              "Exec=\"/opt/zandrel/bin/zandrel3\" %u\nMimeType=x-scheme-handler/feed;\n");
    ASSERT_TRUE(registration().registerScheme("feed"));
    EXPECT_NE(readFile(desktopEntry()).find("\nTryExec=/opt/zandrel/bin/zandrel3\n"), std::string::npos);
}

TEST_F(InstalledRegistration, AnInstalledEntryWithoutTheSchemeGetsAUserEntry)
{
    writeFile(installedEntry(), "[Desktop Entry]\nType=Application\nName=Zandrel\n"
                                "Exec=\"/opt/zandrel/bin/zandrel3\" %u\n");
    ASSERT_TRUE(installed().registerScheme("feed"));
    EXPECT_NE(readFile(desktopEntry()).find("\nMimeType=x-scheme-handler/feed;\n"), std::string::npos);
    EXPECT_TRUE(installed().isRegistered("feed"));
}

TEST_F(Registration, RegisteringAgainChangesNothing)
{
    const auto reg = registration();
    ASSERT_TRUE(reg.registerScheme("rss"));
    ASSERT_TRUE(reg.registerScheme("feed"));
    const std::string entry = readFile(desktopEntry());
    const std::string list = readFile(mimeapps());

    ASSERT_TRUE(reg.registerScheme("feed"));
    ASSERT_TRUE(reg.registerScheme("rss"));
    EXPECT_EQ(readFile(desktopEntry()), entry);
    EXPECT_EQ(readFile(mimeapps()), list);
    EXPECT_NE(entry.find("\nMimeType=x-scheme-handler/feed;x-scheme-handler/rss;\n"), std::string::npos)
        << entry;
}

TEST_F(Registration, DefaultUserPlacesAreTheXdgOnes)
{
    ASSERT_TRUE(registerUrlProtocol("feed", "Feed Protocol", -169));
    EXPECT_TRUE(std::filesystem::exists(home_.home() /
                                        ".local/share/applications/org.example.zandrel.zandrel3.desktop"));
    EXPECT_EQ(readFile(home_.home() / ".config/mimeapps.list"),
              "[Default Applications]\nx-scheme-handler/feed=org.example.zandrel.zandrel3.desktop;\n");
    EXPECT_TRUE(isUrlProtocolRegistered("feed"));
    EXPECT_FALSE(isUrlProtocolRegistered("rss"));
}

TEST_F(Registration, AStartCarriesTheDefaultsOfTheOlderEntryOverToTheEntryNow)
{
    writeFile(applications() / "zandrel3.desktop", kOlderEntry);
    writeFile(mimeapps(), kOlderList);

    ASSERT_TRUE(registration().carryOverOlderEntry());
    EXPECT_FALSE(std::filesystem::exists(applications() / "zandrel3.desktop")) << "no second launcher";
    EXPECT_NE(readFile(desktopEntry()).find("\nMimeType=x-scheme-handler/feed;x-scheme-handler/rss;\n"),
              std::string::npos)
        << readFile(desktopEntry());
    EXPECT_EQ(readFile(mimeapps()), kCarriedList);
    EXPECT_TRUE(registration().isRegistered("feed"));
    EXPECT_TRUE(registration().isRegistered("rss"));

    // Carried once: the next start changes nothing.
    const std::string entry = readFile(desktopEntry());
    ASSERT_TRUE(registration().carryOverOlderEntry());
    EXPECT_EQ(readFile(desktopEntry()), entry);
    EXPECT_EQ(readFile(mimeapps()), kCarriedList);
}

TEST_F(Registration, RegisteringOneSchemeCarriesTheOtherOverWithIt)
{
    // The user chose the program for feed: links only, under the older name; rss: is another's.
    writeFile(applications() / "zandrel3.desktop", kOlderEntry);
    writeFile(mimeapps(), "[Default Applications]\nx-scheme-handler/feed=zandrel3.desktop;\n"
                          "x-scheme-handler/rss=other.desktop;\n");

    ASSERT_TRUE(registration().registerScheme("rss"));
    EXPECT_FALSE(std::filesystem::exists(applications() / "zandrel3.desktop"));
    EXPECT_EQ(readFile(mimeapps()), "[Default Applications]\n"
                                    "x-scheme-handler/feed=org.example.zandrel.zandrel3.desktop;\n"
                                    "x-scheme-handler/rss=org.example.zandrel.zandrel3.desktop;\n");
    EXPECT_TRUE(registration().isRegistered("feed"));
}

TEST_F(Registration, AnOlderEntryThatStartsAnotherProgramKeepsItsDefaults)
{
    const std::string other = "[Desktop Entry]\nType=Application\nName=Zandrel\n"
                              "Exec=\"/usr/local/bin/zandrel3\" %u\nMimeType=x-scheme-handler/feed;\n";
    writeFile(applications() / "zandrel3.desktop", other);
    const std::string list = "[Default Applications]\nx-scheme-handler/feed=zandrel3.desktop;\n";
    writeFile(mimeapps(), list);

    ASSERT_TRUE(registration().carryOverOlderEntry());
    EXPECT_EQ(readFile(applications() / "zandrel3.desktop"), other);
    EXPECT_EQ(readFile(mimeapps()), list);
    EXPECT_FALSE(std::filesystem::exists(desktopEntry()));
}

TEST_F(Registration, AStartWithoutAnOlderDefaultWritesNothing)
{
    writeFile(mimeapps(), "[Default Applications]\nx-scheme-handler/feed=other.desktop;zandrel3.desktop;\n");
    ASSERT_TRUE(registration().carryOverOlderEntry());
    EXPECT_EQ(readFile(mimeapps()),
              "[Default Applications]\nx-scheme-handler/feed=other.desktop;zandrel3.desktop;\n");
    EXPECT_FALSE(std::filesystem::exists(desktopEntry()));
}

struct MimeappsCase {
    const char *name;
    std::string before;
    std::string after;
};

// Keeps the case's name, not its bytes, in the test listing.
void PrintTo(const MimeappsCase &c, std::ostream *os)
{
    *os << c.name;
}

class MimeappsListUpdate : public Registration, public testing::WithParamInterface<MimeappsCase> {};

TEST_P(MimeappsListUpdate, SetsDefaultAndKeepsOtherLines)
{
    writeFile(mimeapps(), GetParam().before);
    ASSERT_TRUE(registration().registerScheme("feed"));
    EXPECT_EQ(readFile(mimeapps()), GetParam().after);
    EXPECT_TRUE(registration().isRegistered("feed"));
}

INSTANTIATE_TEST_SUITE_P(
    Lists, MimeappsListUpdate,
    testing::Values(
        MimeappsCase{"NoDefaultsGroup",
                     "# my associations\n[Added Associations]\ntext/html=firefox.desktop;\n",
                     "# my associations\n[Added Associations]\ntext/html=firefox.desktop;\n\n"
                     "[Default Applications]\nx-scheme-handler/feed=org.example.zandrel.zandrel3.desktop;\n"},
        MimeappsCase{
            "OtherHandlerReplaced",
            "[Default Applications]\ntext/html=firefox.desktop;\nx-scheme-handler/feed=other.desktop;\n"
            "x-scheme-handler/http=firefox.desktop;\n",
            "[Default "
            "Applications]\ntext/html=firefox.desktop;\nx-scheme-handler/"
            "feed=org.example.zandrel.zandrel3.desktop;\n"
            "x-scheme-handler/http=firefox.desktop;\n"},
        MimeappsCase{"AddedAtEndOfGroupBeforeNextGroup",
                     "[Default Applications]\ntext/html=firefox.desktop;\n\n[Added Associations]\n"
                     "x-scheme-handler/feed=other.desktop;\n",
                     "[Default "
                     "Applications]\ntext/html=firefox.desktop;\nx-scheme-handler/"
                     "feed=org.example.zandrel.zandrel3.desktop;\n\n"
                     "[Added Associations]\nx-scheme-handler/feed=other.desktop;\n"},
        MimeappsCase{
            "DuplicateKeysCollapsed",
            "[Default Applications]\nx-scheme-handler/feed = a.desktop;\n# note\n"
            "x-scheme-handler/feed=b.desktop;\n",
            "[Default Applications]\nx-scheme-handler/feed=org.example.zandrel.zandrel3.desktop;\n# note\n"},
        MimeappsCase{"LastLineWithoutLineEnd", "[Default Applications]\ntext/plain=gedit.desktop;",
                     "[Default "
                     "Applications]\ntext/plain=gedit.desktop;\nx-scheme-handler/"
                     "feed=org.example.zandrel.zandrel3.desktop;\n"}),
    [](const testing::TestParamInfo<MimeappsCase> &info) { return info.param.name; });

TEST_F(Registration, MimeappsListLinkIsFollowedNotReplaced)
{
    const auto target = home_.home() / "dotfiles" / "mimeapps.list";
    writeFile(target, "[Default Applications]\n");
    std::filesystem::create_directories(mimeapps().parent_path());
    std::filesystem::create_symlink(target, mimeapps());

    ASSERT_TRUE(registration().registerScheme("rss"));
    EXPECT_TRUE(std::filesystem::is_symlink(mimeapps()));
    EXPECT_EQ(readFile(target),
              "[Default Applications]\nx-scheme-handler/rss=org.example.zandrel.zandrel3.desktop;\n");
}

struct ExecCase {
    const char *name;
    std::string program;
    std::string exec; // empty: the program cannot be registered
};

// Keeps the case's name, not its bytes, in the test listing.
void PrintTo(const ExecCase &c, std::ostream *os)
{
    *os << c.name;
}

class ExecLine : public Registration, public testing::WithParamInterface<ExecCase> {};

TEST_P(ExecLine, QuotesProgramPath)
{
    const auto &c = GetParam();
    const auto reg = registration(c.program);
    if (c.exec.empty()) {
        EXPECT_FALSE(reg.registerScheme("feed"));
        EXPECT_FALSE(reg.isRegistered("feed"));
        EXPECT_FALSE(std::filesystem::exists(desktopEntry()));
        return;
    }
    ASSERT_TRUE(reg.registerScheme("feed"));
    EXPECT_NE(readFile(desktopEntry()).find("\nExec=" + c.exec + "\n"), std::string::npos)
        << readFile(desktopEntry());
    EXPECT_TRUE(reg.isRegistered("feed"));
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ExecLine,
    testing::Values(ExecCase{"Blanks", "/opt/My Apps/zandrel3", "\"/opt/My Apps/zandrel3\" %u"},
                    ExecCase{"ReservedCharacters", "/opt/a\"b$c`d\\e/zandrel3",
                             "\"/opt/a\\\\\"b\\\\$c\\\\`d\\\\\\\\e/zandrel3\" %u"},
                    ExecCase{"Percent", "/opt/100%/zandrel3", "\"/opt/100%%/zandrel3\" %u"},
                    ExecCase{"LineBreak", "/opt/a\nExec=evil/zandrel3", ""},
                    ExecCase{"Relative", "zandrel3", ""}, ExecCase{"Unknown", "", ""}),
    [](const testing::TestParamInfo<ExecCase> &info) { return info.param.name; });

TEST_F(Registration, IsNotRegisteredWhenAnotherHandlerComesFirstOrProgramMoved)
{
    ASSERT_TRUE(registration().registerScheme("feed"));
    EXPECT_FALSE(registration("/usr/local/bin/zandrel3").isRegistered("feed"));

    writeFile(mimeapps(),
              "[Default "
              "Applications]\nx-scheme-handler/feed=other.desktop;org.example.zandrel.zandrel3.desktop;\n");
    EXPECT_FALSE(registration().isRegistered("feed"));
    writeFile(mimeapps(),
              "[Added Associations]\nx-scheme-handler/feed=org.example.zandrel.zandrel3.desktop;\n");
    EXPECT_FALSE(registration().isRegistered("feed"));
}

TEST_F(Registration, RefusesNamesThatAreNotSchemes)
{
    for (const char *scheme :
         {"", "feed;x-scheme-handler/http", "fe ed", "1feed", "feed\n[Default Applications]"}) {
        EXPECT_FALSE(registration().registerScheme(scheme)) << scheme;
    }
    EXPECT_FALSE(std::filesystem::exists(desktopEntry()));
}

// Runs fn in a child without the capabilities that let root write into folders closed to it, so a folder
// of mode 0555 is read-only whoever runs the test. Answers fn's result.
template <class Fn> bool inChildWithoutFileOverrides(Fn fn)
{
    const pid_t child = ::fork();
    if (child == 0) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        ::syscall(SYS_capget, &header, data);
        data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        ::syscall(SYS_capset, &header, data);
        ::_exit(fn() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(Registration, ReadOnlyConfigFolderIsReportedAsFailure)
{
    std::filesystem::create_directories(home_.configHome());
    writeFile(mimeapps(), "[Default Applications]\ntext/html=firefox.desktop;\n");
    ::chmod(home_.configHome().c_str(), 0555);

    const auto reg = registration();
    EXPECT_FALSE(inChildWithoutFileOverrides([&] { return reg.registerScheme("feed"); }));
    ::chmod(home_.configHome().c_str(), 0755);
    EXPECT_EQ(readFile(mimeapps()), "[Default Applications]\ntext/html=firefox.desktop;\n");
    EXPECT_FALSE(reg.isRegistered("feed"));
}

struct UnwritableCase {
    const char *name;
    std::string blockedPath; // relative to HOME: a plain file put where a folder or the list must go
};

// Keeps the case's name, not its bytes, in the test listing.
void PrintTo(const UnwritableCase &c, std::ostream *os)
{
    *os << c.name;
}

class UnwritablePlace : public Registration, public testing::WithParamInterface<UnwritableCase> {};

TEST_P(UnwritablePlace, IsReportedAsFailure)
{
    writeFile(home_.home() / GetParam().blockedPath, "");
    EXPECT_FALSE(registration().registerScheme("feed"));
    EXPECT_FALSE(registration().isRegistered("feed"));
}

INSTANTIATE_TEST_SUITE_P(Places, UnwritablePlace,
                         testing::Values(UnwritableCase{"ConfigFolderIsAFile", ".config"},
                                         UnwritableCase{"ApplicationsFolderIsAFile",
                                                        ".local/share/applications"}),
                         [](const testing::TestParamInfo<UnwritableCase> &info) { return info.param.name; });

TEST_F(Registration, MimeappsListThatIsAFolderIsReportedAsFailure)
{
    std::filesystem::create_directories(mimeapps());
    EXPECT_FALSE(registration().registerScheme("feed"));
    EXPECT_TRUE(std::filesystem::is_directory(mimeapps()));
}

TEST_F(Registration, FailureIsLoggedWithFileAndReason)
{
    test::TempDir logs;
    LogFile::instance()->setMirrorToStderr(false);
    LogFile::instance()->open(logs.path().string(), "zandrel.log");
    writeFile(home_.configHome(), "");

    EXPECT_FALSE(registration().registerScheme("feed"));
    LogFile::destroyInstance();
    const std::string log = readFile(logs / "zandrel.log");
    EXPECT_NE(log.find("*** Registration update failed for file '" + mimeapps().string() + "' (error 20)\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("*** SysErr: Not a directory"), std::string::npos) << log;
}

} // namespace
} // namespace zandrel
