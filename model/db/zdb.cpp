// The connection: open and close, busy waiting, nested transactions, the schema upgrade and the props
// table of named values.

#include "model/db/zdb.h"

#include "foundation/url_utils.h"
#include "model/db/sqlite_stmt.h"
#include "model/db/zdb_creator.h"
#include "model/db/zdb_internal.h"
#include "model/db/zdb_transaction.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <tuple>

namespace {

// A background connection about to write waits at most this long for a waiting foreground one.
constexpr std::chrono::milliseconds foreground_yield_limit{50};

constexpr std::array<const char *, 4> prop_names{"version", "cur_fid", "lib_sel_cid", "num_items"};

const char *prop_name(Zdb::Prop key)
{
    return prop_names.at(static_cast<std::size_t>(key));
}

// One step of the schema upgrade: it is due when `table` exists and lacks `column` (or, for an index
// patch, lacks the index `index`; for a patch that drops an index, still has it). Files of every older
// release differ from the current schema only by these, in this order.
struct SchemaPatch {
    const char *table;
    const char *column;
    const char *index;
    const char *sql;
    bool drops_index = false;
    // A patch of the rows rather than the schema: due while `data_due` finds rows to change, applied by
    // `data_apply` instead of `sql`.
    bool (*data_due)(sqlite3 *) = nullptr;
    int (Zdb::*data_apply)() = nullptr;
};

// Whether a stored address carries a user name or password.
bool url_holds_credentials(sqlite3 *db)
{
    SQLiteStmt stmt(db, "SELECT url FROM channels WHERE instr(url, '@') > 0");
    while (stmt.next_row()) {
        std::string url = stmt.column_string(0);
        if (takeUrlCredentials(url))
            return true;
    }
    return false;
}

constexpr std::array<SchemaPatch, 11> schema_patches{{
    {"channels", "num_items", nullptr, "ALTER TABLE channels ADD COLUMN num_items INTEGER"},
    {"folders", "num_items", nullptr, "ALTER TABLE folders ADD COLUMN num_items INTEGER"},
    {"channels", "ignore_interval", nullptr,
     "ALTER TABLE channels ADD COLUMN ignore_interval INTEGER NOT NULL DEFAULT 0"},
    {"channels", "icon_mime_type", nullptr, "ALTER TABLE channels ADD COLUMN icon_mime_type TEXT"},
    {"items", nullptr, "unique_item_index",
     "CREATE INDEX IF NOT EXISTS unique_item_index ON items (cid,title)"},
    // The folders that hold a channel, found without scanning every link: the counts of a refreshed
    // channel's folders move through it.
    {"folder_channels", nullptr, "folder_channels_cid_ix",
     "CREATE INDEX IF NOT EXISTS folder_channels_cid_ix ON folder_channels (cid)"},
    // When a refresh last asked for the favicon and the logo, so that one that fails is asked for again a
    // day later, not at every refresh.
    {"channels", "icon_checked", nullptr, "ALTER TABLE channels ADD COLUMN icon_checked TIMESTAMP"},
    {"channels", "logo_checked", nullptr, "ALTER TABLE channels ADD COLUMN logo_checked TIMESTAMP"},
    // The columns a channel row holds after its stored document (tens of kilobytes in overflow pages, which
    // a read of a later column must walk through): kept again in an index, so that counts, the count of
    // channels and the record without its document are read without touching the document.
    {"channels", nullptr, channels_tail_index,
     "CREATE INDEX IF NOT EXISTS channels_tail_ix ON channels (cid, sortcol, sortord, login, password, "
     "charset, num_items, ignore_interval, icon_mime_type, icon_checked, logo_checked)"},
    // The (cid, title) index serves every look-up by channel; this one only doubled the writes of each
    // refresh.
    {"items", nullptr, "items_cid_ix", "DROP INDEX IF EXISTS items_cid_ix", true},
    // Older releases stored a password typed into a channel's address as it was: it moves into the
    // protected password column, and the address keeps no user information.
    {"channels", nullptr, nullptr, nullptr, false, url_holds_credentials, &Zdb::move_url_credentials},
}};

// The files whose schema this process has checked: path, device, inode and schema cookie. Opening such a
// file again skips the check (it reads sqlite_master a dozen times); a file made anew in its place, or
// changed in its schema, is checked again.
using SchemaKey = std::tuple<std::string, std::uint64_t, std::uint64_t, std::int64_t>;

std::mutex &checked_schemas_mutex()
{
    static std::mutex mutex;
    return mutex;
}

std::set<SchemaKey> &checked_schemas()
{
    // Never destroyed: a pool worker may open a connection while the process exits.
    static auto *keys = new std::set<SchemaKey>();
    return *keys;
}

std::int64_t schema_cookie(sqlite3 *db)
{
    SQLiteStmt stmt(db, "PRAGMA schema_version");
    return stmt.next_row() ? stmt.column_int64(0) : -1;
}

bool file_identity(const std::string &path, std::uint64_t &dev, std::uint64_t &ino)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return false;
    }
    dev = static_cast<std::uint64_t>(st.st_dev);
    ino = static_cast<std::uint64_t>(st.st_ino);
    return true;
}

