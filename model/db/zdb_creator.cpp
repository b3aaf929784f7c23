/*
 * Builds the schema of a new database file on the connection held by `db_`: `create_all` runs
 * `create_tables` and then `create_triggers`, and each table method hands one or more CREATE
 * statements to `run`, which throws `ZdbException` at the first one that fails. The items table
 * also gets its channel index here and its unique index from the `Zdb` itself. No transaction is
 * opened here, so statements that succeeded before a failure stay in the file unless the caller
 * runs this inside a transaction it rolls back.
 */
#include "model/db/zdb_creator.h"

#include "model/db/sqlite_stmt.h"
#include "model/db/zdb.h"

#include <sqlite3.h>

void ZdbCreator::create_all()
{
    // The triggers are defined on folders, channels and tags, so those tables must exist before
    // `create_triggers` runs.
    create_tables();
    create_triggers();
}

void ZdbCreator::create_tables()
{
    create_props_table();
    create_folders_table();
    create_channels_table();
    create_tags_table();
    create_folder_channels_table();
    create_ftags_table();
    create_ctags_table();
    create_items_table();
    create_history_table();
}

void ZdbCreator::run(const char *sql, const char *message, const char *function, int line)
{
    // Any result other than `SQLITE_OK` counts as failure.
    int rc = sqlite_exec(db_.get_handle(), sql);
    if (rc != SQLITE_OK) {
        // The exception keeps SQLite's code, so a caller can tell a busy file from other errors,
        // and it keeps the caller's line so the failing statement can be found.
        throw ZdbException(rc, message, "zdbcreat", line, function);
    }
}

void ZdbCreator::create_props_table()
{
    // The name is the primary key, so each property has one row; the counts code relies on this
    // when it replaces 'num_items' with INSERT OR REPLACE.
    run("CREATE TABLE props ("
        "name TEXT NOT NULL PRIMARY KEY, "
        "value TEXT);",
        "Error creating properties table", "ZdbCreator::create_props_table", __LINE__);
}

void ZdbCreator::create_folders_table()
{
    // `num_items` has no default, so a new folder starts with NULL, which the counts code reads as
    // not yet counted and counts on first read.
    run("CREATE TABLE folders (fid INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, type INTEGER NOT "
        "NULL DEFAULT 0, exp LOGICAL NOT NULL DEFAULT FALSE, icon_index INTEGER, parent_fid INTEGER NOT NULL "
        "DEFAULT -1, parent_order INTEGER, level INTEGER NOT NULL DEFAULT 0, lineage TEXT NOT NULL DEFAULT "
        "'/', sel_cid INTEGER DEFAULT -1, sortcol TEXT, sortord INTEGER NOT NULL DEFAULT 0, data TEXT, "
        "num_items INTEGER)",
        "Error creating folders table", "ZdbCreator::create_folders_table", __LINE__);
}

void ZdbCreator::create_channels_table()
{
    // As with folders, `num_items` starts as NULL, meaning not yet counted.
    run("CREATE TABLE channels (cid INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, name_prot INTEGER "
        "NOT NULL DEFAULT 0, descr TEXT, url TEXT NOT NULL, site_url TEXT, logo_url TEXT, logo BLOB, data "
        "TEXT, "
        "type INTEGER NOT NULL DEFAULT 0, rating INTEGER NOT NULL DEFAULT -1, published TIMESTAMP, updated "
        "TIMESTAMP, accessed TIMESTAMP, access_count INTEGER NOT NULL DEFAULT 0, interval INTERVAL, keep "
        "INTERVAL, icon_url TEXT, icon_index INTEGER, icon BLOB, etag TEXT, last_mod TEXT,status INTEGER NOT "
        "NULL DEFAULT 0,raw TEXT,sortcol TEXT,sortord INTEGER NOT NULL DEFAULT 0, login TEXT, password TEXT, "
        "charset TEXT, num_items INTEGER, ignore_interval INTEGER NOT NULL DEFAULT 0, icon_mime_type TEXT)",
        "Error creating channels table", "ZdbCreator::create_channels_table", __LINE__);
}

void ZdbCreator::create_tags_table()
{
    run("CREATE TABLE tags (tid INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL)",
        "Error creating tags table", "ZdbCreator::create_tags_table", __LINE__);
}

