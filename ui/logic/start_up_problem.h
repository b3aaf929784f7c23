#pragma once
// What the user is told when the library cannot be opened or converted at start, and the choice given:
// go on with a new, empty library, or quit. Each text names the file and says why in plain words; the
// technical detail (SQLite's code, the reader's error) goes to the log only.
//
// A database that looks damaged may be set aside (renamed beside itself, never deleted) to make room for
// the new library; one that fails for another reason (permissions, a full disk, another program) is left
// alone and the program closes. An older library that cannot be converted leaves its files as they are.

#include "foundation/translation.h"
#include "model/zdb_converter.h"

#include <string>

struct StartUpProblem {
    std::string message;
    // The user may choose to go on with a new, empty library (else the only answer is to quit).
    bool offersNewLibrary = false;
};

// The labels of the two choices.
inline constexpr const char *kStartNewLibraryLabel = N_("Start with a New Library");
inline constexpr const char *kQuitLabel = N_("Quit");

// Why a database operation failed, in plain words, from SQLite's result code (an extended code counts by
// its primary code): "the file is damaged", "the disk is full"...
std::string plainDatabaseReason(int code);
// Whether a failed open blames the file's contents (damaged, not a database, unreadable schema), so that
// setting it aside and starting anew can help.
bool databaseLooksDamaged(int code);

// The library database cannot be opened. When it looks damaged, the message offers to set it aside as
// setAsideName and start with a new library.
StartUpProblem databaseOpenProblem(const std::string &path, int code, const std::string &setAsideName);
// Setting the damaged database aside failed (cause: the system's words); the program closes.
StartUpProblem setAsideFailedProblem(const std::string &path, const std::string &setAsideName,
                                     const std::string &cause);
// One of the older library files stopped the conversion.
StartUpProblem olderFileProblem(const std::string &file, OlderLibraryError::Reason reason);
// The older library was read but its database could not be written (reason: in plain words, as
// plainDatabaseReason gives it).
StartUpProblem conversionDatabaseProblem(const std::string &path, const std::string &reason);
// The new, empty library could not be made either; the program closes.
StartUpProblem newLibraryFailedProblem(const std::string &path, int code);
