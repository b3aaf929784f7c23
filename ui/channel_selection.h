#pragma once
// A set of channel ids on its way through the clipboard or a drag and drop, under the private format
// "ZandrelChannelSelection" (ui/channel_selection_format.h). Copy fills one and puts it on the
// clipboard; paste and the library tree's drop target read one back. Use it on the user-interface
// thread.

#include "model/db/zdb_ids.h"

#include <memory>

#include <wx/dataobj.h>

class CChannelSelection {
public:
    CChannelSelection() = default;
    explicit CChannelSelection(channel_ids_t keys) : keys_(std::move(keys)) {}

    // The format, registered with the toolkit by name on first use.
    static const wxDataFormat &clipboardFormat();

    channel_ids_t &keys() { return keys_; }
    const channel_ids_t &keys() const { return keys_; }

    // A new data object offering the set, for the clipboard or a drag source.
    std::unique_ptr<wxCustomDataObject> makeDataObject() const;

    // Replaces the set with the ids the data carries; false, with the set kept, when the data is of
    // another format or empty.
    bool readData(const wxCustomDataObject &data);

    // Puts the set on the clipboard; false when the clipboard cannot be opened or refuses the data.
    bool setClipboard() const;
    // Reads a set from the clipboard; false, with the set kept, when the clipboard cannot be opened or
    // offers no selection.
    bool readClipboard();

    // Whether the clipboard offers a selection (enables Paste).
    static bool isOnClipboard();
    // Whether a dropped data object offers a selection.
    static bool isAvailable(const wxDataObject &data);

private:
    channel_ids_t keys_;
};
