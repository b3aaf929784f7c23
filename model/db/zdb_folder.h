#pragma once
// One row of the `folders` table: a folder of the library tree.

#include "model/db/sqlite_stmt.h"
#include "model/db/zdb_ids.h"

#include <string>
#include <vector>

class ZdbFolder {
public:
    ZdbFolder() = default;
    ZdbFolder(std::string name, int type, folder_id_t parent_fid, int level, std::string lineage);

    void swap(ZdbFolder &other) noexcept;

    // The column list that `read` expects, in its order.
    static const char *columns();
    void read(const SQLiteStmt &stmt);

    folder_id_t get_fid() const { return fid_; }
    void set_fid(folder_id_t fid) { fid_ = fid; }
    const std::string &get_name() const { return name_; }
    void set_name(const std::string &name) { name_ = name; }
    int get_type() const { return type_; }
    bool get_exp() const { return exp_; }
    void set_exp(bool exp) { exp_ = exp; }
    folder_id_t get_parent_fid() const { return parent_fid_; }
    int get_level() const { return level_; }
    // Path of ancestor ids: "/" at the top, the parent's lineage + the parent's fid + "/" below it.
    const std::string &get_lineage() const { return lineage_; }
    channel_id_t get_sel_cid() const { return sel_cid_; }
    const std::string &get_sortcol() const { return sortcol_; }
    int get_sortord() const { return sortord_; }
    const std::string &get_data() const { return data_; }

    bool operator==(const ZdbFolder &) const = default;

private:
    folder_id_t fid_ = -1;
    std::string name_;
    int type_ = 0;
    bool exp_ = false;
    folder_id_t parent_fid_ = -1;
    int level_ = 0;
    std::string lineage_ = "/";
    channel_id_t sel_cid_ = -1;
    std::string sortcol_;
    int sortord_ = 0;
    std::string data_;
};

inline void swap(ZdbFolder &a, ZdbFolder &b) noexcept
{
    a.swap(b);
}

using ZdbFolders = std::vector<ZdbFolder>;
