/*
 * Checks that a channel selection survives the clipboard and drag-and-drop under its own data
 * format, and that plain text or another format is not read as a selection and leaves the existing
 * keys unchanged.
 */
#include "ui/channel_selection.h"

#include "ui/logic/channel_selection_format.h"

#include <gtest/gtest.h>

#include <wx/clipbrd.h>

namespace {

TEST(ChannelSelection, ClipboardRoundTripUnderItsOwnFormat)
{
    const CChannelSelection copied(channel_ids_t{12, 5});
    ASSERT_TRUE(copied.setClipboard());
    EXPECT_TRUE(CChannelSelection::isOnClipboard());

    CChannelSelection pasted(channel_ids_t{1});
    ASSERT_TRUE(pasted.readClipboard());
    // Written as 12, 5 and read back as 5, 12: the keys come out in ascending order, and the
    // earlier 1 is replaced.
    EXPECT_EQ(pasted.keys(), (channel_ids_t{5, 12}));
}

TEST(ChannelSelection, PlainTextOnTheClipboardIsNoSelection)
{
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->SetData(new wxTextDataObject("2 5 12"));
    wxTheClipboard->Close();

    EXPECT_FALSE(CChannelSelection::isOnClipboard());
    CChannelSelection pasted(channel_ids_t{7});
    EXPECT_FALSE(pasted.readClipboard());
    // A failed read leaves the earlier keys in place.
    EXPECT_EQ(pasted.keys(), channel_ids_t{7});
}

TEST(ChannelSelection, DataObjectForDragAndDrop)
{
    const std::unique_ptr<wxCustomDataObject> data = CChannelSelection(channel_ids_t{3, 4}).makeDataObject();
    EXPECT_TRUE(CChannelSelection::isAvailable(*data));
    // The data object holds exactly as many bytes as channelSelectionBytes gives for the same ids.
    EXPECT_EQ(data->GetSize(), channelSelectionBytes({3, 4}).size());
    CChannelSelection dropped;
    ASSERT_TRUE(dropped.readData(*data));
    EXPECT_EQ(dropped.keys(), (channel_ids_t{3, 4}));

    wxCustomDataObject other(wxDataFormat("SomethingElse"));
    other.SetData(4, "1 9");
    EXPECT_FALSE(CChannelSelection::isAvailable(other));
    EXPECT_FALSE(dropped.readData(other));
    EXPECT_EQ(dropped.keys(), (channel_ids_t{3, 4}));
}

} // namespace
