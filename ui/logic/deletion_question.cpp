/*
 * Builds the wording of the channel and folder deletion questions, and a few values derived from
 * folder names, from string-table formats. Every name read from the database is made valid UTF-8
 * before it is formatted. The database overload only gathers the channel's name and hands over to
 * the plain version.
 */
#include "ui/logic/deletion_question.h"

#include "foundation/ustring.h"
#include "model/db/zdb.h"
#include "ui/res/string_table.h"

#include <fmt/printf.h>

namespace {

// Names come from the database: made valid before they reach a control.
std::string shown(const std::string &name)
{
    return makeValidUtf8(name);
}

} // namespace

ChannelDeletionQuestion channelDeletionQuestion(folder_id_t folder, const std::string &folderName,
                                                std::size_t channelCount,
                                                const std::optional<std::string> &channelName)
{
    // A library question forces alsoFromLibrary and hides its box; any other folder leaves both at
    // their defaults.
    const bool library = folder == -1;
    ChannelDeletionQuestion question;
    if (library) {
        question.alsoFromLibrary = true;
        question.showAlsoFromLibraryBox = false;
    }
    // One channel with no known name falls to the "selected channels" wording.
    if (channelCount == 1 && channelName) {
        // The folder format takes the channel's name first, then the folder's.
        question.text = library ? fmt::sprintf(loadString(kStrDeleteChannelFromLibrary), shown(*channelName))
                                : fmt::sprintf(loadString(kStrDeleteChannelFromFolder), shown(*channelName),
                                               shown(folderName));
    } else {
        question.text = library ? loadString(kStrDeleteSelectedFromLibrary)
                                : fmt::sprintf(loadString(kStrDeleteSelectedFromFolder), shown(folderName));
    }
    return question;
}

ChannelDeletionQuestion channelDeletionQuestion(Zdb &db, const ZdbFolder &folder,
                                                const channel_ids_t &channels)
{
    std::optional<std::string> name;
    if (channels.size() == 1) {
        ZdbChannel channel;
        // When the record cannot be read, the name stays unset and the question is the general
        // one.
        if (db.get_channel(*channels.begin(), channel))
            name = channel.get_name();
    }
    return channelDeletionQuestion(folder.get_fid(), folder.get_name(), channels.size(), name);
}

FolderDeletionQuestion folderDeletionQuestion(const std::string &folderName, int channelCount)
{
    // The box is enabled for any nonzero count.
    return {fmt::sprintf(loadString(kStrDeleteFolder), shown(folderName)), channelCount != 0};
}

int channelsInFolderTree(Zdb &db, folder_id_t fid)
{
    folder_ids_t folders;
    // The tree's folders go into one channel_ids_t, so a channel found in two of them is counted
    // once.
    db.get_folder_tree(fid, folders);
    channel_ids_t channels;
    for (folder_id_t folder : folders)
        db.get_channels(folder, channels);
    return static_cast<int>(channels.size());
}

std::string addToFolderLabel(const std::string &folderName)
{
    std::string escaped;
    for (char c : shown(folderName)) {
        escaped += c;
        // Doubling each "&" makes "R&D" show as text ("R&&D") while the format's own mnemonic
        // still works.
        if (c == '&')
            escaped += '&';
    }
    return fmt::sprintf(loadString(kStrAddToFolder), escaped);
}

std::optional<std::string> folderRenameTo(const std::string &edited)
{
    // Only spaces, tabs, CR and LF count as blanks; an accepted text is returned as typed, with
    // any surrounding blanks.
    if (edited.find_first_not_of(" \t\r\n") == std::string::npos)
        return std::nullopt;
    return edited;
}
