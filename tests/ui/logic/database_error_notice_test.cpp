// A database error met while the window runs is told once per kind in plain words, and logged once per
// place and code.
#include "ui/logic/database_error_notice.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// shouldTell works by primary error kind: a kind told once is never offered again, and after a
// true answer no other kind is offered until told() marks that message as shown.
TEST(DatabaseErrorNotice, EachKindIsToldOnceAndNeverWhileAnotherIsShown)
{
    DatabaseErrorNotice notice;
    // This true answer opens a message, which blocks SQLITE_FULL on the next line until told() is
    // called.
    EXPECT_TRUE(notice.shouldTell(SQLITE_CORRUPT));
    EXPECT_FALSE(notice.shouldTell(SQLITE_FULL)) << "not over a message still shown";
    notice.told();
    EXPECT_FALSE(notice.shouldTell(SQLITE_CORRUPT));
    EXPECT_FALSE(notice.shouldTell(SQLITE_NOTADB)) << "the same kind";
    EXPECT_TRUE(notice.shouldTell(SQLITE_FULL));
    notice.told();
    // SQLITE_IOERR_SHORT_READ is an extended code whose low byte is SQLITE_IOERR, so telling it
    // also uses up the plain SQLITE_IOERR below.
    EXPECT_TRUE(notice.shouldTell(SQLITE_IOERR_SHORT_READ)) << "extended codes are of their primary kind";
    notice.told();
    EXPECT_FALSE(notice.shouldTell(SQLITE_IOERR));
}

TEST(DatabaseErrorNotice, EachPlaceAndCodeIsLoggedOnceAndTheRestCounted)
{
    DatabaseErrorNotice notice;
    // shouldLog keys on the place name together with the full code; each repeat returns false and
    // is counted instead.
    EXPECT_TRUE(notice.shouldLog("OnIdle", SQLITE_CORRUPT));
    for (int i = 0; i < 1000; ++i)
        EXPECT_FALSE(notice.shouldLog("OnIdle", SQLITE_CORRUPT));
    EXPECT_TRUE(notice.shouldLog("OnIdle", SQLITE_IOERR));
    EXPECT_TRUE(notice.shouldLog("OnUpdateCommand", SQLITE_CORRUPT));
    // Only the 1000 repeats are counted; the three first-time logs are not.
    EXPECT_EQ(notice.unlogged(), 1000u);
}

TEST(DatabaseErrorNotice, TheTextSaysWhatTheFileAndWhatToDoWithoutDetail)
{
    const struct {
        int code;
        const char *what;
        const char *todo;
    } cases[] = {{SQLITE_CORRUPT, "damaged", "set the file aside"},
                 {SQLITE_NOTADB, "damaged", "set the file aside"},
                 {SQLITE_IOERR_WRITE, "disk reported an error", "Check the disk"},
                 {SQLITE_FULL, "disk is full", "free some space"},
                 {SQLITE_READONLY, "may not be written", "may be written"},
                 {SQLITE_BUSY, "another program is using it", "Close the other program"},
                 {SQLITE_ERROR, "cannot be read as a library", "quit and start"}};
    for (const auto &c : cases) {
        // The text takes the code and the database path; the path must stand on a line of its own,
        // and no technical detail may leak into the wording.
        const std::string text = DatabaseErrorNotice::text(c.code, "/home/u/.local/share/Zandrel/zandrel.db");
        EXPECT_NE(text.find(c.what), std::string::npos) << text;
        EXPECT_NE(text.find(c.todo), std::string::npos) << text;
        EXPECT_NE(text.find("\n/home/u/.local/share/Zandrel/zandrel.db\n"), std::string::npos) << text;
        for (const char *detail : {"code", "sqlite", "Stmt", "line"})
            EXPECT_EQ(text.find(detail), std::string::npos) << detail << " in " << text;
    }
}

} // namespace
