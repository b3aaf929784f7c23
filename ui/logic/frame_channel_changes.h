#pragma once
// How the main window changes the library for its channel selections: deleting channels (from the
// current folder, or from the library) and linking channels dropped or pasted onto a folder.

#include "model/db/zdb_ids.h"

#include <cstddef>
#include <functional>

class Zdb;

enum class ChannelRemoval {
    // Nothing was deleted (no channels, or the user said no).
    none,
    // The channels left the current folder and stay in the library.
    fromFolder,
    // The channels were deleted from the library.
    fromLibrary,
};

// Asks once through confirm when ask is set (confirm answers whether to go on and may set
// alsoFromLibrary), then deletes: from the current folder only, unless that is the whole library (-1)
// or the user chose "Also delete from library".
using ConfirmChannelRemoval = std::function<bool(const channel_ids_t &channels, bool &alsoFromLibrary)>;
ChannelRemoval removeChannels(Zdb &db, folder_id_t currentFolder, const channel_ids_t &channels, bool ask,
                              bool alsoFromLibrary, const ConfirmChannelRemoval &confirm);

// Links the channels into the folder, in order, and answers how many links are new. The Library (-1)
// is no folder: nothing is linked to it. An id that names no channel (a stale clipboard, another
// library's drop) or a folder that does not exist links nothing.
std::size_t linkChannelsIntoFolder(Zdb &db, folder_id_t folder, const channel_ids_t &channels);
