#include "model/db/zdb_folder.h"

#include <utility>

ZdbFolder::ZdbFolder(std::string name, int type, folder_id_t parent_fid, int level, std::string lineage)
    : name_(std::move(name)), type_(type), parent_fid_(parent_fid), level_(level),
      lineage_(std::move(lineage)), sortord_(2)
{
}

void ZdbFolder::swap(ZdbFolder &other) noexcept
{
    std::swap(*this, other);
}

const char *ZdbFolder::columns()
{
    return "fid, name, type, exp, parent_fid, level, lineage, sel_cid, sortcol, sortord, data";
}

void ZdbFolder::read(const SQLiteStmt &stmt)
{
    int c = 0;
    fid_ = stmt.column_int64(c++);
    name_ = stmt.column_string(c++);
    type_ = stmt.column_int(c++);
    exp_ = stmt.column_bool(c++);
    parent_fid_ = stmt.column_int64(c++);
    level_ = stmt.column_int(c++);
    lineage_ = stmt.column_string(c++);
    sel_cid_ = stmt.column_int64(c++);
    sortcol_ = stmt.column_string(c++);
    sortord_ = stmt.column_int(c++);
    data_ = stmt.column_string(c++);
}
