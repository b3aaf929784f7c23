#pragma once
// The record of a folder made with New Folder: at the top of the library, or below the selected folder
// when the user chose "Add to" it, its lineage continuing the parent's.

#include "model/db/zdb_folder.h"

#include <string>

// parent: the selected folder's record when the new folder goes below it, else null.
ZdbFolder newFolderRecord(const std::string &name, const ZdbFolder *parent);
