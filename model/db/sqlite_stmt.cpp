/*
 * Wraps a sqlite3_stmt with throwing bind, step and column calls, and keeps a per-connection map
 * from SQL text to prepared statements. A statement built with the cache takes the kept handle
 * when one is free and prepares otherwise; finalize hands it back, where it is reset and unbound,
 * or finalized when its slot is already filled. The free functions run whole statements and
 * transactions through sqlite3_exec and return result codes instead of throwing.
 */
#include "model/db/sqlite_stmt.h"

#include "foundation/time_stamp.h"
#include "model/db/zdb_exception.h"

#include <sqlite3.h>

#include <limits>

namespace {

constexpr const char *unit = "sqliteut";

} // namespace

SQLiteStmt::SQLiteStmt(sqlite3 *db, std::string_view sql) : db_(db)
{
    prepare(sql);
}

// sql_ is copied first: take needs a std::string key, and finalize gives the handle back under the
// same text.
SQLiteStmt::SQLiteStmt(SQLiteStmtCache &cache, sqlite3 *db, std::string_view sql)
    : db_(db), cache_(&cache), sql_(sql)
{
    stmt_ = cache.take(sql_);
    if (stmt_ == nullptr) {
        prepare(sql);
    }
}

void SQLiteStmt::prepare(std::string_view sql)
{
    // A closed connection has no handle: refuse here rather than hand SQLite a null pointer.
    int rc = db_ == nullptr
                 ? SQLITE_MISUSE
                 : sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        // On failure SQLite may leave a handle or null; finalizing null does nothing, and clearing
        // stmt_ keeps the destructor from finalizing it again.
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw ZdbException(rc, std::string(sql), unit, __LINE__, "SQLiteStmt::SQLiteStmt");
    }
}

SQLiteStmt::~SQLiteStmt()
{
    finalize();
}

int SQLiteStmt::step()
{
    return sqlite3_step(stmt_);
}

bool SQLiteStmt::next_row()
{
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    // The extended code, such as SQLITE_IOERR_WRITE rather than SQLITE_IOERR, comes from the
    // statement's own connection.
    throw ZdbException(sqlite_extended_code(sqlite3_db_handle(stmt_), rc), "SQLiteStmt::step()", unit,
                       __LINE__, "SQLiteStmt::step");
}

void SQLiteStmt::reset()
{
    int rc = sqlite3_reset(stmt_);
    if (rc != SQLITE_OK) {
        throw ZdbException(rc, "SQLiteStmt::reset()", unit, __LINE__, "SQLiteStmt::reset");
    }
}

void SQLiteStmt::finalize()
{
    // A null stmt_ (already finalized, or a failed prepare) goes to sqlite3_finalize, which
    // ignores null, so a second finalize or the destructor after one is harmless.
    if (stmt_ != nullptr && cache_ != nullptr) {
        cache_->give_back(sql_, stmt_);
    } else {
        sqlite3_finalize(stmt_);
    }
    stmt_ = nullptr;
}

sqlite3_stmt *SQLiteStmtCache::take(const std::string &sql)
{
    auto found = stmts_.find(sql);
    if (found == stmts_.end()) {
        return nullptr;
    }
    // The entry stays (empty while the statement is lent), so that giving it back allocates nothing.
    sqlite3_stmt *stmt = found->second;
    // While lent, the key maps to null: a second SQLiteStmt for the same text meanwhile finds null
    // and prepares its own.
    found->second = nullptr;
    return stmt;
}

void SQLiteStmtCache::give_back(const std::string &sql, sqlite3_stmt *stmt)
{
    // The result of a reset repeats the last step's failure, which its user has judged already.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    // A new text is added; an empty slot (its handle lent out) is refilled; a filled slot means a
    // second copy was prepared while the first was out, so this one is finalized.
    auto found = stmts_.find(sql);
    if (found == stmts_.end()) {
        stmts_.emplace(sql, stmt);
    } else if (found->second == nullptr) {
        found->second = stmt;
    } else {
        sqlite3_finalize(stmt);
    }
}

void SQLiteStmtCache::clear()
{
    for (auto &[sql, stmt] : stmts_) {
        sqlite3_finalize(stmt);
    }
    stmts_.clear();
}

void SQLiteStmt::bind_null(int index)
{
    int rc = sqlite3_bind_null(stmt_, index);
    if (rc != SQLITE_OK) {
        throw ZdbException(rc, "SQLiteStmt::bind_null", unit, __LINE__, "SQLiteStmt::bind_null");
    }
}

