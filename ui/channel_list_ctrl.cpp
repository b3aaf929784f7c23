/*
 * Shows the channels of the current folder as a virtual, owner-drawn list whose rows are only
 * channel ids: Refresh loads them from the database into rows_, and rowIndex_ maps each id back to
 * its row. Every paint reads each row's record and item count again, draws it through drawRow,
 * caches decoded favicons per channel, and catches and logs failures so painting never throws.
 * Clicks, keys, drags and menu commands become calls on the MObserver listener. The same rows
 * reach a screen reader through the AccessibleItemSource callbacks and tests through ReportParts.
 * Create must run before the methods that use accessible_, and Attach before Refresh, or the list
 * stays empty.
 */
#include "ui/channel_list_ctrl.h"

#include "foundation/zk/wx_text.h"

#include "foundation/log_file.h"
#include "foundation/zk/accessible_name.h"
#include "foundation/zk/clipboard.h"
#include "foundation/zk/favicon_drawing.h"
#include "foundation/zk/pointer_position.h"
#include "foundation/zk/popup_menu.h"
#include "foundation/zk/theme_palette.h"
#include "model/db/zdb.h"
#include "ui/channel_selection.h"
#include "ui/logic/accessible_rows.h"
#include "ui/logic/channel_row.h"
#include "ui/menu_builder.h"
#include "ui/res/command_ids.h"
#include "ui/res/menu_resources.h"
#include "ui/res/string_table.h"
#include "ui/svg_icon.h"

#include <wx/control.h>
#include <wx/dc.h>
#include <wx/gdicmn.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace {

// Favicons and format images are drawn as 16 by 16 pixel squares.
constexpr int kImageSize = 16;
// The icon column is 16 + 5 = 21 pixels wide; OnDrawBackground paints it in the plain list colour,
// and drawRow starts the text at 21 + 3 = 24 pixels.
constexpr int kIconColumn = kImageSize + 5;
// A failed channel's second line: this red where it reads on the row, else a red that does.
constexpr Rgb kFailedRed{0xC0, 0x00, 0x00};

} // namespace

bool CChannelListCtrl::Create(wxWindow *parent, wxWindowID id)
{
    if (!wxVListBox::Create(parent, id, wxDefaultPosition, wxDefaultSize, wxLB_MULTIPLE | wxBORDER_NONE))
        return false;
    regular_ = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    bold_ = regular_.Bold();
    // drawRow indexes typeImages_ with the row's image number, so the order of these names is the
    // order those numbers refer to.
    for (std::string_view name : {"FEED_RSS", "FEED_RDF", "FEED_ATOM", "FEED_QEL", "FEED_REFRESH"})
        typeImages_.push_back(loadSvgIcon(name, wxSize(kImageSize, kImageSize)));
    setAccessible(*this, AccessibleRole::List, toWxText(loadString(kStrCaptionChannels)));
    // The control is its own item source; the cast picks that private base as the reference the
    // children object reads rows through.
    accessible_ = std::make_unique<AccessibleChildren>(*this, static_cast<AccessibleItemSource &>(*this));
    Bind(wxEVT_SET_FOCUS, &CChannelListCtrl::onFocusChange, this);
    Bind(wxEVT_KILL_FOCUS, &CChannelListCtrl::onFocusChange, this);
    Bind(wxEVT_LISTBOX, &CChannelListCtrl::onClick, this);
    Bind(wxEVT_LISTBOX_DCLICK, &CChannelListCtrl::onDoubleClick, this);
    Bind(wxEVT_CONTEXT_MENU, &CChannelListCtrl::onContextMenu, this);
    Bind(wxEVT_KEY_DOWN, &CChannelListCtrl::onKeyDown, this);
    Bind(wxEVT_MENU, &CChannelListCtrl::onMenu, this);
    Bind(wxEVT_LEFT_DOWN, &CChannelListCtrl::onLeftDown, this);
    Bind(wxEVT_MOTION, &CChannelListCtrl::onMotion, this);
    // Setting rowHeight_ to 0 makes the next rowHeight() call measure the font again at the new
    // scale; Skip lets the list box handle the event too.
    const auto measureAgain = [this](wxEvent &event) {
        rowHeight_ = 0;
        event.Skip();
    };
    Bind(wxEVT_DPI_CHANGED, measureAgain);
    Bind(wxEVT_SYS_COLOUR_CHANGED, &CChannelListCtrl::onSysColourChanged, this);
    return true;
}

