/*
 * Builds folder records for insertion and fills them from query rows; read consumes a row's
 * columns in exactly the order columns() lists them, so the two must change together.
 */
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
    SQLiteRowReader(stmt) >> fid_ >> name_ >> type_ >> exp_ >> parent_fid_ >> level_ >> lineage_ >>
        sel_cid_ >> sortcol_ >> sortord_ >> data_;
}
