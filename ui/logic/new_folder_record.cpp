/*
 * Builds a new folder's record from its parent's id, level plus one and lineage plus "<id>/".
 * Without a parent it uses -1, 0 and "/".
 */
#include "ui/logic/new_folder_record.h"

ZdbFolder newFolderRecord(const std::string &name, const ZdbFolder *parent)
{
    if (parent == nullptr || parent->get_fid() == -1)
        return ZdbFolder(name, 0, -1, 0, "/");
    return ZdbFolder(name, 0, parent->get_fid(), parent->get_level() + 1,
                     parent->get_lineage() + std::to_string(parent->get_fid()) + "/");
}
