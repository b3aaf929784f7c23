#pragma once
// The channel list of the middle pane: a virtual, owner-drawn list holding only the channel ids of its
// rows. Each row is painted from the channel's record: favicon (or the format's image, or the refresh
// image while the channel updates), the name (bold when the channel has items) with the count of its
// items right-aligned, and a second line with the format and the last update time or "Updating"; a
// channel whose last refresh failed is marked on that line and says why in the row's tip.
#include "foundation/zk/accessible_children.h"
#include "foundation/zk/common/zk_window_reporter.h"
#include "ui/i_channel_list.h"
#include "ui/logic/accessible_rows.h"
#include "ui/logic/channel_row.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <wx/bitmap.h>
#include <wx/bmpbndl.h>
#include <wx/font.h>
#include <wx/vlbox.h>

class CChannelListCtrl : public wxVListBox,
                         public IChannelList,
                         public IZKReportable,
                         private AccessibleItemSource {
public:
    CChannelListCtrl() = default;
    ~CChannelListCtrl() override;
    bool Create(wxWindow *parent, wxWindowID id);

    // What the space bar asks of the main window (it activates the headline pane).
    void setActivateHeadlines(std::function<void()> activate) { activateHeadlines_ = std::move(activate); }
    // Why a channel's last refresh in this run failed (empty when it did not); asked when a row is drawn.
    void setFailureReasons(std::function<std::string(channel_id_t)> reasons)
    {
        failureReasons_ = std::move(reasons);
    }

    void Attach(Zdb *db, MObserver *listener) override;
    void RedrawChannel(channel_id_t cid) override;
    void Refresh() override;
    void DeleteSelected() override;
    unsigned GetSelection(channel_ids_t &cids) override;
    unsigned FillSelection(CChannelSelection &selection) override;
    void SelectChannel(channel_id_t cid) override;
    void ClearSelection() override;
    unsigned GetSelectedCount() override;
    wxWindow *GetWnd() override { return this; }
    void SetChannelUpdating(channel_id_t cid, bool updating) override;
    channel_id_t GetCurrentChannelId() override { return current_; }
    int GetSelectionMark() override;
    void EnsureVisible(channel_id_t cid) override;

    // The channel ids of the rows, in row order.
    const std::vector<channel_id_t> &rows() const { return rows_; }
    int rowOf(channel_id_t cid) const;
    // The row height: two text lines and 6 pixels.
    int rowHeight() const;
    // The focused row, or wxNOT_FOUND.
    int currentRow() const;
    // The texts the channel's row shows now (empty when it is not listed).
    ChannelRowText rowText(channel_id_t cid) const;
    // Reads from the library what painting the rows of one screen needs (each record and its count of
    // items), so that damage there is met by the caller, not by a paint that cannot report it. Throws
    // what the library throws.
    void readShownRows() const;
    // The rows on the screen with their texts, for the tests that read the window.
    std::vector<ZKReportedPart> ReportParts() const override;

    // The rows as a screen reader gets them (children of the list's accessibility object, keyed by the
    // channel id).
    AccessibleItem accessibleRow(channel_id_t cid) const;

protected:
    void OnDrawItem(wxDC &dc, const wxRect &rect, size_t n) const override;
    void OnDrawBackground(wxDC &dc, const wxRect &rect, size_t n) const override;
    wxCoord OnMeasureItem(size_t n) const override;

private:
    int accessibleCount(Key parent) const override;
    std::optional<Key> accessibleAt(Key parent, int index) const override;
    std::optional<Place> accessiblePlace(Key item) const override;
    AccessibleItem accessibleItem(Key item) const override { return accessibleRow(item); }
    std::uint32_t accessibleStates(Key item) const override;
    wxRect accessibleScreenRect(Key item) const override;
    // Where a listed row stands (its selection, the focus, the screen).
    AccessibleRowState accessibleRowState(int row) const;
    // Makes the row index of rows_ anew.
    void indexRows();
    void onFocusChange(wxFocusEvent &event);
    void drawRow(wxDC &dc, const wxRect &rect, size_t n) const;
    std::string failureReason(channel_id_t cid) const;
    // Shows the tip of the row under the mouse pointer (a failed channel's reason), or none.
    void updateTip(const wxPoint &point);
    void onClick(wxCommandEvent &event);
    void onDoubleClick(wxCommandEvent &event);
    void onContextMenu(wxContextMenuEvent &event);
    void onKeyDown(wxKeyEvent &event);
    // The Menu key's (and Shift+F10's) menu: the focused row's, as a right click on it shows.
    void showMenuOfCurrentRow();
    void onLeftDown(wxMouseEvent &event);
    void onMotion(wxMouseEvent &event);
    void onSysColourChanged(wxSysColourChangedEvent &event);
    void onMenu(wxCommandEvent &event);
    void openSelectionMark();
    // The favicon of the channel, decoded once per change of its bytes; null when it has none or it
    // cannot be decoded.
    const wxBitmap *favicon(channel_id_t cid, const std::vector<std::uint8_t> &bytes) const;

    struct CachedIcon {
        std::vector<std::uint8_t> bytes;
        wxBitmap bitmap;
    };

    Zdb *db_ = nullptr;
    MObserver *listener_ = nullptr;
    channel_id_t current_ = -1;
    folder_id_t folder_ = -1;
    bool folderKnown_ = false;
    std::map<channel_id_t, int> updating_;
    channel_ids_t ids_;
    std::vector<channel_id_t> rows_;
    // The row of each channel of rows_.
    std::unordered_map<channel_id_t, int> rowIndex_;
    wxFont regular_;
    wxFont bold_;
    // Measured once (0: not yet) and again after the theme or the scale changed: asking GTK for the
    // control's character height builds a style every time, and painting asks for it per row.
    mutable int rowHeight_ = 0;
    mutable std::map<channel_id_t, CachedIcon> icons_;
    // The failures to paint a row already logged.
    mutable std::set<std::string> paintFailures_;
    std::vector<wxBitmapBundle> typeImages_;
    std::function<void()> activateHeadlines_;
    std::function<std::string(channel_id_t)> failureReasons_;
    // The row whose tip shows (wxNOT_FOUND: none).
    int tipRow_ = wxNOT_FOUND;
    wxPoint dragStart_;
    bool dragArmed_ = false;
    std::unique_ptr<AccessibleChildren> accessible_;
};