void SQLiteStmt::bind(int index, std::int64_t value)
{
    int rc = sqlite3_bind_int64(stmt_, index, value);
    if (rc != SQLITE_OK) {
        throw ZdbException(rc, "SQLiteStmt::bind(sqlite_int64)", unit, __LINE__, "SQLiteStmt::bind");
    }
}

void SQLiteStmt::bind(int index, std::string_view text)
{
    // A null data pointer would bind NULL; empty text must stay empty text.
    const char *data = text.data() != nullptr ? text.data() : "";
    int rc = sqlite3_bind_text64(stmt_, index, data, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) {
        throw ZdbException(rc, "SQLiteStmt::bind", unit, __LINE__, "SQLiteStmt::bind");
    }
}

void SQLiteStmt::bind_static(int index, std::string_view text)
{
    const char *data = text.data() != nullptr ? text.data() : "";
    int rc = sqlite3_bind_text64(stmt_, index, data, text.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (rc != SQLITE_OK) {
        throw ZdbException(rc, "SQLiteStmt::bind", unit, __LINE__, "SQLiteStmt::bind");
    }
}

void SQLiteStmt::bind(int index, const ZdbBytes &bytes)
{
    // Read back by column_blob as an empty vector.
    if (bytes.empty()) {
        bind_null(index);
        return;
    }
    int rc = sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) {
        throw ZdbException(rc, "SQLiteStmt::bind", unit, __LINE__, "SQLiteStmt::bind");
    }
}

void SQLiteStmt::bind_time(int index, std::time_t value)
{
    bind(index, TimeStamp::toDbText(value));
}

int SQLiteStmt::column_count() const
{
    return sqlite3_column_count(stmt_);
}

int SQLiteStmt::column_type(int col) const
{
    return sqlite3_column_type(stmt_, col);
}

bool SQLiteStmt::column_is_null(int col) const
{
    return sqlite3_column_type(stmt_, col) == SQLITE_NULL;
}

std::int64_t SQLiteStmt::column_int64(int col) const
{
    return sqlite3_column_int64(stmt_, col);
}

int SQLiteStmt::column_int(int col) const
{
    std::int64_t value = sqlite3_column_int64(stmt_, col);
    // Example: a stored 5000000000 reads as 2147483647, and -5000000000 as -2147483648.
    if (value > std::numeric_limits<int>::max()) {
        return std::numeric_limits<int>::max();
    }
    if (value < std::numeric_limits<int>::min()) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

int SQLiteStmt::column_bytes(int col) const
{
    return sqlite3_column_bytes(stmt_, col);
}

std::string SQLiteStmt::column_string(int col) const
{
    // column_text comes before column_bytes so the byte count fits the converted text; the
    // explicit length keeps embedded NUL bytes.
    const unsigned char *text = sqlite3_column_text(stmt_, col);
    if (text == nullptr) {
        return {};
    }
    return std::string(reinterpret_cast<const char *>(text), static_cast<std::size_t>(column_bytes(col)));
}

std::time_t SQLiteStmt::column_time(int col) const
{
    return TimeStamp::fromDbText(column_string(col));
}

void SQLiteStmt::column_blob(int col, ZdbBytes &bytes) const
{
    // A zero-length blob also yields null, so it clears bytes just like NULL.
    const auto *data = static_cast<const unsigned char *>(sqlite3_column_blob(stmt_, col));
    if (data == nullptr) {
        bytes.clear();
        return;
    }
    bytes.assign(data, data + column_bytes(col));
}

int sqlite_exec(sqlite3 *db, const char *sql)
{
    if (db == nullptr) {
        return SQLITE_MISUSE;
    }
    char *error = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    sqlite3_free(error);
    return rc;
}

int sqlite_extended_code(sqlite3 *db, int rc)
{
    if (db == nullptr)
        return rc;
    const int extended = sqlite3_extended_errcode(db);
    // Used only when its low byte equals rc: SQLITE_IOERR_WRITE is 778, whose low byte 10 matches
    // SQLITE_IOERR.
    return (extended & 0xFF) == (rc & 0xFF) ? extended : rc;
}

int sqlite_begin(sqlite3 *db)
{
    return sqlite_exec(db, "BEGIN IMMEDIATE TRANSACTION");
}

int sqlite_commit(sqlite3 *db)
{
    return sqlite_exec(db, "COMMIT");
}

int sqlite_rollback(sqlite3 *db)
{
    return sqlite_exec(db, "ROLLBACK");
}

std::string sql_escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Example: it's becomes it''s.
        out += c;
        if (c == '\'') {
            out += '\'';
        }
    }
    return out;
}
