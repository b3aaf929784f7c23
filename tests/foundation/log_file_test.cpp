#include "foundation/log_file.h"

#include <cerrno>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "tests/support/temp_home.h"
#include "tests/support/tz_guard.h"

using zandrel::test::readFile;
using zandrel::test::TempDir;
using zandrel::test::TempHome;
using zandrel::test::TzGuard;
using zandrel::test::writeFile;

namespace {

const std::regex plainLine(R"(\d{4}\.\d{2}\.\d{2} \d{1,2}:\d{2}:\d{2} (.*))");
const std::regex errorLine(R"(\d{4}\.\d{2}\.\d{2} \d{1,2}:\d{2}:\d{2} \*\*\* (.*))");

std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::size_t charCount(const std::string &text)
{
    std::size_t count = 0;
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// A log opened on a fresh folder, mirror off so the test output stays readable; destroyed afterwards so
// the next test starts with a new, disabled log.
class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        log = LogFile::instance();
        ASSERT_NE(log, nullptr);
        log->setMirrorToStderr(false);
    }
    void TearDown() override { LogFile::destroyInstance(); }

    void openLog() { log->open(dir.path().string(), "zandrel.log"); }
    std::filesystem::path file() const { return dir / "zandrel.log"; }
    std::string contents() const { return readFile(file()); }

    TempDir dir;
    LogFile *log = nullptr;
};

TEST_F(LogFileTest, StaysOffWithoutItsFolder)
{
    const std::string missing = (dir / "logs").string();
    log->open(missing, "zandrel.log");
    log->log("not written %d", 1);
    log->logError("not written");
    log->write("not written");

    EXPECT_FALSE(log->isEnabled());
    EXPECT_FALSE(std::filesystem::exists(dir / "logs"));
    EXPECT_TRUE(log->path().empty());
}

TEST_F(LogFileTest, JoinsFolderAndNameWithOneSeparator)
{
    for (const std::string suffix : {"", "/"}) {
        LogFile::destroyInstance();
        log = LogFile::instance();
        log->setMirrorToStderr(false);
        log->open(dir.path().string() + suffix, "zandrel.log");
        EXPECT_EQ(log->path(), dir.path().string() + "/zandrel.log") << "suffix '" << suffix << "'";
    }
}

TEST_F(LogFileTest, SecondOpenChangesNothing)
{
    openLog();
    TempDir other;
    log->open(other.path().string(), "other.log", 7);
    EXPECT_EQ(log->path(), file().string());
    EXPECT_EQ(log->mode(), 1u);
    EXPECT_FALSE(std::filesystem::exists(other / "other.log"));
}

TEST_F(LogFileTest, WritesStampedPlainAndErrorLinesAfterAnEmptyLine)
{
    openLog();
    log->log("CMainFrame::OnClose(): %s, %d channel(s), 0x%08X", "idle", 3, 0xBEEFu);
    log->logError("Exception, message: %s", "boom");
    log->print("%-5s|", "ab");
    log->newLine();

    const std::vector<std::string> lines = linesOf(contents());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[1], m, plainLine)) << lines[1];
    EXPECT_EQ(m[1], "CMainFrame::OnClose(): idle, 3 channel(s), 0x0000BEEF");
    ASSERT_TRUE(std::regex_match(lines[2], m, errorLine)) << lines[2];
    EXPECT_EQ(m[1], "Exception, message: boom");
    EXPECT_EQ(lines[3], "ab   |");
}

TEST_F(LogFileTest, FormatsTheStampWithAnHourWithoutLeadingZero)
{
    struct Case {
        int year, month, day, hour, minute, second;
        bool error;
        const char *expected;
    };
    const Case cases[] = {
        {2007, 2, 3, 9, 5, 7, false, "2007.02.03 9:05:07 msg\n"},
        {2007, 2, 3, 0, 0, 5, false, "2007.02.03 0:00:05 msg\n"},
        {2024, 12, 31, 23, 59, 59, true, "2024.12.31 23:59:59 *** msg\n"},
        {999, 1, 1, 10, 0, 0, false, "0999.01.01 10:00:00 msg\n"},
    };
    for (const Case &c : cases) {
        std::tm tm{};
        tm.tm_year = c.year - 1900;
        tm.tm_mon = c.month - 1;
        tm.tm_mday = c.day;
        tm.tm_hour = c.hour;
        tm.tm_min = c.minute;
        tm.tm_sec = c.second;
        EXPECT_EQ(LogFile::formatLine(tm, c.error, "msg"), c.expected);
    }
}

