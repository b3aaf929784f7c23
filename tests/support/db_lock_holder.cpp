// Another process holding the library database's lock, for the tests that need one:
//
//   db_lock_holder DATABASE write       holds the write lock (BEGIN IMMEDIATE): writers wait
//   db_lock_holder DATABASE exclusive   holds the file exclusively: readers wait too
//
// It prints "locked" once it holds the lock and keeps it until its standard input ends.
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const bool exclusive = std::strcmp(argv[2], "exclusive") == 0;
    sqlite3 *db = nullptr;
    if (sqlite3_open(argv[1], &db) != SQLITE_OK)
        return 1;
    sqlite3_busy_timeout(db, 30000);
    const char *sql = exclusive ? "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                                  "UPDATE props SET value = value WHERE 0;"
                                : "BEGIN IMMEDIATE;";
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "db_lock_holder: %s\n", sqlite3_errmsg(db));
        return 1;
    }
    std::printf("locked\n");
    std::fflush(stdout);
    char buffer[64];
    while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}