// False for a file that holds something but not a database (its first 16 bytes are not SQLite's header).
// A missing or empty file passes: SQLite makes the database in it. Read through the connection's own
// descriptor before any statement: a descriptor of this process's own, once closed, would drop every lock
// the process holds on the file (the locks of its other connections too), and a connection that has not
// read the file yet has not opened the log beside it, so closing it leaves the log alone.
bool may_hold_database(sqlite3 *handle)
{
    static constexpr char header[] = "SQLite format 3"; // with its NUL, the 16 bytes
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        file == nullptr || file->pMethods == nullptr)
        return false;
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK)
        return false;
    if (size == 0)
        return true;
    char first[sizeof header] = {};
    return size >= static_cast<sqlite3_int64>(sizeof first) &&
           file->pMethods->xRead(file, first, sizeof first, 0) == SQLITE_OK &&
           std::equal(first, first + sizeof first, header);
}

bool schema_has(sqlite3 *db, const char *type, const char *name)
{
    SQLiteStmt stmt(db, "SELECT count() FROM sqlite_master WHERE type = ? AND name = ?");
    stmt.bind(1, type);
    stmt.bind(2, name);
    return stmt.next_row() && stmt.column_int64(0) != 0;
}

bool table_has_column(sqlite3 *db, const char *table, const char *column)
{
    SQLiteStmt stmt(db, "SELECT count() FROM pragma_table_info(?) WHERE name = ?");
    stmt.bind(1, table);
    stmt.bind(2, column);
    return stmt.next_row() && stmt.column_int64(0) != 0;
}

bool patch_due(sqlite3 *db, const SchemaPatch &patch)
{
    if (!schema_has(db, "table", patch.table)) {
        return false; // a new, empty file: the creator makes the current schema
    }
    if (patch.data_due != nullptr) {
        return patch.data_due(db);
    }
    if (patch.column != nullptr) {
        return !table_has_column(db, patch.table, patch.column);
    }
    return schema_has(db, "index", patch.index) == patch.drops_index;
}

std::int64_t parse_decimal(const std::string &text)
{
    // Like the C library's decimal conversion: leading blanks and a sign, digits up to the first other
    // character, 0 when there are none.
    return std::strtoll(text.c_str(), nullptr, 10);
}

} // namespace

void zdb_expect_done(SQLiteStmt &stmt, const char *message, const char *function, int line, bool accept_row)
{
    int rc = stmt.step();
    if (rc == SQLITE_DONE || (accept_row && rc == SQLITE_ROW)) {
        return;
    }
    throw ZdbException(rc, message, "zdb", line, function);
}

Zdb::Zdb(std::string path) : path_(std::move(path))
{
}

Zdb::~Zdb()
{
    close();
}

void Zdb::configure_library()
{
    // Memory statistics take one process-wide lock around every allocation; ten workers would queue on
    // it. Only possible before SQLite is first used; later the call fails and nothing changes.
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

bool Zdb::exists() const
{
    std::error_code ec;
    auto size = std::filesystem::file_size(path_, ec);
    return !ec && size > 0;
}

std::uintmax_t Zdb::file_size() const
{
    std::uintmax_t total = 0;
    for (const std::string &file : {path_, path_ + "-wal"}) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(file, ec);
        if (!ec)
            total += size;
    }
    return total;
}

