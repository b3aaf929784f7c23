#pragma once
// What the deletion confirmations ask, and what their answers mean, without their windows.

#include "model/db/zdb_ids.h"

#include <cstddef>
#include <optional>
#include <string>

class Zdb;
class ZdbFolder;

// The channel deletion question. From the whole library (folder -1) the channels can only go from the
// library, so the "Also delete from library" box is hidden and answered yes.
struct ChannelDeletionQuestion {
    std::string text;
    bool alsoFromLibrary = false;
    bool showAlsoFromLibraryBox = true;

    bool operator==(const ChannelDeletionQuestion &) const = default;
};

// channelName is the name of the one channel to delete, when exactly one is and its record could be read;
// otherwise (several, none, or one that cannot be read) the question is about "the selected channels".
ChannelDeletionQuestion channelDeletionQuestion(folder_id_t folder, const std::string &folderName,
                                                std::size_t channelCount,
                                                const std::optional<std::string> &channelName);
// The same, reading the one channel's name from the database.
ChannelDeletionQuestion channelDeletionQuestion(Zdb &db, const ZdbFolder &folder,
                                                const channel_ids_t &channels);

// The folder deletion question; the "Also delete all enclosed channels" box is offered only when the
// folder or a folder below it holds a channel.
struct FolderDeletionQuestion {
    std::string text;
    bool alsoDeleteChannelsEnabled = false;

    bool operator==(const FolderDeletionQuestion &) const = default;
};

FolderDeletionQuestion folderDeletionQuestion(const std::string &folderName, int channelCount);

// The number of distinct channels in the folder and in every folder below it.
int channelsInFolderTree(Zdb &db, folder_id_t fid);

// The user's answer to a deletion confirmation.
struct DeletionAnswer {
    bool confirmed = false;
    bool alsoDelete = false;
    bool doNotAskAgain = false;
};

// "Do not ask me any more" counts only when the user went on with the deletion: a cancelled question
// leaves the confirmation on.
inline bool stopsAsking(const DeletionAnswer &answer)
{
    return answer.confirmed && answer.doNotAskAgain;
}

// The caption of "Add to selected folder" for a folder name: the name quoted, its own "&" kept as
// text while the label's mnemonic stays.
std::string addToFolderLabel(const std::string &folderName);
// "Add Library Folder" can be confirmed once a name is typed.
inline bool newFolderNameAccepted(const std::string &name)
{
    return !name.empty();
}
// The name a folder gets when its in-place edit ends with this text: nothing (the folder keeps its name)
// when the text is empty or only blanks, as a folder without a visible name could not be told apart.
std::optional<std::string> folderRenameTo(const std::string &edited);