TEST_F(LogFileTest, StampsLinesWithTheLocalTimeOfItsClock)
{
    const TzGuard utc("UTC0");
    zandrel::platform::ManualClock clock(1170460805); // 2007-02-03 00:00:05 UTC
    log->setClock(clock);
    openLog();
    log->log("Zandrel starting");
    clock.advance(9 * 3600 + 5 * 60 + 2);
    log->logError("late");
    EXPECT_EQ(contents(), "\n2007.02.03 0:00:05 Zandrel starting\n2007.02.03 9:05:07 *** late\n");
}

TEST_F(LogFileTest, ProgramLogLivesInTheStateFolderWhenThatExists)
{
    TempHome home;
    log->open();
    EXPECT_FALSE(log->isEnabled());

    const std::filesystem::path folder = home.stateHome() / "Zandrel" / "logs";
    std::filesystem::create_directories(folder);
    log->open();
    ASSERT_TRUE(log->isEnabled());
    EXPECT_EQ(log->path(), (folder / "zandrel.log").string());
    log->log("Zandrel starting");
    EXPECT_TRUE(readFile(folder / "zandrel.log").ends_with(" Zandrel starting\n"));
}

TEST_F(LogFileTest, KeepsLongLinesWholeAndCutsThemBetweenCharacters)
{
    openLog();
    const std::string ascii(3000, 'x');
    std::string accented;
    for (int i = 0; i < 1500; ++i)
        accented += "\xC3\xA9"; // é
    log->log("%s", ascii.c_str());
    log->logError("%s", accented.c_str());
    log->log("after");

    const std::string text = contents();
    const std::vector<std::string> lines = linesOf(text);
    ASSERT_EQ(lines.size(), 4u) << "a cut line lost its line end";
    for (std::size_t i = 1; i <= 2; ++i) {
        EXPECT_EQ(charCount(lines[i]) + 1, LogFile::maxLineChars) << "line " << i;
        EXPECT_EQ(lines[i].back(), i == 1 ? 'x' : '\xA9') << "line " << i << " ends inside a character";
    }
    EXPECT_TRUE(std::regex_match(lines[3], plainLine));
}

TEST_F(LogFileTest, PrintCutsItsTextToItsLimit)
{
    openLog();
    const std::string text(2000, 'p');
    log->print("%s", text.c_str());
    EXPECT_EQ(contents(), "\n" + std::string(LogFile::maxPrintChars, 'p'));
}

TEST_F(LogFileTest, WritesAFormatThatDoesNotFitItsArgumentsAsItStands)
{
    openLog();
    log->log("%d and %s");
    log->log("100%% sure");
    const std::vector<std::string> lines = linesOf(contents());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[1].ends_with(" %d and %s")) << lines[1];
    EXPECT_TRUE(lines[2].ends_with(" 100% sure")) << lines[2];
}

TEST_F(LogFileTest, LogsTheTextOfErrno)
{
    openLog();
    errno = ENOENT;
    log->logSysError();
    const std::vector<std::string> lines = linesOf(contents());
    ASSERT_EQ(lines.size(), 2u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[1], m, plainLine)) << lines[1];
    EXPECT_EQ(m[1], "*** SysErr: No such file or directory");
}

TEST_F(LogFileTest, StartsAgainWhenTheFileHasReachedItsLimit)
{
    struct Case {
        std::size_t existingBytes;
        bool keepsOldLines;
    };
    const Case cases[] = {{1024 * 1024, false}, {1024 * 1024 - 1, true}};
    for (const Case &c : cases) {
        LogFile::destroyInstance();
        log = LogFile::instance();
        log->setMirrorToStderr(false);
        writeFile(file(), std::string(c.existingBytes - 1, 'o') + "\n");
        log->setLimitKb(LogFile::defaultLimitKb);
        openLog(); // its empty line goes through the same size check

        const std::string text = contents();
        if (c.keepsOldLines) {
            EXPECT_EQ(text.size(), c.existingBytes + 1);
        } else {
            EXPECT_EQ(text, "\n");
        }
        log->log("next");
        EXPECT_TRUE(contents().ends_with(" next\n"));
    }
}

TEST_F(LogFileTest, LimitZeroSwitchesTheSizeCheckOff)
{
    writeFile(file(), std::string(1024 * 1024, 'o'));
    log->setLimitKb(0);
    openLog();
    EXPECT_EQ(contents().size(), 1024u * 1024u + 1u);
}