void CChannelListCtrl::onSysColourChanged(wxSysColourChangedEvent &event)
{
    event.Skip();
    // The theme may change the font metrics, so the row height is measured again.
    rowHeight_ = 0;
    // The list box keeps the background it was made with; below the rows it shows the theme's again.
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX));
    Refresh();
}

void CChannelListCtrl::Attach(Zdb *db, MObserver *listener)
{
    db_ = db;
    listener_ = listener;
}

CChannelListCtrl::~CChannelListCtrl() = default;

// Constant-time lookup through rowIndex_; -1 for an id that is not listed.
int CChannelListCtrl::rowOf(channel_id_t cid) const
{
    const auto it = rowIndex_.find(cid);
    return it == rowIndex_.end() ? -1 : it->second;
}

// Must run after every change of rows_ (Refresh and DeleteSelected call it), or rowOf would return
// rows that no longer hold that id.
void CChannelListCtrl::indexRows()
{
    rowIndex_.clear();
    rowIndex_.reserve(rows_.size());
    for (size_t row = 0; row < rows_.size(); ++row)
        rowIndex_.emplace(rows_[row], static_cast<int>(row));
}

int CChannelListCtrl::accessibleCount(Key parent) const
{
    // Only the window has children; a row has none.
    return parent == kWindow ? static_cast<int>(rows_.size()) : 0;
}

std::optional<AccessibleItemSource::Key> CChannelListCtrl::accessibleAt(Key parent, int index) const
{
    // Out-of-range indexes and any parent but the window give no item.
    if (parent != kWindow || index < 0 || static_cast<size_t>(index) >= rows_.size())
        return std::nullopt;
    return rows_[static_cast<size_t>(index)];
}

std::optional<AccessibleItemSource::Place> CChannelListCtrl::accessiblePlace(Key item) const
{
    const int row = rowOf(item);
    if (row < 0)
        return std::nullopt;
    return Place{kWindow, row};
}

AccessibleItem CChannelListCtrl::accessibleRow(channel_id_t cid) const
{
    const int row = rowOf(cid);
    if (row < 0)
        return {};
    ChannelRowText text;
    // Asked from the toolkit's accessibility code, where nothing may be thrown: a record that cannot be
    // read gives a row without texts (the paint logs it).
    try {
        text = rowText(cid);
    } catch (const std::exception &) {
    }
    // Selection, focus and visibility come from the row even when the texts stayed empty.
    return channelRowItem(text, accessibleRowState(row));
}

AccessibleRowState CChannelListCtrl::accessibleRowState(int row) const
{
    AccessibleRowState state;
    state.selected = IsSelected(static_cast<size_t>(row));
    state.current = IsCurrent(static_cast<size_t>(row));
    state.windowFocused = HasFocus();
    // A row counts as shown only when the window is on screen and the row lies in the scrolled
    // view.
    state.shown = IsShownOnScreen() && IsRowVisible(static_cast<size_t>(row));
    return state;
}

std::uint32_t CChannelListCtrl::accessibleStates(Key item) const
{
    const int row = rowOf(item);
    return row < 0 ? 0 : listRowStates(accessibleRowState(row));
}

wxRect CChannelListCtrl::accessibleScreenRect(Key item) const
{
    const int row = rowOf(item);
    // Rows scrolled away or in a hidden window give an empty rectangle.
    if (row < 0 || !IsShownOnScreen() || !IsRowVisible(static_cast<size_t>(row)))
        return {};
    const wxRect rect = GetItemRect(static_cast<size_t>(row));
    return {ClientToScreen(rect.GetTopLeft()), rect.GetSize()};
}