int Zdb::wal_committed(void *self, sqlite3 *handle, const char *name, int pages)
{
    // Called after a commit that wrote to the log, with the write lock released. A C callback: nothing
    // may leave it.
    bool copy_log = false;
    try {
        auto *db = static_cast<Zdb *>(self);
        db->commit_reported_ = true;
        // A statement that waited for the lock is done with it; only the next in line is woken.
        db->gate_->leave(db->waiter_);
        db->gate_->released();
        copy_log = db->gate_->committed(pages);
    } catch (...) {
    }
    // The hook replaces SQLite's automatic checkpoint: without a checkpointer of the file, do what it does.
    if (copy_log) {
        sqlite3_wal_checkpoint(handle, name);
    }
    return SQLITE_OK;
}

int Zdb::on_commit(void *self)
{
    // The statement or transaction holds the write lock: it no longer waits in line for it (also when it
    // wrote nothing, and so never reaches the log hook). A C callback: nothing may leave it.
    try {
        auto *db = static_cast<Zdb *>(self);
        db->gate_->leave(db->waiter_);
    } catch (...) {
    }
    return 0;
}

void Zdb::on_rollback(void *self)
{
    try {
        auto *db = static_cast<Zdb *>(self);
        db->gate_->leave(db->waiter_);
        db->gate_->released();
    } catch (...) {
    }
}