TEST_F(LogFileTest, LinesFromSeveralThreadsStayWhole)
{
    openLog();
    constexpr int threads = 8;
    constexpr int linesPerThread = 400;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([this, t] {
            const std::string padding(200, static_cast<char>('a' + t));
            for (int i = 0; i < linesPerThread; ++i) {
                if (i % 2 == 0)
                    log->log("thread %d line %d %s", t, i, padding.c_str());
                else
                    log->logError("thread %d line %d %s", t, i, padding.c_str());
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();

    const std::vector<std::string> lines = linesOf(contents());
    ASSERT_EQ(lines.size(), 1u + threads * linesPerThread);
    std::set<std::pair<int, int>> seen;
    const std::regex body(R"(thread (\d+) line (\d+) ([a-z]+))");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::smatch stamp;
        ASSERT_TRUE(std::regex_match(lines[i], stamp, plainLine)) << lines[i];
        std::string message = stamp[1];
        if (message.starts_with("*** "))
            message.erase(0, 4);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(message, m, body)) << lines[i];
        const int t = std::stoi(m[1]);
        EXPECT_EQ(m[3], std::string(200, static_cast<char>('a' + t)));
        EXPECT_TRUE(seen.emplace(t, std::stoi(m[2])).second) << "line twice: " << lines[i];
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(threads * linesPerThread));
}

TEST_F(LogFileTest, MirrorsLinesToStandardErrorEvenWhenTheFileCannotBeWritten)
{
    // A folder in place of the file: every open of the file fails.
    std::filesystem::create_directory(file());
    log->setMirrorToStderr(true);
    ::testing::internal::CaptureStderr();
    openLog();
    log->logError("still seen");
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_TRUE(log->isEnabled());
    const std::vector<std::string> lines = linesOf(err);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(lines[1], errorLine)) << lines[1];
}

TEST_F(LogFileTest, DisabledLogWritesNothing)
{
    openLog();
    log->disable();
    const std::string before = contents();
    log->log("after disable");
    log->print("after disable");
    EXPECT_EQ(contents(), before);
}

TEST_F(LogFileTest, NewInstanceAfterDestroyIsDisabled)
{
    openLog();
    ASSERT_TRUE(log->isEnabled());
    LogFile::destroyInstance();
    log = LogFile::instance();
    ASSERT_NE(log, nullptr);
    EXPECT_FALSE(log->isEnabled());
    EXPECT_TRUE(log->path().empty());
}

TEST_F(LogFileTest, CreatesTheFilePrivateToTheUser)
{
    openLog();
    const auto perms = std::filesystem::status(file()).permissions();
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
}

} // namespace

namespace {

// Text from outside cannot forge lines or reach a terminal as escape sequences: its control characters
// are escaped, while the program's own formats keep theirs.
TEST_F(LogFileTest, ControlCharactersInArgumentsAreEscaped)
{
    openLog();
    log->log("Channel '%s' updated", "Evil\n2007.02.03 9:05:07 *** forged line\r\x1B[31m\tok");
    log->logError("Bad item '%s' in %s", std::string("a\x7F" "b\xC2\x85" "c\xE2\x80\xA8" "d", 10), "caf\xC3\xA9");
    log->print("%s|\n", "x\ny");

    const std::vector<std::string> lines = linesOf(contents());
    ASSERT_EQ(lines.size(), 4u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[1], m, plainLine)) << lines[1];
    EXPECT_EQ(m[1], "Channel 'Evil\\n2007.02.03 9:05:07 *** forged line\\r\\x1B[31m\tok' updated");
    ASSERT_TRUE(std::regex_match(lines[2], m, errorLine)) << lines[2];
    EXPECT_EQ(m[1], "Bad item 'a\\x7Fb\\u0085c\\u2028d' in caf\xC3\xA9");
    EXPECT_EQ(lines[3], "x\\ny|");
}

} // namespace

namespace {

// Every line that carries an address carries it without its user name and password, whatever the caller
// passed (a command-line argument, a proxy address, an error text naming an address).
TEST_F(LogFileTest, AddressesLoseTheirCredentials)
{
    openLog();
    log->log("Command line argument: %s", "feed://user:secret@feeds.example/rss.xml");
    log->log("Opening '%s'", std::string("feed:https://user:secret@feeds.example/a?b=1"));
    log->logError("Proxy %s refused: %s", std::string_view("alice:secret@proxy.example:3128"),
                  "http://bob:secret@[::1]:8080/x");
    log->print("%s\n", "socks5h://carol:secret@proxy.example:1080");

    const std::string text = contents();
    EXPECT_EQ(text.find("secret"), std::string::npos) << text;
    EXPECT_NE(text.find("Command line argument: feed://***@feeds.example/rss.xml"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Opening 'feed:https://***@feeds.example/a?b=1'"), std::string::npos);
    EXPECT_NE(text.find("Proxy ***@proxy.example:3128 refused: http://***@[::1]:8080/x"), std::string::npos);
    EXPECT_NE(text.find("socks5h://***@proxy.example:1080"), std::string::npos);
}

} // namespace
