#pragma once
// The one RAII layer over SQLite: a prepared statement with bound parameters, and the few exec helpers
// the connection and the schema creator use. sqlite3.h stays in the .cpp files.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

using ZdbBytes = std::vector<unsigned char>;

// Prepared statements of one connection kept for reuse, so that a hot operation (the insertion of an item
// with its duplicate test and count updates) does not parse its SQL anew each time. A statement is lent to
// one user at a time and comes back reset, with its parameters cleared, so it holds no lock while kept.
// The owner clears it before the connection closes.
class SQLiteStmtCache {
public:
    SQLiteStmtCache() = default;
    ~SQLiteStmtCache() { clear(); }
    SQLiteStmtCache(const SQLiteStmtCache &) = delete;
    SQLiteStmtCache &operator=(const SQLiteStmtCache &) = delete;

    // The kept statement for this text, now owned by the caller; null when none is kept.
    sqlite3_stmt *take(const std::string &sql);
    // Resets a statement and keeps it, or finalizes it when one is kept for the text already.
    void give_back(const std::string &sql, sqlite3_stmt *stmt);
    // Finalizes every kept statement.
    void clear();

private:
    std::unordered_map<std::string, sqlite3_stmt *> stmts_;
};

// One prepared statement; finalized (or given back to its cache) on destruction, so that no unfinished
// statement keeps a lock on the file when an exception leaves the operation that made it. Values reach the
// SQL text only through `?` parameters (1-based); columns are 0-based.
class SQLiteStmt {
public:
    // Prepares the whole text; throws ZdbException whose message is the SQL text when it does not parse.
    SQLiteStmt(sqlite3 *db, std::string_view sql);
    // The same, reusing a statement of the connection's cache when one is kept for the text.
    SQLiteStmt(SQLiteStmtCache &cache, sqlite3 *db, std::string_view sql);
    ~SQLiteStmt();
    SQLiteStmt(const SQLiteStmt &) = delete;
    SQLiteStmt &operator=(const SQLiteStmt &) = delete;

    // One step; the SQLite result code (100 a row is ready, 101 done).
    int step();
    // One step of a query: true when a row is ready, false when done; any other result throws, so that a
    // failed read is never taken for an empty result.
    bool next_row();
    void reset();
    void finalize();

    void bind_null(int index);
    void bind(int index, std::int64_t value);
    void bind(int index, int value) { bind(index, static_cast<std::int64_t>(value)); }
    void bind_bool(int index, bool value) { bind(index, static_cast<std::int64_t>(value ? 1 : 0)); }
    // Text is bound as a copy, empty text as empty text (not NULL).
    void bind(int index, std::string_view text);
    void bind(int index, const std::string &text) { bind(index, std::string_view(text)); }
    void bind(int index, const char *text) { bind(index, std::string_view(text)); }
    // Text bound without a copy, for the hot loops: it must stay unchanged until the statement is reset or
    // goes back to its cache.
    void bind_static(int index, std::string_view text);
    // Bytes are bound as a copy; an empty vector is bound as NULL.
    void bind(int index, const ZdbBytes &bytes);
    // A time as the stored UTC text "%Y-%m-%d %H:%M:%S"; -1 (or any time without a calendar form) as
    // empty text.
    void bind_time(int index, std::time_t value);

    int column_count() const;
    int column_type(int col) const;
    bool column_is_null(int col) const;
    std::int64_t column_int64(int col) const;
    // The integer clamped into the range of int, so that an out-of-range stored value never wraps.
    int column_int(int col) const;
    bool column_bool(int col) const { return column_int64(col) != 0; }
    int column_bytes(int col) const;
    // The text with its full byte length; empty for NULL.
    std::string column_string(int col) const;
    // The stored UTC text read back as a time; NULL, empty text and any other form read as -1.
    std::time_t column_time(int col) const;
    // Replaces the caller's bytes with the column's; empty for NULL.
    void column_blob(int col, ZdbBytes &bytes) const;

private:
    void prepare(std::string_view sql);

    sqlite3 *db_;
    sqlite3_stmt *stmt_ = nullptr;
    SQLiteStmtCache *cache_ = nullptr;
    std::string sql_; // the cache's key; kept only for a cached statement
};

// Reads the columns of a statement's current row in their order, from the first, into the fields of a
// record: `SQLiteRowReader(stmt) >> id_ >> name_ >> SQLiteRowReader::time(time_)`. Each field's type picks
// its column reader; a time must be marked with `time` (std::time_t is the type of std::int64_t here).
class SQLiteRowReader {
public:
    struct Time {
        std::time_t &value;
    };
    static Time time(std::time_t &value) { return {value}; }

    explicit SQLiteRowReader(const SQLiteStmt &stmt) : stmt_(stmt) {}

    SQLiteRowReader &operator>>(std::int64_t &value) { return read(value, &SQLiteStmt::column_int64); }
    SQLiteRowReader &operator>>(int &value) { return read(value, &SQLiteStmt::column_int); }
    SQLiteRowReader &operator>>(bool &value) { return read(value, &SQLiteStmt::column_bool); }
    SQLiteRowReader &operator>>(std::string &value) { return read(value, &SQLiteStmt::column_string); }
    SQLiteRowReader &operator>>(Time time) { return read(time.value, &SQLiteStmt::column_time); }
    SQLiteRowReader &operator>>(ZdbBytes &bytes)
    {
        stmt_.column_blob(next_++, bytes);
        return *this;
    }

    // The next column as text, for a field that is not stored as it is read.
    std::string next_string() { return stmt_.column_string(next_++); }
    int next_int() { return stmt_.column_int(next_++); }

private:
    template <class T, class Column> SQLiteRowReader &read(T &value, Column column)
    {
        value = (stmt_.*column)(next_++);
        return *this;
    }

    const SQLiteStmt &stmt_;
    int next_ = 0;
};

// Runs SQL text that returns no rows of interest; returns the SQLite result code (0 success).
int sqlite_exec(sqlite3 *db, const char *sql);
// The connection's extended result code for a call that just failed with rc (SQLITE_IOERR_WRITE for
// SQLITE_IOERR...); rc itself when the connection's last error is another one.
int sqlite_extended_code(sqlite3 *db, int rc);
// "BEGIN IMMEDIATE TRANSACTION": the write lock is taken at the start, so that two connections that
// read and then write wait for each other in the busy handler instead of one failing with SQLITE_BUSY.
int sqlite_begin(sqlite3 *db);
int sqlite_commit(sqlite3 *db);
int sqlite_rollback(sqlite3 *db);

// A copy of text with every single quote doubled. The database layer itself binds every value; this is
// kept for callers that must write a quoted literal into schema text.
std::string sql_escape(std::string_view text);