void CChannelListCtrl::onFocusChange(wxFocusEvent &event)
{
    event.Skip();
    // Focus leaves the window as it is taken down too, after the accessible children went.
    if (!accessible_)
        return;
    const int row = currentRow();
    // On gaining focus the current row is announced as focused; losing focus, or having no current
    // row, only refreshes the children.
    if (row != wxNOT_FOUND && event.GetEventType() == wxEVT_SET_FOCUS)
        accessible_->focus(rows_[static_cast<size_t>(row)]);
    else
        accessible_->update();
}

int CChannelListCtrl::currentRow() const
{
    // The list box answers IsCurrent per row only, so this scans all rows.
    for (size_t row = 0; row < rows_.size(); ++row) {
        if (IsCurrent(row))
            return static_cast<int>(row);
    }
    return wxNOT_FOUND;
}

int CChannelListCtrl::rowHeight() const
{
    // For a character height of 15 this gives 2 * 15 + 6 = 36 pixels.
    if (rowHeight_ == 0)
        rowHeight_ = 2 * GetCharHeight() + 6;
    return rowHeight_;
}

wxCoord CChannelListCtrl::OnMeasureItem(size_t) const
{
    return rowHeight();
}

void CChannelListCtrl::RedrawChannel(channel_id_t cid)
{
    const int row = rowOf(cid);
    if (row >= 0)
        RefreshRow(static_cast<size_t>(row));
    accessible_->update(cid);
}

// Rebuilds the rows from the database for the listener's current folder and puts back the first
// visible row and the selection of current_ where they still apply.
void CChannelListCtrl::Refresh()
{
    // Without a listener the folder is -1, which reads all channels.
    const folder_id_t folder = listener_ != nullptr ? listener_->getCurrentFolderId() : -1;
    // The same folder again keeps its first visible row at the top; another folder starts at the top.
    std::size_t firstVisible = 0;
    if (!folderKnown_ || folder != folder_) {
        folder_ = folder;
        folderKnown_ = true;
        // A folder change forgets the current channel, so no row is selected afterwards.
        current_ = -1;
    } else if (!rows_.empty()) {
        firstVisible = GetVisibleRowsBegin();
    }
    // Freeze keeps the half-rebuilt list from being painted; selection is cleared first because it
    // refers to row numbers that are about to change.
    Freeze();
    DeselectAll();
    ids_.clear();
    rows_.clear();
    if (db_ != nullptr) {
        if (folder == -1)
            db_->get_all_channels(ids_);
        else
            db_->get_channels(folder, ids_);
    }
    // Rows follow the iteration order of ids_.
    rows_.assign(ids_.begin(), ids_.end());
    indexRows();
    SetItemCount(rows_.size());
    Thaw();
    if (!rows_.empty())
        ScrollToRow(std::min(firstVisible, rows_.size() - 1));
    const int row = rowOf(current_);
    // The current channel is selected again only when it is still listed after reloading.
    if (current_ != -1 && row >= 0) {
        SetSelection(row);
        DoSetCurrent(row);
    }
    // Other rows may lie under a resting pointer now: the tip is the new row's, not the last one moved over.
    if (const std::optional<wxPoint> pointer = pointerOnScreen())
        updateTip(ScreenToClient(*pointer));
    wxVListBox::Refresh();
    accessible_->update();
}

// Adds to cids without clearing it; the count is of selected rows inside rows_, even when an id
// was already in cids.
unsigned CChannelListCtrl::GetSelection(channel_ids_t &cids)
{
    unsigned count = 0;
    unsigned long cookie = 0;
    for (int row = GetFirstSelected(cookie); row != wxNOT_FOUND; row = GetNextSelected(cookie)) {
        if (row < static_cast<int>(rows_.size())) {
            cids.insert(rows_[static_cast<size_t>(row)]);
            ++count;
        }
    }
    return count;
}

unsigned CChannelListCtrl::FillSelection(CChannelSelection &selection)
{
    return GetSelection(selection.keys());
}

