#pragma once
// The library tree of the left pane: "Library" at the top with the number of undeleted items in the
// library, and the folders of the database beside it, each with the number of undeleted items in it and
// below it, bold when there are any. Selecting an item makes it the current folder; folder names are
// edited in place (F2); expanding a folder is remembered; channels dropped on a folder are added to it. A
// row whose name the pane's edge cuts shows the whole name in a tip (the toolkit's tree does that).
// Filling it costs what it shows: a folder's subfolders are inserted when it is expanded (or when one of
// them is asked for), a collapsed folder with subfolders shows an expander until then.
#include "engine/m_observer.h"
#include "foundation/zk/accessible_children.h"
#include "model/db/zdb.h"
#include "model/db/zdb_ids.h"
#include "ui/logic/library_tree_model.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <wx/treectrl.h>

class CLibraryTree : public wxTreeCtrl, private AccessibleItemSource {
public:
    CLibraryTree() = default;
    ~CLibraryTree() override;
    bool Create(wxWindow *parent, wxWindowID id);

    // Hands a command of the folder menu (New Folder, Delete, Refresh, Clear) or a key's command to the
    // main window, with the folder it concerns.
    using CommandSink = std::function<void(int command, folder_id_t folder)>;
    void setCommandSink(CommandSink sink) { sink_ = std::move(sink); }
    void setActivateHeadlines(std::function<void()> activate) { activateHeadlines_ = std::move(activate); }
    // Runs the tree's own database work so that nothing it throws leaves an event handler.
    using Guard = std::function<void(const char *where, const std::function<void()> &work)>;
    void setGuard(Guard guard) { guard_ = std::move(guard); }

    void Attach(Zdb *db, MObserver *listener);
    void FillTree();
    // The folder of the selected item; -1 when none is selected or "Library" is.
    folder_id_t GetCurrentFolderId() const;
    void SelectFolder(folder_id_t fid);
    void RemoveFolder(folder_id_t fid);
    void UpdateCountsForChannel(channel_id_t cid);
    // The same for the channels of finished refreshes, from the counts each carried, without a query;
    // every count from the database when one does not suffice (or none was carried). Each folder's
    // label is set once however many of its channels changed.
    using CarriedCounts = std::vector<std::pair<channel_id_t, std::optional<Zdb::ChannelCounts>>>;
    void UpdateCountsForChannels(const CarriedCounts &changes);
    void UpdateAllCounts();
    // Starts editing the menu folder's label, or the selected item's.
    void EditLabel();

    // The item of a folder (-1: "Library"), the folders above it given their subfolders first when they
    // had none yet; invalid when there is no such folder.
    wxTreeItemId itemOf(folder_id_t fid);
    folder_id_t folderOf(const wxTreeItemId &item) const;
    int libraryTotal() const { return libraryTotal_; }
    // Adds channels to a folder as a drop does (MObserver::onDropChannels).
    void dropChannels(const wxTreeItemId &item, const channel_ids_t &cids);

    // A row as a screen reader gets it (a child of the tree's accessibility object, or of its folder's
    // row, keyed by the folder id; -1 is Library).
    AccessibleItem accessibleRow(folder_id_t fid) const;

private:
    int accessibleCount(Key parent) const override;
    std::optional<Key> accessibleAt(Key parent, int index) const override;
    std::optional<Place> accessiblePlace(Key item) const override;
    AccessibleItem accessibleItem(Key item) const override { return accessibleRow(item); }
    std::uint32_t accessibleStates(Key item) const override { return accessibleRow(item).states; }
    wxRect accessibleScreenRect(Key item) const override;
    // The tree item below which an accessible parent's rows are (invalid when there is none).
    wxTreeItemId accessibleParentItem(Key parent) const;
    void onFocusChange(wxFocusEvent &event);
    // The item of a folder as the tree holds it now (invalid when it was not inserted).
    wxTreeItemId shownItem(folder_id_t fid) const;
    // Inserts what the kept counts show below `parent` (-1: the top level), opening the folders stored
    // expanded among them.
    void insertFolders(folder_id_t parent);
    void onExpanding(wxTreeEvent &event);
    void UpdateFolderItem(folder_id_t fid);
    // Shows a folder's (or the library's) item as the kept counts have it.
    void showCounts(folder_id_t fid);
    void onSelChanged(wxTreeEvent &event);
    void onExpanded(wxTreeEvent &event);
    void onCollapsed(wxTreeEvent &event);
    void onBeginEdit(wxTreeEvent &event);
    void onEndEdit(wxTreeEvent &event);
    void onRightClick(wxTreeEvent &event);
    // The folder menu of a row (none for the library's own row), at a point of the tree or the pointer.
    void showFolderMenu(const wxTreeItemId &item, const wxPoint &at);
    void onKeyDown(wxTreeEvent &event);
    void onMenu(wxCommandEvent &event);
    void storeExpanded(const wxTreeItemId &item, bool expanded);

    Zdb *db_ = nullptr;
    MObserver *listener_ = nullptr;
    std::map<folder_id_t, wxTreeItemId> items_;
    // The folders whose subfolders are inserted (-1: the top level).
    folder_ids_t filled_;
    bool filling_ = false;
    folder_id_t menuFolder_ = -1;
    wxTreeItemId menuItem_;
    int libraryTotal_ = 0;
    // What the items show: read when the tree is filled or the window changed the library, then moved by
    // the refreshes' results.
    LibraryCounts counts_;
    CommandSink sink_;
    std::function<void()> activateHeadlines_;
    Guard guard_;
    std::unique_ptr<AccessibleChildren> accessible_;
};
