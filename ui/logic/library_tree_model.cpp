#include "ui/logic/library_tree_model.h"

#include "foundation/log_file.h"
#include "model/db/zdb.h"
#include "ui/logic/display_text.h"
#include "ui/res/string_table.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <limits>
#include <set>
#include <utility>
#include <vector>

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
    // Each channel once, however many folders of the tree hold it.
    channel_ids_t channels;
    for (folder_id_t fid : tree)
        db.get_channels(fid, channels);
    std::int64_t count = 0;
    for (channel_id_t cid : channels)
        count += db.items_in_channel(cid);
    node.count = count > INT_MAX ? INT_MAX : static_cast<int>(count);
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

void LibraryCounts::load(Zdb &db)
{
    // Results of refreshes committed before this point are in what is read below.
    const std::uint64_t seen = db.committed_counts_sequence();
    folders_.clear();
    channels_.clear();
    links_.clear();
    children_.clear();
    order_.clear();
    std::vector<std::pair<channel_id_t, int>> channelCounts;
    db.get_channel_counts(channelCounts);
    channels_.reserve(channelCounts.size());
    for (const auto &[cid, count] : channelCounts)
        channels_.emplace_back(cid, ChannelCount{count, seen});
    ZdbFolders folders;
    db.get_all_folders(folders);
    for (const ZdbFolder &folder : folders) {
        const folder_id_t fid = folder.get_fid();
        Folder &kept = folders_[fid];
        kept.name = displayText(folder.get_name());
        Zdb::get_lineage_ids(folder, kept.ancestors);
        kept.parent = folder.get_parent_fid();
        kept.level = folder.get_level();
        kept.expanded = folder.get_exp();
        // Under its parent when the parent came before it (a lower level); else at the top level.
        const bool underParent = kept.level > 0 && folders_.contains(kept.parent) && kept.parent != fid;
        kept.shownParent = underParent ? kept.parent : -1;
        children_[kept.shownParent].push_back(fid);
        order_.push_back(fid);
    }
    // The links of channels that exist to folders that exist, grouped by channel (about one a channel).
    links_.reserve(channels_.size());
    db.get_folder_links(links_);
    keepKnownLinksAndSumTrees();
    total_ = db.item_count();
    totalSeen_ = seen;
}

void LibraryCounts::keepKnownLinksAndSumTrees()
{
    // One walk through the links, grouped by channel, and the channels' counts, both in the order of the
    // channels' ids. Channels linked to the same folders count in the same trees: their counts are summed
    // by those folders first, and each such sum then goes to the trees holding any of them (a channel
    // counts once in each). A library has far fewer such sets than channels, and channels of one set
    // mostly stand together.
    std::vector<Link> kept;
    kept.reserve(links_.size());
    std::map<std::vector<folder_id_t>, std::int64_t> sumsByHolders;
    auto last = sumsByHolders.end();
    std::vector<folder_id_t> holders;
    auto known = channels_.begin();
    for (auto at = links_.begin(); at != links_.end();) {
        const channel_id_t cid = at->first;
        holders.clear();
        for (; at != links_.end() && at->first == cid; ++at)
            if (folders_.contains(at->second))
                holders.push_back(at->second);
        known = std::lower_bound(known, channels_.end(), cid,
                                 [](const auto &entry, channel_id_t key) { return entry.first < key; });
        if (known == channels_.end() || known->first != cid || holders.empty())
            continue;
        for (folder_id_t fid : holders)
            kept.emplace_back(cid, fid);
        if (known->second.count == 0)
            continue;
        if (last == sumsByHolders.end() || last->first != holders)
            last = sumsByHolders.try_emplace(holders, 0).first;
        last->second += known->second.count;
    }
    links_ = std::move(kept);
    for (const auto &[linked, sum] : sumsByHolders)
        for (folder_id_t fid : treesHolding(linked))
            folders_.at(fid).treeSum += sum;
}

LibraryCounts::ChannelCount *LibraryCounts::channel(channel_id_t cid)
{
    const auto found =
        std::lower_bound(channels_.begin(), channels_.end(), cid,
                         [](const auto &entry, channel_id_t key) { return entry.first < key; });
    return found != channels_.end() && found->first == cid ? &found->second : nullptr;
}

std::vector<folder_id_t> LibraryCounts::treesHolding(const std::vector<folder_id_t> &holders) const
{
    std::vector<folder_id_t> trees;
    for (folder_id_t fid : holders) {
        const auto folder = folders_.find(fid);
        if (folder == folders_.end())
            continue;
        trees.push_back(fid);
        for (folder_id_t above : folder->second.ancestors)
            if (folders_.contains(above))
                trees.push_back(above);
    }
    // Each channel once in a folder's tree, however many folders of it hold the channel.
    std::sort(trees.begin(), trees.end());
    trees.erase(std::unique(trees.begin(), trees.end()), trees.end());
    return trees;
}

