/*
 * Maps SQLite result codes to a few kinds of trouble and turns each into a message naming the file
 * and what the user can do. An instance keeps two records: the kinds already shown, so each kind
 * is shown once, and the (place, code) pairs already logged, so each is logged once and repeats
 * are only counted. shouldTell and told() bracket one message box at a time.
 */
#include "ui/logic/database_error_notice.h"

#include "foundation/translation.h"
#include "ui/logic/start_up_problem.h"

#include <fmt/format.h>
#include <fmt/printf.h>
#include <sqlite3.h>

DatabaseErrorNotice::Kind DatabaseErrorNotice::kindOf(int code)
{
    // Extended codes keep their primary code in the low byte, so SQLITE_IOERR_READ is judged as
    // SQLITE_IOERR.
    switch (code & 0xFF) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
        return Kind::Damaged;
    case SQLITE_IOERR:
        return Kind::DiskError;
    case SQLITE_FULL:
        return Kind::DiskFull;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        return Kind::ReadOnly;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Kind::Busy;
    default:
        return Kind::Other;
    }
}

std::string DatabaseErrorNotice::text(int code, const std::string &path)
{
    const char *advice = "";
    switch (kindOf(code)) {
    case Kind::Damaged:
        // N_ only marks the text for the translation catalogue; it is translated below by
        // translate(advice).
        advice = N_(
            "Changes may not be kept. Quit Zandrel: at the next start you can set the file aside and start "
            "with a new library.");
        break;
    case Kind::DiskError:
        advice = N_("Changes may not be kept. Check the disk, then quit and start Zandrel again.");
        break;
    case Kind::DiskFull:
        advice = N_("Changes are not kept until there is room: free some space on the disk.");
        break;
    case Kind::ReadOnly:
        advice =
            N_("Changes are not kept: check that the file and its folder may be written, then quit and start "
               "Zandrel again.");
        break;
    case Kind::Busy:
        advice = N_(
            "The last change was not kept. Close the other program that uses the library, then try again.");
        break;
    case Kind::Other:
        advice = N_(
            "The last change may not have been kept. If this happens again, quit and start Zandrel again.");
        break;
    }
    // The path stands on a line of its own: the message box does not wrap long ones.
    return fmt::sprintf(translate("The library database could not be read or written: %s.\n\n%s\n\n%s"),
                        plainDatabaseReason(code), path, translate(advice));
}

bool DatabaseErrorNotice::shouldTell(int code)
{
    // While a message is open, the insert is skipped by short-circuit, so this kind is not
    // recorded and may still be told after told().
    if (telling_ || !told_.insert(kindOf(code)).second)
        return false;
    telling_ = true;
    return true;
}

bool DatabaseErrorNotice::shouldLog(const std::string &where, int code)
{
    // The key is the place and the full code, so one code met at two places is logged twice.
    if (logged_.emplace(where, code).second)
        return true;
    ++unlogged_;
    return false;
}
