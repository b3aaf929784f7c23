#pragma once
// The schema of "zandrel.db": creates every table, index and trigger of a new file on a connection.

class Zdb;

class ZdbCreator {
public:
    explicit ZdbCreator(Zdb &db) : db_(db) {}

    // Tables (in their fixed order, the items indexes with them), then triggers. Throws ZdbException at
    // the first statement that fails.
    void create_all();
    void create_tables();
    void create_triggers();

private:
    void create_props_table();
    void create_folders_table();
    void create_channels_table();
    void create_tags_table();
    void create_folder_channels_table();
    void create_ftags_table();
    void create_ctags_table();
    void create_items_table();
    void create_history_table();
    void run(const char *sql, const char *message, const char *function, int line);

    Zdb &db_;
};