void ZdbCreator::create_folder_channels_table()
{
    // The key (fid, cid) links a channel to a folder at most once. ON DELETE CASCADE acts only
    // when SQLite's foreign keys are switched on, and the triggers below delete the links
    // themselves whether or not they are.
    run("CREATE TABLE folder_channels (fid INTEGER NOT NULL REFERENCES folders(fid) ON DELETE CASCADE, cid "
        "INTEGER NOT NULL REFERENCES channels(cid) ON DELETE CASCADE, channel_order INTEGER NOT NULL, "
        "CONSTRAINT pk_folder_channels PRIMARY KEY (fid, cid))",
        "Error creating folder channels table", "ZdbCreator::create_folder_channels_table", __LINE__);
}

void ZdbCreator::create_ftags_table()
{
    run("CREATE TABLE ftags (fid INTEGER NOT NULL REFERENCES folders(fid) ON DELETE CASCADE, tid INTEGER NOT "
        "NULL REFERENCES tags(tid) ON DELETE CASCADE, CONSTRAINT pk_ftags PRIMARY KEY (fid, tid))",
        "Error creating folder tags table", "ZdbCreator::create_ftags_table", __LINE__);
}

void ZdbCreator::create_ctags_table()
{
    run("CREATE TABLE ctags (cid INTEGER NOT NULL REFERENCES channels(cid) ON DELETE CASCADE, tid INTEGER "
        "NOT "
        "NULL REFERENCES tags(tid) ON DELETE CASCADE, CONSTRAINT pk_ctags PRIMARY KEY (cid, tid))",
        "Error creating channel tags table", "ZdbCreator::create_ctags_table", __LINE__);
}

void ZdbCreator::create_items_table()
{
    // `deleted` defaults to 0, so a new item is included at once by every count of undeleted
    // items.
    run("CREATE TABLE items (iid INTEGER PRIMARY KEY AUTOINCREMENT, cid INTEGER NOT NULL, title TEXT, "
        "subtitle "
        "TEXT, uid TEXT, author_name TEXT, author_email TEXT, url TEXT NOT NULL, comments_url TEXT, "
        "comments_feed TEXT, time TIMESTAMP, visited LOGICAL NOT NULL DEFAULT 0, deleted LOGICAL NOT NULL "
        "DEFAULT 0, locked LOGICAL NOT NULL DEFAULT 0, rating INTEGER NOT NULL DEFAULT -1, score INTEGER, "
        "encl_url TEXT, encl_loc TEXT, new LOGICAL NOT NULL DEFAULT 1)",
        "Error creating items table", "ZdbCreator::create_items_table", __LINE__);
    // Counting a channel's items and deleting them with their channel both look items up by cid.
    run("CREATE INDEX items_cid_ix ON items(cid)", "Error creating channel ID index on items",
        "ZdbCreator::create_items_table", __LINE__);
    db_.create_unique_item_index();
}

void ZdbCreator::create_history_table()
{
    // One row per hash: a second insert of the same hash fails.
    run("CREATE TABLE history (hash TEXT PRIMARY KEY UNIQUE)", "Error creating history table",
        "ZdbCreator::create_history_table", __LINE__);
}

void ZdbCreator::create_triggers()
{
    run("CREATE TRIGGER fk_fc_delfolder BEFORE DELETE ON folders FOR EACH ROW BEGIN   DELETE FROM "
        "folder_channels WHERE fid = OLD.fid;  DELETE FROM ftags WHERE fid = OLD.fid;END;",
        "Error creating Delete Folder trigger", "ZdbCreator::create_triggers", __LINE__);
    // The items table has no foreign key, so this trigger is the only step here that removes a
    // deleted channel's items.
    run("CREATE TRIGGER fk_fc_delchannel BEFORE DELETE ON channels FOR EACH ROW BEGIN   DELETE FROM "
        "folder_channels WHERE cid = OLD.cid;  DELETE FROM items WHERE cid = OLD.cid;  DELETE FROM ctags "
        "WHERE "
        "cid = OLD.cid;END;",
        "Error creating Delete Channel trigger", "ZdbCreator::create_triggers", __LINE__);
    run("CREATE TRIGGER fk_fc_deltag BEFORE DELETE ON tags FOR EACH ROW BEGIN   DELETE FROM ftags WHERE tid "
        "= "
        "OLD.tid;  DELETE FROM ctags WHERE tid = OLD.tid;END;",
        "Error creating Delete Tag trigger", "ZdbCreator::create_triggers", __LINE__);
}
