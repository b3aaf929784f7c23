#pragma once
// What the library tree shows, read from the database without a window: the top item "Library" with the
// number of undeleted items in the library, then every folder under its parent, level by level, each with
// the number of undeleted items of the channels in it and in all folders below it, each channel counted
// once however many of those folders hold it (an imported outline links a channel into every folder
// that encloses it); an item with items is bold. A folder
// whose parent is missing, or that comes after a gap in the levels, is shown at the top level (and
// logged) instead of being lost.
#include "model/db/zdb.h"
#include "model/db/zdb_ids.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct LibraryTreeNode {
    folder_id_t id = -1;               // -1 for "Library"
    std::optional<folder_id_t> parent; // nothing: top level
    std::string name;                  // the folder's name as it may be edited
    std::string text;                  // the name with its count
    int count = 0;
    bool bold = false;
    bool expanded = false;
    // It has folders below it (shown with an expander).
    bool hasChildren = false;
};

// "name (count)", or the name alone when count is 0.
std::string libraryItemText(const std::string &name, int count);

// The "Library" node: the library's total.
LibraryTreeNode libraryRootNode(Zdb &db);
// One folder's node; nothing when the folder cannot be read.
std::optional<LibraryTreeNode> folderNode(Zdb &db, folder_id_t fid);

// The counts the library tree shows, kept by the window: every folder's name and place, the links of the
// channels to the folders, every channel's count of undeleted items, and the library's total. They are
// read from the database at once (when the tree is filled, and after a change the window made itself) in
// three flat reads, each folder's count summed in one pass over the links, then moved by the counts a
// finished refresh carries, so that a result costs no query however large the library. A carried count is
// taken only when it is newer than the one held (results of concurrent refreshes may arrive in any order).
class LibraryCounts {
public:
    // Reads every folder, level by level in the database's order, the links and the counts (counting
    // caches that were never counted).
    void load(Zdb &db);
    // Takes the counts a refresh of channel cid carried. The folders whose shown counts may have changed
    // (those holding the channel and every folder above them), or nothing when the carried counts do not
    // suffice (a cache that was not counted, a channel or folder not known, links that changed): the
    // caller then reads the database again.
    std::optional<folder_ids_t> apply(channel_id_t cid, const Zdb::ChannelCounts &counts);

    // "Library" with the total; a folder with the items of the distinct channels in it and below it.
    LibraryTreeNode rootNode() const;
    std::optional<LibraryTreeNode> node(folder_id_t fid) const;
    // Every folder in the order it was read: level by level, each level in the database's order.
    const std::vector<folder_id_t> &order() const { return order_; }
    folder_id_t parentOf(folder_id_t fid) const;
    int levelOf(folder_id_t fid) const;
    // The folders the tree shows below a folder (-1: at the top level, beside "Library"), in the order it
    // inserts them: a folder whose parent is missing, or whose parent comes after it in the order (a gap in
    // the levels), is shown at the top level.
    const std::vector<folder_id_t> &childrenOf(folder_id_t fid) const;
    // The folder the tree shows a folder under (-1: the top level); -1 for a folder not known.
    folder_id_t shownParentOf(folder_id_t fid) const;
    bool contains(folder_id_t fid) const { return folders_.contains(fid); }

private:
    struct Folder {
        std::string name;
        folder_ids_t ancestors;
        folder_id_t parent = -1;
        folder_id_t shownParent = -1;
        int level = 0;
        bool expanded = false;
        // The items of the distinct channels of the folder and of every folder below it: summed at the load,
        // then moved by each result's change.
        std::int64_t treeSum = 0;
    };
    struct ChannelCount {
        int count = 0;
        std::uint64_t seen = 0;
    };
    using Link = std::pair<channel_id_t, folder_id_t>;
    // The folders whose trees hold a channel linked to `holders`: the holders and every folder above them
    // that is known, each once.
    std::vector<folder_id_t> treesHolding(const std::vector<folder_id_t> &holders) const;
    // Keeps the links whose channel and folder are known, and sums each folder's treeSum from them.
    void keepKnownLinksAndSumTrees();
    ChannelCount *channel(channel_id_t cid);

    std::map<folder_id_t, Folder> folders_;
    // Ordered by channel id.
    std::vector<std::pair<channel_id_t, ChannelCount>> channels_;
    std::vector<Link> links_;
    std::map<folder_id_t, std::vector<folder_id_t>> children_;
    std::vector<folder_id_t> order_;
    std::int64_t total_ = 0;
    std::uint64_t totalSeen_ = 0;
};

// Every node in the order the tree inserts them: "Library" first, then each level's folders in the
// order the database gives them, a parent always before its children. The counts are those of `counts`,
// which is loaded first.
std::vector<LibraryTreeNode> buildLibraryTree(Zdb &db, LibraryCounts &counts);
std::vector<LibraryTreeNode> buildLibraryTree(Zdb &db);

// What the tree inserts at once, so that filling it costs what is shown, not what the library holds: the
// folders below `parent` (-1: the top level), and below each of them that is stored expanded its own, and
// so on down. A folder whose folders are not among them is shown with an expander and gets them when it is
// expanded (libraryTreeFill of that folder then). Parents come before their children.
struct LibraryTreeFill {
    std::vector<LibraryTreeNode> nodes;
    // The folders whose children are among the nodes (`parent` itself included).
    folder_ids_t filled;
};
LibraryTreeFill libraryTreeFill(const LibraryCounts &counts, folder_id_t parent);
// The folders from the top level down to `fid` whose children must be in for `fid` to have an item, top
// first: `fid`'s shown parent and every folder above it. Empty for a top-level folder or one not known.
std::vector<folder_id_t> libraryTreePathTo(const LibraryCounts &counts, folder_id_t fid);
