#pragma once
// What the window does with a database error met while it runs (a damaged file, a disk error, a full
// disk, a file that may not be written): the first error of each kind is told in plain words, naming the
// file and what the user can do, and goes to the log with its detail; the same error met again, by the
// idle updates or a later click, is counted, not told or logged again, so a broken library never brings
// a storm of message boxes or log lines.

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <utility>

class DatabaseErrorNotice {
public:
    enum class Kind { Damaged, DiskError, DiskFull, ReadOnly, Busy, Other };

    static Kind kindOf(int code);
    // The message for the user: what happened, the file, what to do.
    static std::string text(int code, const std::string &path);

    // True for the first error of its kind, while no other is being told.
    bool shouldTell(int code);
    // The user closed the message.
    void told() { telling_ = false; }
    // True for the first error of this code at this place; later ones are only counted.
    bool shouldLog(const std::string &where, int code);
    // How many errors were met and not logged.
    std::size_t unlogged() const { return unlogged_; }

private:
    std::set<Kind> told_;
    bool telling_ = false;
    std::set<std::pair<std::string, int>> logged_;
    std::size_t unlogged_ = 0;
};
