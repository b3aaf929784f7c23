/*
 * Carries out the main window's channel deletions and folder links against the database. It
 * decides between folder-only and library-wide removal, and skips links that would be duplicates
 * or that name nothing.
 */
#include "ui/logic/frame_channel_changes.h"

#include "model/db/zdb.h"
#include "model/db/zdb_channel.h"
#include "model/db/zdb_folder.h"

ChannelRemoval removeChannels(Zdb &db, folder_id_t currentFolder, const channel_ids_t &channels, bool ask,
                              bool alsoFromLibrary, const ConfirmChannelRemoval &confirm)
{
    if (channels.empty())
        return ChannelRemoval::none;
    // A missing confirm callback counts as a no. confirm may change the local alsoFromLibrary
    // before the branch below reads it.
    if (ask && (!confirm || !confirm(channels, alsoFromLibrary)))
        return ChannelRemoval::none;
    if (currentFolder != -1 && !alsoFromLibrary) {
        db.delete_folder_channels(currentFolder, channels);
        return ChannelRemoval::fromFolder;
    }
    db.delete_channels(channels);
    return ChannelRemoval::fromLibrary;
}

std::size_t linkChannelsIntoFolder(Zdb &db, folder_id_t folder, const channel_ids_t &channels)
{
    if (folder == -1)
        return 0;
    ZdbFolder record;
    if (!db.get_folder(folder, record))
        return 0;
    std::size_t linked = 0;
    for (channel_id_t cid : channels) {
        ZdbChannel channel;
        // Channels already in the folder are skipped, so the count holds only new links.
        if (!db.get_channel(cid, channel) || db.is_channel_in_folder(cid, folder))
            continue;
        db.add_folder_channel(folder, cid);
        ++linked;
    }
    return linked;
}
