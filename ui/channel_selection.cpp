/*
 * Moves a CChannelSelection's id set to and from toolkit data objects: makeDataObject serialises
 * the keys with channelSelectionBytes, and readData parses them back with readChannelSelection.
 * Each clipboard function opens the clipboard through the scoped OpenClipboard guard, so it is
 * closed on every return path.
 */
#include "ui/channel_selection.h"

#include "ui/logic/channel_selection_format.h"

#include <wx/clipbrd.h>

namespace {

// Closes the clipboard that the constructor opened.
class OpenClipboard {
public:
    OpenClipboard() : open_(wxTheClipboard->Open()) {}
    ~OpenClipboard()
    {
        if (open_)
            wxTheClipboard->Close();
    }
    OpenClipboard(const OpenClipboard &) = delete;
    OpenClipboard &operator=(const OpenClipboard &) = delete;

    explicit operator bool() const { return open_; }

private:
    bool open_;
};

} // namespace

const wxDataFormat &CChannelSelection::clipboardFormat()
{
    // The function-local static registers the format once, on the first call, rather than during
    // static initialisation.
    static const wxDataFormat format(kChannelSelectionFormat);
    return format;
}

std::unique_ptr<wxCustomDataObject> CChannelSelection::makeDataObject() const
{
    auto data = std::make_unique<wxCustomDataObject>(clipboardFormat());
    const std::string bytes = channelSelectionBytes(keys_);
    data->SetData(bytes.size(), bytes.data());
    return data;
}

bool CChannelSelection::readData(const wxCustomDataObject &data)
{
    // Foreign or empty data is refused before parsing, so keys_ is untouched whenever this returns
    // false.
    if (data.GetFormat() != clipboardFormat() || data.GetSize() == 0 || data.GetData() == nullptr)
        return false;
    readChannelSelection(std::string_view(static_cast<const char *>(data.GetData()), data.GetSize()), keys_);
    return true;
}

bool CChannelSelection::setClipboard() const
{
    OpenClipboard clipboard;
    if (!clipboard)
        return false;
    // The clipboard owns the data object from here on, whether it takes it or not.
    return wxTheClipboard->SetData(makeDataObject().release());
}

bool CChannelSelection::readClipboard()
{
    OpenClipboard clipboard;
    // The format is checked first, so GetData is never asked for data the clipboard does not
    // offer.
    if (!clipboard || !wxTheClipboard->IsSupported(clipboardFormat()))
        return false;
    wxCustomDataObject data(clipboardFormat());
    if (!wxTheClipboard->GetData(data))
        return false;
    return readData(data);
}

bool CChannelSelection::isOnClipboard()
{
    OpenClipboard clipboard;
    return clipboard && wxTheClipboard->IsSupported(clipboardFormat());
}

bool CChannelSelection::isAvailable(const wxDataObject &data)
{
    return data.IsSupported(clipboardFormat(), wxDataObject::Get);
}
