#include "ui/logic/library_tree_model.h"

#include "foundation/log_file.h"
#include "model/db/zdb.h"
#include "ui/logic/display_text.h"
#include "ui/res/string_table.h"

#include <set>

std::string libraryItemText(const std::string &name, int count)
{
    return count != 0 ? name + " (" + std::to_string(count) + ")" : name;
}

LibraryTreeNode libraryRootNode(Zdb &db)
{
    LibraryTreeNode node;
    node.name = loadString(kStrLibrary);
    node.count = db.item_count();
    node.text = libraryItemText(node.name, node.count);
    node.bold = node.count != 0;
    return node;
}

namespace {

LibraryTreeNode nodeOf(Zdb &db, const ZdbFolder &folder)
{
    LibraryTreeNode node;
    node.id = folder.get_fid();
    node.name = displayText(folder.get_name());
    folder_ids_t tree;
    db.get_folder_tree(folder.get_fid(), tree);
    node.count = db.item_count(tree);
    node.text = libraryItemText(node.name, node.count);
    node.bold = node.count != 0;
    node.expanded = folder.get_exp();
    return node;
}

} // namespace

std::optional<LibraryTreeNode> folderNode(Zdb &db, folder_id_t fid)
{
    ZdbFolder folder;
    if (fid == -1 || !db.get_folder(fid, folder))
        return std::nullopt;
    return nodeOf(db, folder);
}

std::vector<LibraryTreeNode> buildLibraryTree(Zdb &db)
{
    std::vector<LibraryTreeNode> nodes{libraryRootNode(db)};
    // Every level that holds a folder, so that a gap in the levels loses nothing.
    folder_ids_t ids;
    db.get_folder_ids(ids);
    std::set<int> levels;
    for (folder_id_t fid : ids) {
        ZdbFolder folder;
        if (db.get_folder(fid, folder))
            levels.insert(folder.get_level());
    }
    std::set<folder_id_t> placed;
    int expectedLevel = 0;
    for (int level : levels) {
        ZdbFolders folders;
        db.get_folders_at_level(level, folders);
        for (const ZdbFolder &folder : folders) {
            LibraryTreeNode node = nodeOf(db, folder);
            const folder_id_t parent = folder.get_parent_fid();
            if (level > 0 && placed.contains(parent)) {
                node.parent = parent;
            } else if (level > 0 || parent != -1) {
                if (LogFile *log = LogFile::instance())
                    log->log("Folder %lld (level %d) has no parent %lld in the tree; shown at the top level",
                             static_cast<long long>(folder.get_fid()), level, static_cast<long long>(parent));
            }
            placed.insert(node.id);
            nodes.push_back(std::move(node));
        }
        if (level != expectedLevel && LogFile::instance() != nullptr)
            LogFile::instance()->log("Folder levels jump from %d to %d", expectedLevel - 1, level);
        expectedLevel = level + 1;
    }
    return nodes;
}
