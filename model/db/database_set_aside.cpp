/*
 * Finds a free name for a damaged database and moves the file and its companions there as one
 * group. setAsideName probes names until none of the four suffixed files exists; setAsideDatabase
 * renames each existing file and records it, so that a failure can put the earlier ones back.
 */
#include "model/db/database_set_aside.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The main file first: without it there is nothing to set aside.
constexpr const char *kSuffixes[] = {"", "-wal", "-shm", "-journal"};

// is_symlink also catches a link whose target is gone, which exists (following the link) reports
// as absent; an error counts as absent.
bool anyExists(const std::string &base)
{
    std::error_code error;
    for (const char *suffix : kSuffixes)
        if (fs::exists(base + suffix, error) || fs::is_symlink(base + suffix, error))
            return true;
    return false;
}

} // namespace

std::string setAsideName(const std::string &path)
{
    const std::string first = path + ".damaged";
    if (!anyExists(first))
        return first;
    // Example: with "db.damaged" and "db.damaged-2-wal" present, "-2" is taken through its
    // companion, so the result is "db.damaged-3".
    for (int number = 2;; ++number) {
        const std::string name = first + "-" + std::to_string(number);
        if (!anyExists(name))
            return name;
    }
}

void setAsideDatabase(const std::string &path, const std::string &target)
{
    std::error_code error;
    if (!fs::exists(path, error))
        throw std::system_error(error ? error : std::make_error_code(std::errc::no_such_file_or_directory),
                                "The database file is missing");
    if (anyExists(target))
        throw std::system_error(std::make_error_code(std::errc::file_exists), "The new name is taken");
    std::vector<std::pair<std::string, std::string>> done;
    for (const char *suffix : kSuffixes) {
        const std::string from = path + suffix;
        if (!fs::exists(from, error) && !fs::is_symlink(from, error))
            continue;
        const std::string to = target + suffix;
        fs::rename(from, to, error);
        if (error) {
            // Undone newest first, back to the original names; their errors are ignored so that
            // the first failure is the one thrown.
            for (auto it = done.rbegin(); it != done.rend(); ++it) {
                std::error_code ignored;
                fs::rename(it->second, it->first, ignored);
            }
            throw std::system_error(error, "Cannot rename " + from);
        }
        done.emplace_back(from, to);
    }
}
