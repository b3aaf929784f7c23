/*
 * Builds the start-up messages. Each function fills a StartUpProblem with a translated text,
 * formatted by fmt's printf-style sprintf, and says whether a new library may be offered.
 * plainDatabaseReason and databaseLooksDamaged read SQLite's primary code from the low byte of a
 * code that may be extended. The first puts it into words; the second decides whether
 * databaseOpenProblem offers to set the file aside. Messages that end the program close with the
 * shared closing sentence; those for a failed conversion close with the choice between a new
 * library and quitting.
 */
#include "ui/logic/start_up_problem.h"

#include "foundation/translation.h"

#include <fmt/format.h>
#include <fmt/printf.h>
#include <sqlite3.h>

namespace {

// Only marked here; each use translates it with translate().
constexpr const char *kClosing = N_("Zandrel will close; the file is left as it is.");
constexpr const char *kConversionChoice =
    N_("You can start with a new, empty library; the older files are kept as they are.\nOr quit: the next "
       "start tries the conversion again.");

std::string olderFileReason(OlderLibraryError::Reason reason)
{
    using Reason = OlderLibraryError::Reason;
    switch (reason) {
    case Reason::CannotOpen:
        return translate("it cannot be read");
    case Reason::BrokenXml:
        return translate("it is damaged (its XML is broken or cut short)");
    case Reason::EndsTooEarly:
        return translate("it ends too early");
    case Reason::UnexpectedShape:
        return translate("it does not hold what this file should hold");
    }
    // Reached only for a value outside the four named reasons; it gives the same words as
    // CannotOpen.
    return translate("it cannot be read");
}

} // namespace

std::string plainDatabaseReason(int code)
{
    // An extended code keeps its primary code in the low byte: SQLITE_IOERR_READ, for example,
    // reads as SQLITE_IOERR.
    switch (code & 0xFF) {
    case SQLITE_CORRUPT:
        return translate("the file is damaged");
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
        return translate("the file is damaged, or it is not a library database");
    case SQLITE_ERROR:
    case SQLITE_SCHEMA:
        return translate("its contents cannot be read as a library");
    case SQLITE_CANTOPEN:
        return translate("the file cannot be opened (check that it and its folder may be read and written)");
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
        return translate("the file may not be written (check the permissions of the file and its folder)");
    case SQLITE_FULL:
        return translate("the disk is full");
    case SQLITE_IOERR:
        return translate("the disk reported an error while reading or writing it");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return translate("another program is using it");
    case SQLITE_NOMEM:
        return translate("there is not enough memory");
    default:
        return translate("an unexpected database error occurred");
    }
}

bool databaseLooksDamaged(int code)
{
    // These codes blame the file's contents, not the disk, the permissions or another program. So
    // only they lead to the offer to set the file aside.
    switch (code & 0xFF) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_ERROR:
    case SQLITE_SCHEMA:
        return true;
    default:
        return false;
    }
}

StartUpProblem databaseOpenProblem(const std::string &path, int code, const std::string &setAsideName)
{
    // Paths stand on lines of their own: the message box does not wrap long ones.
    const std::string opening = fmt::sprintf(translate("The library database cannot be opened: %s.\n\n%s"),
                                             plainDatabaseReason(code), path);
    // Every other failure gets only the closing sentence and no offer of a new library.
    if (!databaseLooksDamaged(code))
        return {opening + "\n\n" + translate(kClosing), false};
    return {
        fmt::sprintf(
            translate(
                "%s\n\nYou can set the file aside and start with a new, empty library: the file is "
                "kept in the same folder as\n%s\nand never deleted. Or quit and leave the file as it is."),
            opening, setAsideName),
        true};
}

StartUpProblem setAsideFailedProblem(const std::string &path, const std::string &setAsideName,
                                     const std::string &cause)
{
    // The rename failed, so the damaged file still holds its place, and only quitting is offered.
    return {
        fmt::sprintf(translate("The library database could not be set aside: %s.\n\n%s\ncould not be renamed "
                               "to\n%s\n\n%s"),
                     cause, path, setAsideName, translate(kClosing)),
        false};
}

StartUpProblem olderFileProblem(const std::string &file, OlderLibraryError::Reason reason)
{
    // The new library is offered here; whichever answer is chosen, the older files stay as they
    // are.
    return {fmt::sprintf(translate("An older library file cannot be converted: %s.\n\n%s\n\n%s"),
                         olderFileReason(reason), file, translate(kConversionChoice)),
            true};
}

StartUpProblem conversionDatabaseProblem(const std::string &path, const std::string &reason)
{
    return {fmt::sprintf(translate("The older library could not be converted: %s.\n\n%s\n\n%s"), reason, path,
                         translate(kConversionChoice)),
            true};
}

StartUpProblem newLibraryFailedProblem(const std::string &path, int code)
{
    // After this failure nothing is left to try, so no choice is offered.
    return {fmt::sprintf(translate("A new library could not be made: %s.\n\n%s\n\nZandrel will close."),
                         plainDatabaseReason(code), path),
            false};
}
