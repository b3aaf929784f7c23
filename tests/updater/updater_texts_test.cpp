/*
 * Table-driven tests that pin the exact user-visible texts of the updater: sizes, versions, button
 * and phase captions, each outcome's title and exit status, the folder question, message wrapping
 * and the help text. The file also tests which command-line switches pick a start mode, the
 * service file written for automation starts, and string-table lookup. Each row is checked with
 * EXPECT, so one wrong row does not hide the rest. The value streamed after each check names the
 * failing row.
 */
#include "updater/automation_registration.h"
#include "updater/updater_strings.h"
#include "updater/updater_texts.h"

#include <gtest/gtest.h>

namespace updater {
namespace {

// The rows mark each boundary. Below 1024, whole bytes are shown, singular for one. From 1024 up
// to and including 1048576, whole K are rounded to nearest with halves up: 1535/1024 ≈ 1.499 gives
// 1 and 1536/1024 = 1.5 gives 2. Above that, M is shown with one decimal, so 3670016 = 3.5 ×
// 1048576 gives 3.5 M.
TEST(UpdaterTexts, SizeTexts)
{
    const struct {
        std::uint64_t bytes;
        const char *text;
    } cases[] = {
        {0, "0 bytes"},       {1, "1 byte"},      {70, "70 bytes"},
        {1023, "1023 bytes"}, {1024, "1 K"},      {1535, "1 K"},
        {1536, "2 K"},        {10240, "10 K"},    {1048575, "1024 K"},
        {1048576, "1024 K"}, // exactly 1 MiB is not above 1 MiB
        {1048577, "1.0 M"},   {3670016, "3.5 M"}, {std::uint64_t(4294967295u), "4096.0 M"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatSize(c.bytes), c.text) << c.bytes;
}

// 65535 is the largest part value, and a default version still prints all four parts as zeros.
TEST(UpdaterTexts, VersionText)
{
    EXPECT_EQ(formatVersion(VersionNumber(3, 2, 0, 65535)), "3.2.0.65535");
    EXPECT_EQ(formatVersion(VersionNumber()), "0.0.0.0");
}

// Zero has its own wording with no count, and one takes the singular.
TEST(UpdaterTexts, InstallButtonTexts)
{
    EXPECT_EQ(installButtonText(0), "No items");
    EXPECT_EQ(installButtonText(1), "Install 1 item");
    EXPECT_EQ(installButtonText(2), "Install 2 items");
    EXPECT_EQ(installButtonText(3), "Install 3 items");
}

// Two phases share the "Cleaning up" wording. The percent appears in the text just as it was
// passed.
TEST(UpdaterTexts, PhaseTexts)
{
    const struct {
        PhaseKind phase;
        unsigned percent;
        const char *text;
    } cases[] = {
        {PhaseDownload, 0, "Downloading, 0% complete"},
        {PhaseBackup, 17, "Backing up files, 17% complete"},
        {PhaseInstall, 58, "Updating files, 58% complete"},
        {PhaseCleanTemp, 66, "Cleaning up, 66% complete"},
        {PhaseDeleteBackup, 83, "Cleaning up, 83% complete"},
        {PhaseFinish, 100, "Finishing, 100% complete"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(phaseText(c.phase, c.percent), c.text);
}

// Pending and Cancelled have empty titles. The exit status is 0 only for NoUpdates, Cancelled and
// Updated; every failure or partial result gives 1.
TEST(UpdaterTexts, ResultTextsAndExitStatusForEveryOutcome)
{
    const struct {
        UpdateOutcome outcome;
        const char *title;
        int status;
    } cases[] = {
        {UpdateOutcome::Pending, "", 1},
        {UpdateOutcome::NoLocalCatalogue, "Local list of software not found.", 1},
        {UpdateOutcome::RemoteCatalogueNotFound, "Remote Bill of Materials not found.", 1},
        {UpdateOutcome::CatalogueRefused, "The list of updates was refused.", 1},
        {UpdateOutcome::NoUpdates, "No updates found.", 0},
        {UpdateOutcome::Cancelled, "", 0},
        {UpdateOutcome::Updated, "The software was updated successfully.", 0},
        {UpdateOutcome::PartlyUpdated, "Some of the software failed to update.", 1},
        {UpdateOutcome::Failed, "Software update failed.", 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(resultTitle(c.outcome), c.title) << int(c.outcome);
        EXPECT_EQ(exitStatus(c.outcome), c.status) << int(c.outcome);
        // The session's own headline, where it has one, is the same text.
        if (!outcomeText(c.outcome).empty()) {
            EXPECT_EQ(outcomeText(c.outcome), c.title);
        }
    }
}

// The names contain %s and %d, so any printf-style expansion of them would show up as changed
// text.
TEST(UpdaterTexts, FolderQuestionNamesPackageAndFolderVerbatim)
{
    const std::string text = folderNotWritableQuestion("Core%s", "/opt/zan%drel");
    EXPECT_EQ(text,
              "The package\n\n'Core%s'\n\ncannot be updated because the folder\n\n'/opt/zan%drel'\n\nis "
              "not writable. Give yourself write access to it, then try again.");
}

// A switch starts with one "/" or "-", or with two "-". Its word is matched without regard to
// case. Regserver and Register register, Unregserver and Unregister unregister, and Embedding and
// Automation start for a client. Words with no switch character, trailing letters or three dashes
// are ignored, as are the other arguments.
TEST(UpdaterTexts, AutomationSwitchesAreRecognisedAndNothingElse)
{
    const struct {
        std::vector<std::string> arguments;
        StartMode mode;
    } cases[] = {
        {{}, StartMode::Run},
        {{"/Regserver"}, StartMode::Register},
        {{"-Unregserver"}, StartMode::Unregister},
        {{"/unregister"}, StartMode::Unregister},
        {{"-REGISTER"}, StartMode::Register},
        {{"--regserver"}, StartMode::Register},
        {{"--unregserver"}, StartMode::Unregister},
        {{"-Embedding"}, StartMode::Automation},
        {{"/Automation"}, StartMode::Automation},
        {{"extra", "/Regserver"}, StartMode::Register},
        // The last registration switch decides; a start for a client wins over both.
        {{"/Regserver", "/Unregserver"}, StartMode::Unregister},
        {{"/Unregserver", "-Regserver"}, StartMode::Register},
        {{"-Automation", "/Unregserver"}, StartMode::Automation},
        {{"/Regserver", "-Embedding"}, StartMode::Automation},
        {{"Regserver"}, StartMode::Run}, // no switch character
        {{"/Regserverx"}, StartMode::Run},
        {{"/"}, StartMode::Run},
        {{"---Regserver"}, StartMode::Run},
    };
    for (const auto &c : cases)
        EXPECT_EQ(startModeOf(c.arguments), c.mode) << testing::PrintToString(c.arguments);
}

// Words break at blanks, runs of blanks collapse, and leading and trailing blanks are dropped.
// Existing line breaks, including blank lines, are kept. In the address row, the last piece of the
// address shares its line with the words after it.
TEST(UpdaterTexts, MessageTextsAreWrappedToANormalWidth)
{
    const struct {
        const char *text;
        std::size_t columns;
        const char *wrapped;
    } cases[] = {
        {"short text", 20, "short text"},
        {"one two three four five", 10, "one two\nthree four\nfive"},
        {"keeps\n\nits breaks", 40, "keeps\n\nits breaks"},
        // An address longer than a line breaks after a "/" in its second half, its pieces never joined by
        // a blank.
        {"The list 'http://127.0.0.1:4242/updates/updatersrc.ini.sig' is refused.", 24,
         "The list\n'http://127.0.0.1:4242/\nupdates/updatersrc.ini.\nsig' is refused."},
        // No place to break: where the line is full; characters are never split.
        {"\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4", 2, "\xc3\xa4\xc3\xa4\n\xc3\xa4\xc3\xa4\n\xc3\xa4"},
        {"  double  blanks ", 40, "double blanks"},
        {"", 10, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(wrapMessageText(c.text, c.columns), c.wrapped) << c.text;
}

// Only fragments are searched for, so other wording may change freely. With true as the second
// argument, the own-folder sentence is gone and the package manager is named instead.
TEST(UpdaterTexts, TheHelpSaysWhereThisCopyInstalls)
{
    const std::string own = usageText("updater", false);
    EXPECT_NE(own.find("into the folder this program sits in"), std::string::npos) << own;
    EXPECT_NE(own.find("--unregserver"), std::string::npos) << own;
    // The package manager's copy never installs into its own folder, and its help does not say it does.
    const std::string packaged = usageText("zandrel3-updater", true);
    EXPECT_EQ(packaged.find("into the folder this program sits in"), std::string::npos) << packaged;
    EXPECT_NE(packaged.find("package manager, which also updates it"), std::string::npos) << packaged;
}

// A path with a blank or a $ is wrapped in single quotes. A relative path, or one holding a single
// quote, backslash, newline or double quote, gives an empty text. A newline would otherwise begin
// a line of its own in the file.
TEST(AutomationRegistration, TheServiceFileStartsTheProgramForAClientAndRefusesUnsafePaths)
{
    const struct {
        const char *program;
        const char *exec; // nullptr: refused
    } cases[] = {
        {"/opt/zandrel/updater", "/opt/zandrel/updater -Automation"},
        {"/home/u/My Programs/updater", "'/home/u/My Programs/updater' -Automation"},
        {"/home/u/a$b/updater", "'/home/u/a$b/updater' -Automation"},
        {"relative/updater", nullptr},
        {"/home/u/it's/updater", nullptr},
        {"/home/u/a\\b/updater", nullptr},
        {"/home/u/a\nExec=/bin/sh/updater", nullptr},
        {"/home/u/\"q\"/updater", nullptr},
    };
    for (const auto &c : cases) {
        const std::string text = automationServiceText(c.program);
        if (c.exec == nullptr)
            EXPECT_EQ(text, "") << c.program;
        else
            EXPECT_EQ(text, std::string("[D-BUS Service]\nName=updater.Application\nExec=") + c.exec + "\n")
                << c.program;
    }
}

// Known ids return their table text with the "&" menu marker kept. Ids outside the table, here 106
// and -1, return an empty string rather than failing.
TEST(UpdaterStrings, UnknownIdGivesNothing)
{
    EXPECT_EQ(loadString(kStrAppName), "Dovudev/UD");
    EXPECT_EQ(loadString(kStrAboutMenu), "&About Dovudev/UD...");
    EXPECT_EQ(loadString(106), "");
    EXPECT_EQ(loadString(-1), "");
}

} // namespace
} // namespace updater
