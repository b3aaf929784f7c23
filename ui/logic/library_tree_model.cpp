#include "ui/logic/library_tree_model.h"

#include "foundation/log_file.h"
#include "model/db/zdb.h"
#include "ui/logic/display_text.h"
#include "ui/res/string_table.h"

#include <algorithm>
#include <climits>
#include <set>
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
    order_.clear();
    std::map<channel_id_t, int> channelCounts;
    db.get_channel_counts(channelCounts);
    for (const auto &[cid, count] : channelCounts)
        channels_[cid] = {count, seen};
    // Every level that holds a folder, so that a gap in the levels loses nothing.
    folder_ids_t ids;
    db.get_folder_ids(ids);
    std::set<int> levels;
    for (folder_id_t fid : ids) {
        ZdbFolder folder;
        if (db.get_folder(fid, folder))
            levels.insert(folder.get_level());
    }
    for (int level : levels) {
        ZdbFolders folders;
        db.get_folders_at_level(level, folders);
        for (const ZdbFolder &folder : folders) {
            Folder &kept = folders_[folder.get_fid()];
            kept.name = displayText(folder.get_name());
            kept.lineage = folder.get_lineage();
            Zdb::get_lineage_ids(folder, kept.ancestors);
            kept.parent = folder.get_parent_fid();
            kept.level = level;
            kept.expanded = folder.get_exp();
            db.get_channels(folder.get_fid(), kept.channels);
            order_.push_back(folder.get_fid());
        }
    }
    for (auto &[fid, folder] : folders_) {
        folder.tree = treeChannels(fid, folder);
        folder.treeSum = 0;
        for (channel_id_t cid : folder.tree) {
            if (const auto found = channels_.find(cid); found != channels_.end())
                folder.treeSum += found->second.count;
        }
    }
    total_ = db.item_count();
    totalSeen_ = seen;
}

std::optional<folder_ids_t> LibraryCounts::apply(channel_id_t cid, const Zdb::ChannelCounts &counts)
{
    const auto channel = channels_.find(cid);
    if (counts.total < 0 || counts.channel < 0 || counts.sequence == 0 || channel == channels_.end())
        return std::nullopt;
    // The folders that held the channel when the refresh stored its items are the ones the tree links it
    // to; any difference means the links changed meanwhile.
    std::size_t holders = 0;
    for (const auto &[fid, count] : counts.folders) {
        const auto folder = folders_.find(fid);
        if (count < 0 || folder == folders_.end() || !folder->second.channels.contains(cid))
            return std::nullopt;
    }
    for (const auto &[fid, folder] : folders_)
        holders += folder.channels.contains(cid) ? 1 : 0;
    if (holders != counts.folders.size())
        return std::nullopt;
    if (counts.sequence > channel->second.seen) {
        const int delta = counts.channel - channel->second.count;
        channel->second = {counts.channel, counts.sequence};
        // Each folder whose tree holds the channel moves by its change, once (a result costs no walk over
        // the folder's channels, however many there are).
        if (delta != 0) {
            for (auto &[fid, folder] : folders_) {
                if (std::binary_search(folder.tree.begin(), folder.tree.end(), cid))
                    folder.treeSum += delta;
            }
        }
    }
    folder_ids_t changed;
    for (const auto &[fid, count] : counts.folders) {
        const Folder &folder = folders_.at(fid);
        changed.insert(fid);
        // Every folder above it shows its count too.
        changed.insert(folder.ancestors.begin(), folder.ancestors.end());
    }
    if (counts.sequence > totalSeen_) {
        total_ = counts.total;
        totalSeen_ = counts.sequence;
    }
    return changed;
}

std::vector<channel_id_t> LibraryCounts::treeChannels(folder_id_t fid, const Folder &folder) const
{
    // The channels of the folder and of every folder whose lineage passes through it, as
    // Zdb::get_folder_tree finds them, each once.
    const std::string below = folder.lineage + std::to_string(fid) + "/";
    std::vector<channel_id_t> channels(folder.channels.begin(), folder.channels.end());
    bool nested = false;
    for (const auto &[other, kept] : folders_) {
        if (other != fid && kept.lineage.compare(0, below.size(), below) == 0) {
            channels.insert(channels.end(), kept.channels.begin(), kept.channels.end());
            nested = true;
        }
    }
    if (nested) {
        std::sort(channels.begin(), channels.end());
        channels.erase(std::unique(channels.begin(), channels.end()), channels.end());
    }
    return channels;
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
    node.name = folder.name;
    node.count = folder.treeSum > INT_MAX ? INT_MAX : static_cast<int>(folder.treeSum);
    node.text = libraryItemText(node.name, node.count);
    node.bold = node.count != 0;
    node.expanded = folder.expanded;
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

std::vector<LibraryTreeNode> buildLibraryTree(Zdb &db, LibraryCounts &counts)
{
    counts.load(db);
    std::vector<LibraryTreeNode> nodes{counts.rootNode()};
    std::set<folder_id_t> placed;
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
        if (level > 0 && placed.contains(parent)) {
            node.parent = parent;
        } else if (level > 0 || parent != -1) {
            if (LogFile *log = LogFile::instance())
                log->log("Folder %lld (level %d) has no parent %lld in the tree; shown at the top level",
                         static_cast<long long>(fid), level, static_cast<long long>(parent));
        }
        placed.insert(fid);
        nodes.push_back(std::move(node));
    }
    return nodes;
}

std::vector<LibraryTreeNode> buildLibraryTree(Zdb &db)
{
    LibraryCounts counts;
    return buildLibraryTree(db, counts);
}
