// What the user reads when the library cannot be opened or converted at start: the file by its path, the
// reason in plain words, never the developer's detail, and a new library offered only where it helps.
#include "ui/logic/start_up_problem.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

// The library path, which every message must show on a line of its own, and the name a damaged
// file is renamed to, which only a message offering a new library shows.
constexpr const char *kPath = "/home/u/.local/share/Zandrel/zandrel.db";
constexpr const char *kAside = "/home/u/.local/share/Zandrel/zandrel.db.damaged";

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// Words of the developer's detail that a user's message never shows.
void expectNoDeveloperDetail(const std::string &message)
{
    // Each word is matched as a substring, so it is barred inside longer words too.
    for (const char *word : {"sqlite", "SQLite", "code", "Stmt", "step", "line", "zdb", "exception"})
        EXPECT_FALSE(contains(message, word)) << word << " in: " << message;
}

// Runs SQLite result codes through databaseLooksDamaged and databaseOpenProblem. The codes taken
// as damage (NOTADB, the CORRUPT family, ERROR) offer a new library, name the set-aside file and
// say it is never deleted. Every other code only says the program will close.
TEST(StartUpProblem, ADamagedDatabaseMaySetAsideAnOtherwiseFailingOneOnlyCloses)
{
    const struct {
        int code;
        bool damaged;
        const char *reason;
    } cases[] = {
        {SQLITE_NOTADB, true, "the file is damaged, or it is not a library database"},
        {SQLITE_CORRUPT, true, "the file is damaged"},
        {SQLITE_CORRUPT_INDEX, true, "the file is damaged"}, // an extended code counts by its primary one
        {SQLITE_ERROR, true, "its contents cannot be read as a library"},
        {SQLITE_CANTOPEN, false, "the file cannot be opened"},
        {SQLITE_READONLY, false, "the file may not be written"},
        {SQLITE_FULL, false, "the disk is full"},
        {SQLITE_IOERR_SHORT_READ, false, "the disk reported an error"},
        {SQLITE_BUSY, false, "another program is using it"},
        {SQLITE_MISUSE, false, "an unexpected database error occurred"},
    };
    // SCOPED_TRACE labels any failure with the numeric code.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(databaseLooksDamaged(c.code), c.damaged);
        const StartUpProblem problem = databaseOpenProblem(kPath, c.code, kAside);
        EXPECT_EQ(problem.offersNewLibrary, c.damaged);
        // The path must stand between line feeds, not inside a sentence.
        EXPECT_TRUE(contains(problem.message, std::string("\n") + kPath + "\n")) << problem.message;
        EXPECT_TRUE(contains(problem.message, c.reason)) << problem.message;
        EXPECT_EQ(contains(problem.message, kAside), c.damaged) << "the new name is told before the choice";
        EXPECT_TRUE(contains(problem.message, c.damaged ? "never deleted" : "Zandrel will close"));
        expectNoDeveloperDetail(problem.message);
    }
}

// The whole message is compared, so its wording and breaks are fixed: reason, blank line, file
// path, blank line, then the two choices. Every reason offers a new library.
TEST(StartUpProblem, AnOlderFileThatStopsTheConversionIsNamedWithItsReason)
{
    using Reason = OlderLibraryError::Reason;
    const std::string file = "/home/u/.local/share/Zandrel/ZandrelLibrary.xml";
    const struct {
        Reason reason;
        const char *words;
    } cases[] = {
        {Reason::CannotOpen, "it cannot be read"},
        {Reason::BrokenXml, "it is damaged (its XML is broken or cut short)"},
        {Reason::EndsTooEarly, "it ends too early"},
        {Reason::UnexpectedShape, "it does not hold what this file should hold"},
    };
    for (const auto &c : cases) {
        const StartUpProblem problem = olderFileProblem(file, c.reason);
        EXPECT_EQ(problem.message,
                  "An older library file cannot be converted: " + std::string(c.words) + ".\n\n" + file +
                      "\n\nYou can start with a new, empty library; the older files are "
                      "kept as they are.\nOr quit: the next start tries the conversion again.");
        EXPECT_TRUE(problem.offersNewLibrary);
    }
    // plainDatabaseReason gives the same plain words as the open case, so SQLITE_FULL becomes "the
    // disk is full". A failed conversion into the database still offers a new library.
    const StartUpProblem database = conversionDatabaseProblem(kPath, plainDatabaseReason(SQLITE_FULL));
    EXPECT_TRUE(
        contains(database.message, "could not be converted: the disk is full.\n\n" + std::string(kPath)));
    EXPECT_TRUE(database.offersNewLibrary);
}

// Once setting aside or making the new library has failed, offersNewLibrary is false and the
// message leaves only closing.
TEST(StartUpProblem, WhenTheWayOutFailsTooOnlyQuitIsLeft)
{
    // The system's error text is shown as given, after the colon, and the two names stand on their
    // own lines around "could not be renamed to".
    const StartUpProblem aside = setAsideFailedProblem(kPath, kAside, "Permission denied");
    EXPECT_FALSE(aside.offersNewLibrary);
    EXPECT_EQ(aside.message, "The library database could not be set aside: Permission denied.\n\n" +
                                 std::string(kPath) + "\ncould not be renamed to\n" + kAside +
                                 "\n\nZandrel will close; the file is left as it is.");
    // newLibraryFailedProblem reuses the plain reasons, so SQLITE_CANTOPEN reads as "the file
    // cannot be opened".
    const StartUpProblem fresh = newLibraryFailedProblem(kPath, SQLITE_CANTOPEN);
    EXPECT_FALSE(fresh.offersNewLibrary);
    EXPECT_TRUE(contains(fresh.message, "A new library could not be made: the file cannot be opened"));
    EXPECT_TRUE(contains(fresh.message, kPath));
    expectNoDeveloperDetail(fresh.message);
}

} // namespace