// -1 clears the selection; an id that is not listed throws. Select adds the row to the selection
// rather than replacing it, and the listener is told afterwards.
void CChannelListCtrl::SelectChannel(channel_id_t cid)
{
    if (cid == -1) {
        ClearSelection();
        return;
    }
    const int row = rowOf(cid);
    if (row < 0)
        throw std::invalid_argument("Channel is not in the list");
    Select(static_cast<size_t>(row), true);
    DoSetCurrent(row);
    ScrollToRow(static_cast<size_t>(row));
    current_ = cid;
    accessible_->update();
    if (listener_ != nullptr)
        listener_->onChannelSelected(cid);
}

// Neither current_ nor the listener is touched here.
void CChannelListCtrl::ClearSelection()
{
    DeselectAll();
    DoSetCurrent(wxNOT_FOUND);
    accessible_->update();
}

unsigned CChannelListCtrl::GetSelectedCount()
{
    return static_cast<unsigned>(wxVListBox::GetSelectedCount());
}

void CChannelListCtrl::SetChannelUpdating(channel_id_t cid, bool updating)
{
    if (cid == -1)
        return;
    // Only the presence of an id in updating_ is read; the stored value is not.
    if (updating)
        updating_[cid] = 1;
    else
        updating_.erase(cid);
    // Painted with the window's next frame, together with the other rows that changed meanwhile.
    RedrawChannel(cid);
}

// The focused row when it is selected, else the first selected row, else wxNOT_FOUND.
int CChannelListCtrl::GetSelectionMark()
{
    const int row = currentRow();
    if (row != wxNOT_FOUND && IsSelected(static_cast<size_t>(row)))
        return row;
    unsigned long cookie = 0;
    return GetFirstSelected(cookie);
}

void CChannelListCtrl::EnsureVisible(channel_id_t cid)
{
    const int row = rowOf(cid);
    if (row >= 0 && !IsRowVisible(static_cast<size_t>(row)))
        ScrollToRow(static_cast<size_t>(row));
}

// Empty texts when there is no database, the id is not listed or its record cannot be read;
// exceptions from the database pass to the caller, and accessibleRow catches them.
ChannelRowText CChannelListCtrl::rowText(channel_id_t cid) const
{
    ZdbChannel channel;
    if (db_ == nullptr || rowOf(cid) < 0 || !db_->get_channel_without_raw(cid, channel))
        return {};
    return channelRowText(channel, db_->items_in_channel(cid), updating_.contains(cid), failureReason(cid));
}

std::string CChannelListCtrl::failureReason(channel_id_t cid) const
{
    return failureReasons_ ? failureReasons_(cid) : std::string();
}

void CChannelListCtrl::updateTip(const wxPoint &point)
{
    // VirtualHitTest gives wxNOT_FOUND below the last row, so no tip is looked up there.
    const int row = VirtualHitTest(point.y);
    std::string tip;
    if (row != wxNOT_FOUND && static_cast<size_t>(row) < rows_.size())
        tip = rowText(rows_[static_cast<size_t>(row)]).tip;
    // A row without a tip counts as no tip row, so moving between such rows changes nothing.
    const int tipRow = tip.empty() ? wxNOT_FOUND : row;
    // The tip is set again only when the row or its text changed, not on every motion over the
    // same row.
    if (tipRow == tipRow_ && (tipRow == wxNOT_FOUND || GetToolTipText() == toWxText(tip)))
        return;
    tipRow_ = tipRow;
    if (tip.empty())
        UnsetToolTip();
    else
        SetToolTip(toWxText(tip));
}

std::vector<ZKReportedPart> CChannelListCtrl::ReportParts() const
{
    std::vector<ZKReportedPart> parts;
    // Only rows in the scrolled view are reported.
    for (size_t row = GetVisibleRowsBegin(); row < GetVisibleRowsEnd() && row < rows_.size(); ++row) {
        const ChannelRowText text = rowText(rows_[row]);
        const wxRect rect = GetItemRect(row);
        ZKReportedPart part;
        part.id = rows_[row];
        part.text = text.name;
        part.screenRect = wxRect(ClientToScreen(rect.GetTopLeft()), rect.GetSize());
        part.row = true;
        part.selected = IsSelected(row);
        // With an empty count the detail starts with a space, e.g. " RSS, updated" followed by "
        // [reason]" when there is a tip.
        part.detail = text.count + " " + text.secondLine;
        // The tip the row shows under the pointer.
        if (!text.tip.empty())
            part.detail += " [" + text.tip + "]";
        parts.push_back(std::move(part));
    }
    return parts;
}

