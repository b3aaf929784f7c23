#pragma once
// Helpers shared by the sources of the Zdb operations; not part of the layer's interface.

#include "foundation/hw_profile.h"
#include "model/db/sqlite_stmt.h"
#include "model/db/zdb.h"
#include "model/db/zdb_exception.h"

#include <cstdint>
#include <string>
#include <vector>

// The index that holds every column a channel row stores after its document (see the schema patches).
inline constexpr const char *channels_tail_index = "channels_tail_ix";

// Deleted items stay this long before a purge removes them when the channel names no keep time.
inline constexpr std::int64_t default_keep_seconds = ZdbChannel::default_keep_days * std::int64_t{86400};

// "SELECT <the record's columns> FROM <table> WHERE <where>", for ZdbFolder, ZdbItem and ZdbChannel.
template <class Record> std::string record_query(const char *table, const char *where)
{
    return std::string("SELECT ") + Record::columns() + " FROM " + table + " WHERE " + where;
}

// Reads the statement's next row into the record; false when there is none.
template <class Record> bool read_record(SQLiteStmt &stmt, Record &record)
{
    if (!stmt.next_row()) {
        return false;
    }
    record.read(stmt);
    return true;
}

// Appends a record for each remaining row of the statement; the number of rows read.
template <class Record> int read_records(SQLiteStmt &stmt, std::vector<Record> &records)
{
    int rows = 0;
    while (stmt.next_row()) {
        records.emplace_back().read(stmt);
        ++rows;
    }
    return rows;
}

// Steps a statement that changes data once; anything but done (or a row, where `accept_row`) throws
// ZdbException with the result code and the operation's fixed message and name.
void zdb_expect_done(SQLiteStmt &stmt, const char *message, const char *function, int line,
                     bool accept_row = false);

#define ZDB_EXPECT_DONE(stmt, message, function) zdb_expect_done(stmt, message, function, __LINE__)
#define ZDB_EXPECT_DONE_OR_ROW(stmt, message, function)                                                      \
    zdb_expect_done(stmt, message, function, __LINE__, true)

// Times the rest of the enclosing operation in the database layer's process-wide profiler under `label`,
// charged to the source unit "zdb". The label must be a string literal: the profiler keys on its address.
#define ZDB_PROFILE(label) const CHWProfileScope zdb_profile_scope_("zdb", __LINE__, label)

template <class Value>
void Zdb::update_value(const char *sql, const Value &value, std::int64_t key, const char *message,
                       const char *function)
{
    ZdbLock lock(*this);
    SQLiteStmt stmt(stmts_, handle_, sql);
    stmt.bind(1, value);
    stmt.bind(2, key);
    ZDB_EXPECT_DONE(stmt, message, function);
}