std::optional<folder_ids_t> LibraryCounts::apply(channel_id_t cid, const Zdb::ChannelCounts &counts)
{
    ChannelCount *const held = channel(cid);
    if (counts.total < 0 || counts.channel < 0 || counts.sequence == 0 || held == nullptr)
        return std::nullopt;
    // The folders that held the channel when the refresh stored its items are the ones the tree links it
    // to; any difference means the links changed meanwhile.
    const auto first =
        std::lower_bound(links_.begin(), links_.end(), Link{cid, std::numeric_limits<folder_id_t>::min()});
    std::vector<folder_id_t> holders;
    for (auto at = first; at != links_.end() && at->first == cid; ++at)
        holders.push_back(at->second);
    for (const auto &[fid, count] : counts.folders) {
        if (count < 0 || std::find(holders.begin(), holders.end(), fid) == holders.end())
            return std::nullopt;
    }
    if (holders.size() != counts.folders.size())
        return std::nullopt;
    if (counts.sequence > held->seen) {
        const int delta = counts.channel - held->count;
        *held = {counts.channel, counts.sequence};
        // Each folder whose tree holds the channel moves by its change, once (a result costs no walk over
        // the folder's channels, however many there are).
        if (delta != 0) {
            for (folder_id_t fid : treesHolding(holders))
                folders_.at(fid).treeSum += delta;
        }
    }
    folder_ids_t changed;
    for (const auto &[fid, count] : counts.folders) {
        changed.insert(fid);
        // Every folder above it shows its count too.
        const folder_ids_t &above = folders_.at(fid).ancestors;
        changed.insert(above.begin(), above.end());
    }
    if (counts.sequence > totalSeen_) {
        total_ = counts.total;
        totalSeen_ = counts.sequence;
    }
    return changed;
}

LibraryTreeNode LibraryCounts::rootNode() const
{
    LibraryTreeNode node;
    node.name = loadString(kStrLibrary);
    node.count = total_ > INT_MAX ? INT_MAX : static_cast<int>(total_);
    node.text = libraryItemText(node.name, node.count);
    node.bold = node.count != 0;
    return node;
}

std::optional<LibraryTreeNode> LibraryCounts::node(folder_id_t fid) const
{
    const auto found = folders_.find(fid);
    if (found == folders_.end())
        return std::nullopt;
    const Folder &folder = found->second;
    LibraryTreeNode node;
    node.id = fid;
    if (folder.shownParent != -1)
        node.parent = folder.shownParent;
    node.name = folder.name;
    node.count = folder.treeSum > INT_MAX ? INT_MAX : static_cast<int>(folder.treeSum);
    node.text = libraryItemText(node.name, node.count);
    node.bold = node.count != 0;
    node.expanded = folder.expanded;
    node.hasChildren = !childrenOf(fid).empty();
    return node;
}

folder_id_t LibraryCounts::parentOf(folder_id_t fid) const
{
    const auto found = folders_.find(fid);
    return found == folders_.end() ? -1 : found->second.parent;
}

int LibraryCounts::levelOf(folder_id_t fid) const
{
    const auto found = folders_.find(fid);
    return found == folders_.end() ? 0 : found->second.level;
}

const std::vector<folder_id_t> &LibraryCounts::childrenOf(folder_id_t fid) const
{
    static const std::vector<folder_id_t> none;
    const auto found = children_.find(fid);
    return found == children_.end() ? none : found->second;
}

folder_id_t LibraryCounts::shownParentOf(folder_id_t fid) const
{
    const auto found = folders_.find(fid);
    return found == folders_.end() ? -1 : found->second.shownParent;
}

std::vector<LibraryTreeNode> buildLibraryTree(Zdb &db, LibraryCounts &counts)
{
    counts.load(db);
    std::vector<LibraryTreeNode> nodes{counts.rootNode()};
    int expectedLevel = 0;
    int lastLevel = -1;
    for (folder_id_t fid : counts.order()) {
        const int level = counts.levelOf(fid);
        if (level != lastLevel) {
            if (level != expectedLevel && LogFile::instance() != nullptr)
                LogFile::instance()->log("Folder levels jump from %d to %d", expectedLevel - 1, level);
            expectedLevel = level + 1;
            lastLevel = level;
        }
        LibraryTreeNode node = *counts.node(fid);
        const folder_id_t parent = counts.parentOf(fid);
        if (!node.parent && (level > 0 || parent != -1)) {
            if (LogFile *log = LogFile::instance())
                log->log("Folder %lld (level %d) has no parent %lld in the tree; shown at the top level",
                         static_cast<long long>(fid), level, static_cast<long long>(parent));
        }
        nodes.push_back(std::move(node));
    }
    return nodes;
}

std::vector<LibraryTreeNode> buildLibraryTree(Zdb &db)
{
    LibraryCounts counts;
    return buildLibraryTree(db, counts);
}

LibraryTreeFill libraryTreeFill(const LibraryCounts &counts, folder_id_t parent)
{
    LibraryTreeFill fill;
    // Breadth first, so that a parent is always inserted before its children.
    std::vector<folder_id_t> open{parent};
    for (std::size_t next = 0; next < open.size(); ++next) {
        const folder_id_t at = open[next];
        fill.filled.insert(at);
        for (folder_id_t child : counts.childrenOf(at)) {
            std::optional<LibraryTreeNode> node = counts.node(child);
            if (!node)
                continue;
            if (node->expanded && node->hasChildren)
                open.push_back(child);
            fill.nodes.push_back(std::move(*node));
        }
    }
    return fill;
}

std::vector<folder_id_t> libraryTreePathTo(const LibraryCounts &counts, folder_id_t fid)
{
    std::vector<folder_id_t> path;
    if (!counts.contains(fid))
        return path;
    // A shown parent always comes earlier in the order, so the walk up ends.
    for (folder_id_t up = counts.shownParentOf(fid); up != -1; up = counts.shownParentOf(up))
        path.push_back(up);
    std::reverse(path.begin(), path.end());
    return path;
}