// Asks the listener to delete the selected channels, then drops their rows here so the list
// matches before the listener hears of the deletion.
void CChannelListCtrl::DeleteSelected()
{
    channel_ids_t cids;
    if (GetSelection(cids) == 0 || listener_ == nullptr)
        return;
    // The user may say no: then the list stays as it is and nobody is told of a deletion.
    if (!listener_->deleteChannels(cids, true, false))
        return;
    // Rows still selected go; the frame then reloads the list from the database.
    std::vector<channel_id_t> kept;
    // Selection is read before SetItemCount, while the row numbers still match the old rows_.
    for (size_t row = 0; row < rows_.size(); ++row) {
        if (IsSelected(row)) {
            ids_.erase(rows_[row]);
            // A deleted channel also leaves the updating set.
            updating_.erase(rows_[row]);
        } else {
            kept.push_back(rows_[row]);
        }
    }
    rows_ = std::move(kept);
    indexRows();
    DeselectAll();
    SetItemCount(rows_.size());
    wxVListBox::Refresh();
    accessible_->update();
    listener_->onChannelsDeleted(cids, true);
}

void CChannelListCtrl::OnDrawBackground(wxDC &dc, const wxRect &rect, size_t n) const
{
    const bool selected = IsSelected(n);
    const ListColours colours = themeListColours();
    // Odd rows take the stripe colour and even rows the background; a selected row takes the
    // selection colour over both.
    wxColour back = toWxColour(n % 2 == 1 ? colours.stripe : colours.background);
    if (selected)
        back = toWxColour(themeSelectionColours().background);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX)));
    // The icon column keeps the plain list colour whatever the row's state.
    dc.DrawRectangle(rect.x, rect.y, kIconColumn, rect.height);
    dc.SetBrush(wxBrush(back));
    dc.DrawRectangle(rect.x + kIconColumn, rect.y, rect.width - kIconColumn, rect.height);
    // The dotted focus frame is drawn only while the window has focus and only around the current
    // row, leaving the icon column out.
    if (HasFocus() && static_cast<int>(n) == currentRow()) {
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT), 1, wxPENSTYLE_DOT));
        dc.DrawRectangle(rect.x + kIconColumn, rect.y, rect.width - kIconColumn, rect.height);
    }
}

// One cache entry per channel; the decode is repeated only when the bytes differ from the stored
// ones.
const wxBitmap *CChannelListCtrl::favicon(channel_id_t cid, const std::vector<std::uint8_t> &bytes) const
{
    CachedIcon &cached = icons_[cid];
    if (cached.bytes != bytes || (!cached.bitmap.IsOk() && cached.bytes.empty())) {
        cached.bytes = bytes;
        cached.bitmap = wxBitmap();
        try {
            // A decode that throws leaves an invalid bitmap with these bytes stored, so the same
            // bytes are not decoded again until they change.
            cached.bitmap = wxBitmap(decodeFavicon(bytes));
        } catch (const std::exception &) {
            // The format's image is drawn instead.
        }
    }
    return cached.bitmap.IsOk() ? &cached.bitmap : nullptr;
}

void CChannelListCtrl::OnDrawItem(wxDC &dc, const wxRect &rect, size_t n) const
{
    // Painting never throws: a row whose record cannot be read shows its background only.
    try {
        drawRow(dc, rect, n);
    } catch (const std::exception &error) {
        // Logged once per failure: a library that cannot be read fails every row at every paint.
        if (LogFile *log = LogFile::instance(); log != nullptr && paintFailures_.insert(error.what()).second)
            log->logError("Channel list: rows not painted (row %u first): %s", static_cast<unsigned>(n),
                          error.what());
    }
}