int Zdb::busy_handler(void *self, int tries)
{
    // A C callback: nothing may leave it.
    try {
        auto *db = static_cast<Zdb *>(self);
        const auto now = std::chrono::steady_clock::now();
        if (tries == 0) {
            db->busy_since_ = now;
            db->gate_->begin_wait(db->waiter_);
        }
        if (db->no_wait_ || now - db->busy_since_ >= db->busy_limit_ ||
            (db->interrupted_ && db->interrupted_())) {
            db->gate_->leave(db->waiter_);
            return 0;
        }
        // Woken in turn when the lock comes free; the first in line also looks again after a step of about
        // a millisecond (a little longer the longer it waits), for a lock of another process.
        const auto step = std::chrono::microseconds(std::min(1000 + 100 * tries, 10000));
        const auto give_up = [db] {
            return db->no_wait_ || std::chrono::steady_clock::now() - db->busy_since_ >= db->busy_limit_ ||
                   (db->interrupted_ && db->interrupted_());
        };
        if (db->gate_->wait_turn(db->waiter_, !db->background_ || db->checkpointing_, step, give_up) ==
            ZdbWriteGate::Turn::gave_up) {
            db->gate_->leave(db->waiter_);
            return 0;
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

void Zdb::open()
{
    ZdbLock lock(*this);
    close();
    configure_library();
    sqlite3 *handle = nullptr;
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | (one_thread_at_a_time_ ? SQLITE_OPEN_NOMUTEX : 0);
    int rc = sqlite3_open_v2(path_.c_str(), &handle, flags, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(handle);
        throw ZdbException(rc, "Error opening database", "zdb", __LINE__, "Zdb::open");
    }
    // Refused before any statement reads it: a connection that has read such a file drops the write-ahead
    // log beside it when it closes, and that log may be all that is left of the library.
    if (!may_hold_database(handle)) {
        sqlite3_close(handle);
        throw ZdbException(SQLITE_NOTADB, "Error opening database", "zdb", __LINE__, "Zdb::open");
    }
    // The busy handler comes before the upgrade, so that two connections opening an older file at once
    // wait for each other's patch instead of failing.
    gate_ = &ZdbWriteGate::for_path(path_);
    rc = sqlite3_busy_handler(handle, &Zdb::busy_handler, this);
    if (rc != SQLITE_OK) {
        sqlite3_close(handle);
        throw ZdbException(rc, "Error setting busy handler", "zdb", __LINE__, "Zdb::open");
    }
    handle_ = handle;
    file_identity(path_, file_dev_, file_ino_);
    try {
        // WAL: readers do not wait for a writer, and a commit appends to the log instead of syncing the
        // whole file; NORMAL syncs at checkpoints only (a crash may lose the last commits, never the
        // file). The mode stays with the file; synchronous is per connection.
        sqlite_exec(handle_, "PRAGMA journal_mode=WAL");
        sqlite_exec(handle_, "PRAGMA synchronous=NORMAL");
        if (journal_in_memory_) {
            sqlite_exec(handle_, "PRAGMA temp_store=MEMORY");
        }
        if (cache_kib_ > 0) {
            sqlite_exec(handle_, ("PRAGMA cache_size=-" + std::to_string(cache_kib_)).c_str());
        }
        sqlite3_wal_hook(handle_, &Zdb::wal_committed, this);
        sqlite3_commit_hook(handle_, &Zdb::on_commit, this);
        sqlite3_rollback_hook(handle_, &Zdb::on_rollback, this);
        upgrade();
    } catch (...) {
        close();
        throw;
    }
}

bool Zdb::is_same_file() const
{
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
    return file_identity(path_, dev, ino) && dev == file_dev_ && ino == file_ino_;
}

void Zdb::close()
{
    ZdbLock lock(*this);
    if (handle_ != nullptr) {
        // Kept statements would keep the connection from closing.
        stmts_.clear();
        if (!is_same_file()) {
            // The file was removed or made anew since this connection opened it: closing must not
            // remove the log and index files that now belong to the new file (SQLite deletes them by
            // name when the last connection of a file closes).
            int persist = 1;
            sqlite3_file_control(handle_, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
        }
        sqlite3_close(handle_);
        handle_ = nullptr;
        gate_->leave(waiter_);
    }
    depth_ = 0;
    counts_sequence_ = 0;
    doomed_ = false;
    part_depth_ = 0;
    part_counts_due_ = false;
}

void Zdb::recreate()
{
    ZdbLock lock(*this);
    close();
    // A journal left beside a deleted file would be played back into the new one.
    std::error_code ec;
    for (const char *suffix : {"", "-journal", "-wal", "-shm"}) {
        std::filesystem::remove(path_ + suffix, ec);
    }
    open();
    // All or nothing: a half-made schema would pass for a database at the next start.
    ZdbTransaction transaction(*this);
    ZdbCreator(*this).create_all();
    // The patches that came after the created schema (indexes and columns of this release).
    apply_patches();
    set_prop_int(Prop::version, 1);
    transaction.commit();
}

void Zdb::upgrade()
{
    ZdbLock lock(*this);
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
    const bool identified = file_identity(path_, dev, ino);
    if (identified) {
        SchemaKey key{path_, dev, ino, schema_cookie(handle_)};
        std::lock_guard guard(checked_schemas_mutex());
        if (checked_schemas().count(key) != 0) {
            return;
        }
    }
    apply_patches();
    if (identified) {
        SchemaKey key{path_, dev, ino, schema_cookie(handle_)};
        std::lock_guard guard(checked_schemas_mutex());
        checked_schemas().insert(std::move(key));
    }
}

void Zdb::apply_patches()
{
    ZdbLock lock(*this);
    for (const SchemaPatch &patch : schema_patches) {
        if (!patch_due(handle_, patch)) {
            continue;
        }
        ZdbTransaction transaction(*this);
        // Checked again under the write lock: another connection may have applied it meanwhile.
        if (patch.data_apply != nullptr) {
            (this->*patch.data_apply)();
        } else if (patch_due(handle_, patch)) {
            int rc = sqlite_exec(handle_, patch.sql);
            if (rc != SQLITE_OK) {
                throw ZdbException(rc, "Error upgrading database", "zdb", __LINE__, "Zdb::upgrade");
            }
        }
        transaction.commit();
    }
}

Zdb::CheckpointResult Zdb::checkpoint(CheckpointMode mode)
{
    ZdbLock lock(*this);
    const int sqlite_mode = mode == CheckpointMode::passive   ? SQLITE_CHECKPOINT_PASSIVE
                            : mode == CheckpointMode::restart ? SQLITE_CHECKPOINT_RESTART
                                                              : SQLITE_CHECKPOINT_TRUNCATE;
    CheckpointResult result;
    // Waiting for the write lock and for readers, a checkpoint goes first in line: writers would only wait
    // for it longer.
    checkpointing_ = true;
    const int rc =
        sqlite3_wal_checkpoint_v2(handle_, nullptr, sqlite_mode, &result.log_frames, &result.copied_frames);
    checkpointing_ = false;
    if (mode != CheckpointMode::passive) {
        // It waited in line for the write lock and held it: the next writer in line goes now.
        gate_->leave(waiter_);
        gate_->released();
    }
    result.busy = (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
    if (rc != SQLITE_OK && !result.busy) {
        throw ZdbException(rc, "Error copying the database log", "zdb", __LINE__, "Zdb::checkpoint");
    }
    return result;
}

void Zdb::create_unique_item_index()
{
    ZdbLock lock(*this);
    sqlite_exec(handle_, "CREATE INDEX IF NOT EXISTS unique_item_index ON items (cid,title)");
}

std::int64_t Zdb::last_insert_rowid() const
{
    return sqlite3_last_insert_rowid(handle_);
}

int Zdb::changes() const
{
    return sqlite3_changes(handle_);
}

bool Zdb::try_store(SQLiteStmt &stmt, const char *message, const char *function)
{
    // Inside a transaction of this connection the write lock is held already (BEGIN IMMEDIATE).
    const bool own_lock = depth_ > 0;
    no_wait_ = !own_lock;
    const int rc = stmt.step();
    no_wait_ = false;
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
        return true;
    }
    if (!own_lock && ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)) {
        return false;
    }
    throw ZdbException(rc, message, "zdb", __LINE__, function);
}

void Zdb::transaction_begin()
{
    ZdbLock lock(*this);
    if (doomed_) {
        throw ZdbException(SQLITE_ABORT, "Error starting database transaction", "zdb", __LINE__,
                           "Zdb::transaction_begin");
    }
    if (depth_ == 0) {
        // A pool job lets a waiting click of the window go first.
        if (background_ && gate_ != nullptr) {
            gate_->yield_to_foreground(foreground_yield_limit);
        }
        int rc = handle_ != nullptr ? sqlite_begin(handle_) : SQLITE_MISUSE;
        // Holding the lock now (or having given up): no longer in line for it.
        if (gate_ != nullptr) {
            gate_->leave(waiter_);
        }
        if (rc != SQLITE_OK) {
            throw ZdbException(rc, "Error starting database transaction", "zdb", __LINE__,
                               "Zdb::transaction_begin");
        }
    }
    ++depth_;
}

void Zdb::transaction_commit()
{
    ZdbLock lock(*this);
    if (depth_ == 0) {
        return;
    }
    if (doomed_) {
        // An inner level rolled the transaction back: this level's work is lost too. The level stays
        // open until its guard rolls it back.
        throw ZdbException(SQLITE_ABORT, "Error committing database transaction", "zdb", __LINE__,
                           "Zdb::transaction_commit");
    }
    if (depth_ > 1) {
        --depth_;
        return;
    }
    commit_reported_ = false;
    int rc = sqlite_commit(handle_);
    // The write lock came free: a commit that wrote nothing to the log has not said so yet.
    if (!commit_reported_) {
        gate_->released();
    }
    const std::uint64_t sequence = counts_sequence_;
    counts_sequence_ = 0;
    if (rc == SQLITE_OK && sequence != 0) {
        gate_->counts_committed(sequence);
    }
    if (rc != SQLITE_OK) {
        // The extended code before the rollback replaces it.
        rc = sqlite_extended_code(handle_, rc);
        // Never keep the write lock after a failed commit: end the transaction now; the guard's rollback
        // then only closes the level.
        if (sqlite3_get_autocommit(handle_) == 0) {
            sqlite_rollback(handle_);
        }
        doomed_ = true;
        throw ZdbException(rc, "Error committing database transaction", "zdb", __LINE__,
                           "Zdb::transaction_commit");
    }
    depth_ = 0;
}

void Zdb::transaction_rollback()
{
    ZdbLock lock(*this);
    if (depth_ == 0) {
        return;
    }
    --depth_;
    if (doomed_) {
        doomed_ = depth_ > part_depth_;
        return;
    }
    // Inside a part only the part is undone, unless SQLite has already ended the whole transaction.
    if (part_depth_ > 0 && depth_ >= part_depth_ && sqlite3_get_autocommit(handle_) == 0) {
        const int rc = sqlite_exec(handle_, "ROLLBACK TO zdb_part");
        doomed_ = depth_ > part_depth_;
        if (rc != SQLITE_OK) {
            throw ZdbException(rc, "Error rolling back database transaction", "zdb", __LINE__,
                               "Zdb::transaction_rollback");
        }
        return;
    }
    part_depth_ = 0;
    int rc = SQLITE_OK;
    // SQLite may already have ended the transaction itself after certain errors.
    // The rollback hook tells the next in line.
    if (sqlite3_get_autocommit(handle_) == 0) {
        rc = sqlite_rollback(handle_);
    }
    if (depth_ == 0) {
        counts_sequence_ = 0;
    }
    doomed_ = depth_ > 0;
    if (rc != SQLITE_OK) {
        throw ZdbException(rc, "Error rolling back database transaction", "zdb", __LINE__,
                           "Zdb::transaction_rollback");
    }
}

void Zdb::part_begin()
{
    ZdbLock lock(*this);
    if (depth_ == 0 || part_depth_ != 0 || doomed_) {
        throw ZdbException(SQLITE_MISUSE, "Error starting database transaction", "zdb", __LINE__,
                           "Zdb::part_begin");
    }
    // Kept like any statement: a refresh opens a part per channel.
    SQLiteStmt savepoint(stmts_, handle_, "SAVEPOINT zdb_part");
    int rc = savepoint.step();
    rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
    if (rc != SQLITE_OK) {
        throw ZdbException(rc, "Error starting database transaction", "zdb", __LINE__, "Zdb::part_begin");
    }
    part_depth_ = depth_;
    part_counts_due_ = true;
}

void Zdb::part_commit()
{
    ZdbLock lock(*this);
    if (part_depth_ == 0 || depth_ != part_depth_ || doomed_) {
        throw ZdbException(SQLITE_ABORT, "Error committing database transaction", "zdb", __LINE__,
                           "Zdb::part_commit");
    }
    SQLiteStmt release(stmts_, handle_, "RELEASE zdb_part");
    int rc = release.step();
    rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
    if (rc != SQLITE_OK) {
        throw ZdbException(sqlite_extended_code(handle_, rc), "Error committing database transaction", "zdb",
                           __LINE__, "Zdb::part_commit");
    }
    part_depth_ = 0;
}

void Zdb::part_rollback()
{
    ZdbLock lock(*this);
    if (part_depth_ == 0) {
        return;
    }
    part_depth_ = 0;
    if (sqlite3_get_autocommit(handle_) != 0) {
        // SQLite ended the whole transaction: its outer levels can only roll back now.
        doomed_ = depth_ > 0;
        return;
    }
    int rc = sqlite_exec(handle_, "ROLLBACK TO zdb_part");
    if (rc == SQLITE_OK) {
        rc = sqlite_exec(handle_, "RELEASE zdb_part");
    }
    doomed_ = false;
    if (rc != SQLITE_OK) {
        doomed_ = depth_ > 0;
        throw ZdbException(rc, "Error rolling back database transaction", "zdb", __LINE__,
                           "Zdb::part_rollback");
    }
}

std::string Zdb::get_prop(Prop key)
{
    ZdbLock lock(*this);
    SQLiteStmt stmt(stmts_, handle_, "SELECT value FROM props WHERE name = ?");
    stmt.bind(1, prop_name(key));
    return stmt.next_row() ? stmt.column_string(0) : std::string();
}

void Zdb::set_prop(Prop key, const std::string &value)
{
    ZdbLock lock(*this);
    SQLiteStmt stmt(stmts_, handle_, "INSERT OR REPLACE INTO props (name, value) VALUES (?, ?)");
    stmt.bind(1, prop_name(key));
    stmt.bind(2, value);
    ZDB_EXPECT_DONE(stmt, "Zdb::set_prop()", "Zdb::set_prop");
}

std::int64_t Zdb::get_prop_int64(Prop key)
{
    std::string text = get_prop(key);
    return text.empty() ? -1 : parse_decimal(text);
}

void Zdb::set_prop_int64(Prop key, std::int64_t value)
{
    set_prop(key, std::to_string(value));
}

int Zdb::get_prop_int_or_unset(Prop key)
{
    std::int64_t value = get_prop_int64(key);
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min()) {
        return -1;
    }
    return static_cast<int>(value);
}

void Zdb::set_prop_int(Prop key, int value)
{
    set_prop(key, std::to_string(value));
}
