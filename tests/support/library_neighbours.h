#pragma once
// What another program sees of a process's library: the POSIX locks the process holds on a file
// (/proc/locks), the removed files it still has open (/proc/PID/fd), and what the `sqlite3` tool reads
// (a real other program that opens and closes the library).
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zandrel::test {

// One number the library answers, read by a connection of the test's own beside the running program; -1
// when it cannot be read.
inline long long scalar(const std::filesystem::path &database, const std::string &sql)
{
    sqlite3 *db = nullptr;
    long long value = -1;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

// The device:inode text /proc/locks shows for a file ("08:01:1234").
inline std::string lockKey(const std::string &path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return "<missing " + path + ">";
    char key[64];
    std::snprintf(key, sizeof key, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    return key;
}

// The POSIX locks `pid` holds on the file with `key`.
inline int locksHeld(pid_t pid, const std::string &key)
{
    std::ifstream locks("/proc/locks");
    int count = 0;
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, advisory, mode, owner, file;
        fields >> number >> kind;
        if (kind == "->")
            fields >> kind; // a waiting lock
        fields >> advisory >> mode >> owner >> file;
        if (kind == "POSIX" && owner == std::to_string(pid) && file == key)
            ++count;
    }
    return count;
}

// The files named like `name` that `pid` has open and that were removed since.
inline std::vector<std::string> removedFilesOpen(pid_t pid, const std::string &name)
{
    std::vector<std::string> removed;
    std::error_code error;
    for (const auto &entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (target.find(name) != std::string::npos && target.find("(deleted)") != std::string::npos)
            removed.push_back(target);
    }
    return removed;
}

// What the `sqlite3` tool prints for one statement on the library ("<sqlite3 failed: ...>" when it fails).
inline std::string outsideRead(const std::string &path, const std::string &sql)
{
    const std::string command = "sqlite3 -cmd '.timeout 5000' '" + path + "' \"" + sql + "\" 2>&1";
    FILE *pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return "<popen failed>";
    std::string output;
    std::array<char, 256> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr)
        output += buffer.data();
    const int status = ::pclose(pipe);
    if (!output.empty() && output.back() == '\n')
        output.pop_back();
    return status == 0 ? output : "<sqlite3 failed: " + output + ">";
}

// The `sqlite3` tool holding the library's write lock (BEGIN IMMEDIATE), as a program that writes to the
// library holds it: from its construction, once the lock is taken (locked() tells), until release() or its
// end.
class OutsideWriteLock {
public:
    explicit OutsideWriteLock(const std::string &path)
    {
        tool_ = ::popen(("sqlite3 -cmd '.timeout 5000' '" + path + "' >/dev/null 2>&1").c_str(), "w");
        if (tool_ == nullptr)
            return;
        std::fputs("BEGIN IMMEDIATE;\n", tool_);
        std::fflush(tool_);
        // Taken once a writer of this process's own is refused (it never waits, so never takes it first).
        sqlite3 *probe = nullptr;
        if (sqlite3_open(path.c_str(), &probe) == SQLITE_OK)
            for (int i = 0; i < 500 && !locked_; ++i) {
                const int result =
                    sqlite3_exec(probe, "BEGIN IMMEDIATE; ROLLBACK;", nullptr, nullptr, nullptr);
                locked_ = result == SQLITE_BUSY;
                if (!locked_)
                    ::usleep(10000);
            }
        sqlite3_close(probe);
    }
    ~OutsideWriteLock() { release(); }
    OutsideWriteLock(const OutsideWriteLock &) = delete;
    OutsideWriteLock &operator=(const OutsideWriteLock &) = delete;

    bool locked() const { return locked_; }
    // The tool ends, and its lock with it.
    void release()
    {
        if (tool_ != nullptr)
            ::pclose(tool_);
        tool_ = nullptr;
        locked_ = false;
    }

private:
    FILE *tool_ = nullptr;
    bool locked_ = false;
};

} // namespace zandrel::test