// Reads the records and counts of the rows one screen can hold and discards them; the point is
// that the library's exceptions surface here, not in a paint.
void CChannelListCtrl::readShownRows() const
{
    if (db_ == nullptr || rows_.empty())
        return;
    // Before the window has its size, as many rows as the screen could hold.
    int height = GetClientSize().y;
    // Before the window is sized its height can be below one row, so the display height is used
    // instead.
    if (height < rowHeight())
        height = wxGetDisplaySize().y;
    const std::size_t first = std::min(GetVisibleRowsBegin(), rows_.size() - 1);
    // A 400-pixel window with 36-pixel rows reads 400 / 36 + 1 = 12 rows starting at the first
    // visible one.
    const std::size_t end =
        std::min(rows_.size(), first + static_cast<std::size_t>(height / rowHeight()) + 1);
    for (std::size_t row = first; row < end; ++row) {
        ZdbChannel channel;
        db_->get_channel_without_raw(rows_[row], channel);
        db_->items_in_channel(rows_[row]);
    }
}

// Lays the row out in two lines right of the icon column: the name with the item count
// right-aligned on the first, the format and update state on the second, then the icon at the
// left.
void CChannelListCtrl::drawRow(wxDC &dc, const wxRect &rect, size_t n) const
{
    if (db_ == nullptr || n >= rows_.size())
        return;
    // The row needs no document: the record is read without walking it.
    ZdbChannel channel;
    if (!db_->get_channel_without_raw(rows_[n], channel))
        return;
    const bool selected = IsSelected(n);
    const bool updating = updating_.contains(rows_[n]);
    const int count = db_->items_in_channel(rows_[n]);
    const ChannelRowText row = channelRowText(channel, count, updating, failureReason(rows_[n]));

    const ListColours colours = themeListColours();
    const wxColour text = toWxColour(selected ? themeSelectionColours().text : colours.text);
    wxRect name(rect.x + kIconColumn + 3, rect.y + 2, rect.width - kIconColumn - 5, rect.height);
    dc.SetFont(row.bold ? bold_ : regular_);
    // Measured with the name's font, possibly bold, so the second line sits right below it.
    const int nameHeight = dc.GetCharHeight();
    if (!row.count.empty()) {
        dc.SetFont(regular_);
        dc.SetTextForeground(selected ? text : toWxColour(colours.count));
        const wxString countText = toWxText(row.count);
        const int countWidth = dc.GetTextExtent(countText).x;
        dc.DrawText(countText, name.GetRight() - countWidth - 2, name.y);
        // The name gives up the count's width plus 6 pixels: in a 200-pixel row the name box is
        // 200 - 21 - 5 = 174, and a 20-pixel count leaves 148.
        name.width -= countWidth + 6;
    }
    dc.SetFont(row.bold ? bold_ : regular_);
    dc.SetTextForeground(text);
    // Clamped at 0 so a very narrow row never asks for a negative width.
    dc.DrawText(wxControl::Ellipsize(toWxText(row.name), dc, wxELLIPSIZE_END, std::max(name.width, 0)),
                name.x, name.y);

    dc.SetFont(regular_);
    // The same stripe rule as OnDrawBackground, so the failure red is chosen against the colour
    // actually behind the text.
    const Rgb rowBackground = n % 2 == 1 ? colours.stripe : colours.background;
    const Rgb secondColour =
        row.failed ? readableColour(kFailedRed, rowBackground, themeTextColours()) : colours.secondaryText;
    dc.SetTextForeground(selected ? text : toWxColour(secondColour));
    dc.DrawText(wxControl::Ellipsize(toWxText(row.secondLine), dc, wxELLIPSIZE_END, std::max(name.width, 0)),
                name.x, name.y + nameHeight);

    const wxPoint iconAt(rect.x + 2, rect.y + 2);
    const wxBitmap *icon = nullptr;
    // While a channel updates its favicon is skipped, so the format or refresh image shows
    // instead.
    if (!updating && channel.has_icon() && !channel.get_icon_mime_type().empty()) {
        std::vector<std::uint8_t> bytes;
        channel.get_icon(bytes);
        icon = favicon(rows_[n], bytes);
    }
    // The format's image is rendered for the display's scale, so it stays crisp at scale 2.
    wxBitmap typeImage;
    // An image number outside typeImages_ draws no icon at all.
    if (icon == nullptr && row.image >= 0 && row.image < static_cast<int>(typeImages_.size())) {
        typeImage = typeImages_[static_cast<size_t>(row.image)].GetBitmapFor(this);
        icon = &typeImage;
    }
    if (icon != nullptr && icon->IsOk())
        dc.DrawBitmap(*icon, iconAt, true);
}

