#pragma once
// What the library tree shows, read from the database without a window: the top item "Library" with the
// number of undeleted items in the library, then every folder under its parent, level by level, each with
// the number of undeleted items in it and all folders below it; an item with items is bold. A folder
// whose parent is missing, or that comes after a gap in the levels, is shown at the top level (and
// logged) instead of being lost.
#include "model/db/zdb_ids.h"

#include <optional>
#include <string>
#include <vector>

class Zdb;

struct LibraryTreeNode {
    folder_id_t id = -1;               // -1 for "Library"
    std::optional<folder_id_t> parent; // nothing: top level
    std::string name;                  // the folder's name as it may be edited
    std::string text;                  // the name with its count
    int count = 0;
    bool bold = false;
    bool expanded = false;
};

// "name (count)", or the name alone when count is 0.
std::string libraryItemText(const std::string &name, int count);

// The "Library" node: the library's total.
LibraryTreeNode libraryRootNode(Zdb &db);
// One folder's node; nothing when the folder cannot be read.
std::optional<LibraryTreeNode> folderNode(Zdb &db, folder_id_t fid);

// Every node in the order the tree inserts them: "Library" first, then each level's folders in the
// order the database gives them, a parent always before its children.
std::vector<LibraryTreeNode> buildLibraryTree(Zdb &db);