void CChannelListCtrl::onClick(wxCommandEvent &event)
{
    const int row = event.GetInt();
    // A click that unselected its row in the multiple-selection list leaves current_ and the
    // listener unchanged.
    if (row < 0 || row >= static_cast<int>(rows_.size()) || !IsSelected(static_cast<size_t>(row)))
        return;
    current_ = rows_[static_cast<size_t>(row)];
    const int focused = currentRow();
    if (focused != wxNOT_FOUND)
        accessible_->focus(rows_[static_cast<size_t>(focused)]);
    if (listener_ != nullptr)
        listener_->onChannelSelected(current_);
}

void CChannelListCtrl::onLeftDown(wxMouseEvent &event)
{
    // The press position is kept to measure a drag from; Skip lets the list box select the row.
    dragStart_ = event.GetPosition();
    dragArmed_ = true;
    event.Skip();
}

void CChannelListCtrl::onMotion(wxMouseEvent &event)
{
    event.Skip();
    updateTip(event.GetPosition());
    // Any motion without the left button held disarms the drag until the next press.
    if (!dragArmed_ || !event.LeftIsDown()) {
        dragArmed_ = false;
        return;
    }
    const wxPoint moved = event.GetPosition() - dragStart_;
    // The drag starts only once the pointer moves past the system's drag distance on either axis;
    // with a distance of 4, a move of 3 by 3 does not start it.
    if (std::abs(moved.x) < wxSystemSettings::GetMetric(wxSYS_DRAG_X, this) &&
        std::abs(moved.y) < wxSystemSettings::GetMetric(wxSYS_DRAG_Y, this))
        return;
    dragArmed_ = false;
    // The selected channels travel as a channel selection; the frame runs the drag.
    if (listener_ != nullptr && GetSelectedCount() != 0)
        listener_->onBeginDragChannels(0);
}

void CChannelListCtrl::openSelectionMark()
{
    const int row = GetSelectionMark();
    if (row >= 0 && row < static_cast<int>(rows_.size()) && listener_ != nullptr)
        listener_->onChannelSelected(rows_[static_cast<size_t>(row)]);
}

void CChannelListCtrl::onDoubleClick(wxCommandEvent &)
{
    openSelectionMark();
}

void CChannelListCtrl::onContextMenu(wxContextMenuEvent &event)
{
    wxPoint point = event.GetPosition();
    // A click below the rows is about the list itself, not the rows selected in it.
    bool belowRows = false;
    // wxDefaultPosition means the menu came from the keyboard; then no row is hit-tested or
    // selected.
    if (point != wxDefaultPosition) {
        point = ScreenToClient(point);
        const int row = VirtualHitTest(point.y);
        belowRows = row == wxNOT_FOUND;
        // A right click on an unselected row makes it the only selection; on a selected row the
        // selection is kept.
        if (row != wxNOT_FOUND && !IsSelected(static_cast<size_t>(row))) {
            DeselectAll();
            Select(static_cast<size_t>(row), true);
        }
        if (row != wxNOT_FOUND) {
            DoSetCurrent(row);
            current_ = rows_[static_cast<size_t>(row)];
            if (listener_ != nullptr)
                listener_->onChannelSelected(current_);
        }
    } else {
        point = wxDefaultPosition;
    }
    const unsigned selected = GetSelectedCount();
    // Below the rows or with nothing selected the list's menu, with several rows the multi-channel
    // menu, otherwise the single-channel menu.
    const int menuId = belowRows || selected == 0 ? kMenuChannelEmpty
                       : selected > 1             ? kMenuChannels
                                                  : kMenuChannel;
    std::unique_ptr<wxMenu> menu = buildContextMenu(menuId);
    showPopupMenu(*this, *menu, point);
}

void CChannelListCtrl::showMenuOfCurrentRow()
{
    // The focused row's menu, below its name; the row joins the selection as a right click makes it.
    wxPoint at = wxDefaultPosition;
    const int row = currentRow();
    if (row != wxNOT_FOUND) {
        if (!IsSelected(static_cast<size_t>(row))) {
            DeselectAll();
            Select(static_cast<size_t>(row), true);
            current_ = rows_[static_cast<size_t>(row)];
            if (listener_ != nullptr)
                listener_->onChannelSelected(current_);
        }
        const wxRect rect = GetItemRect(static_cast<size_t>(row));
        // The menu opens 8 pixels right of the icon column, halfway down the row.
        at = wxPoint(rect.x + kIconColumn + 8, rect.y + rect.height / 2);
    }
    const unsigned selected = GetSelectedCount();
    // Unlike a right click there is no below-the-rows case, so the menu depends only on the
    // selection count.
    const int menuId = selected > 1 ? kMenuChannels : selected == 1 ? kMenuChannel : kMenuChannelEmpty;
    std::unique_ptr<wxMenu> menu = buildContextMenu(menuId);
    showPopupMenu(*this, *menu, at);
}

void CChannelListCtrl::onKeyDown(wxKeyEvent &event)
{
    if (isContextMenuKey(event)) {
        showMenuOfCurrentRow();
        return;
    }
    switch (event.GetKeyCode()) {
    case WXK_DELETE:
    case WXK_BACK:
        // Shift+Del is Cut and Ctrl+Del no deletion: only the bare key deletes, the others go on to the
        // window's shortcuts.
        if (event.GetModifiers() != wxMOD_NONE) {
            event.Skip();
            return;
        }
        DeleteSelected();
        return;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        if (event.AltDown()) {
            // Alt+Enter is posted as the Properties menu command to this window, so onMenu handles
            // it with the others.
            wxCommandEvent properties(wxEVT_MENU, wxIdForCommand(kCmdChannelProperties));
            wxPostEvent(this, properties);
            return;
        }
        openSelectionMark();
        return;
    case WXK_SPACE:
        // Space is consumed even when no action was set.
        if (activateHeadlines_)
            activateHeadlines_();
        return;
    default:
        event.Skip();
    }
}

// Commands act on the selection mark's channel, or on the whole selection for deletion.
void CChannelListCtrl::onMenu(wxCommandEvent &event)
{
    const int command = commandForWxId(event.GetId());
    const int mark = GetSelectionMark();
    // -1 when nothing is selected, so Properties and Copy Link do nothing.
    const channel_id_t markChannel =
        mark >= 0 && mark < static_cast<int>(rows_.size()) ? rows_[static_cast<size_t>(mark)] : -1;
    switch (command) {
    case kCmdChannelProperties:
        if (markChannel != -1 && listener_ != nullptr)
            listener_->showChannelProperties(markChannel);
        return;
    case kCmdOpenChannel:
        openSelectionMark();
        return;
    case kCmdDeleteChannel:
    case kCmdEditDelete:
        DeleteSelected();
        return;
    case kCmdCopyChannelLink: {
        ZdbChannel channel;
        if (markChannel != -1 && db_ != nullptr && db_->get_channel_without_raw(markChannel, channel)) {
            try {
                zandrel::Clipboard clipboard;
                // The clipboard gets the channel's URL as read from its record.
                clipboard.setText(channel.get_url());
            } catch (const std::runtime_error &) {
                // The clipboard is held elsewhere; nothing is copied.
            }
        }
        return;
    }
    default:
        // Refresh Channel, Copy and Paste belong to the main window.
        event.Skip();
    }
}
