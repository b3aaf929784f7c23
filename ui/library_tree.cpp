/*
 * A wxTreeCtrl that shows the library's folders from the counts kept in counts_ rather than from
 * the database directly, inserting a folder's subfolders only when it is expanded or one of them
 * is asked for. items_ maps each inserted folder to its row, and filled_ records which parents
 * already have their children in. FillTree rebuilds everything, while the Update* methods move the
 * counts and relabel only the rows that are shown. While filling_ is set, selection changes reach
 * neither the listener nor the screen reader, and expanding a row does not write its state back.
 * Folder commands go out through sink_, and selections and drops go to listener_.
 */
#include "ui/library_tree.h"

#include "foundation/zk/wx_text.h"

#include "foundation/log_file.h"
#include "foundation/zk/accessible_name.h"
#include "foundation/zk/popup_menu.h"
#include "model/db/zdb.h"
#include "ui/channel_selection.h"
#include "ui/logic/accessible_rows.h"
#include "ui/logic/deletion_question.h"
#include "ui/logic/library_tree_model.h"
#include "ui/menu_builder.h"
#include "ui/res/command_ids.h"
#include "ui/res/menu_resources.h"
#include "ui/res/string_table.h"
#include "ui/svg_icon.h"

#include <wx/dnd.h>
#include <wx/menu.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// The folder id of an item, 64 bits wide.
class FolderData : public wxTreeItemData {
public:
    // Attached to every row the tree creates; folderOf reads it back, and the Library row carries
    // -1.
    explicit FolderData(folder_id_t fid) : fid(fid) {}
    folder_id_t fid;
};

// Channels dragged from the channel list (or anywhere offering a channel selection) onto a folder.
class ChannelDropTarget : public wxDropTarget {
public:
    // SetDataObject hands the object to the drop target; data_ keeps a typed pointer to it so
    // OnData can read the bytes that GetData filled in.
    explicit ChannelDropTarget(CLibraryTree &tree) : tree_(tree)
    {
        auto *data = new wxCustomDataObject(CChannelSelection::clipboardFormat());
        SetDataObject(data);
        data_ = data;
    }

    // Moves the drop highlight to the row under the pointer, clearing the old one first so that
    // only one row is lit at a time. Any row accepts a copy, the Library row included; its drop
    // reaches the listener as folder -1.
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult) override
    {
        int flags = 0;
        const wxTreeItemId item = tree_.HitTest(wxPoint(x, y), flags);
        if (item != highlighted_) {
            if (highlighted_.IsOk())
                tree_.SetItemDropHighlight(highlighted_, false);
            highlighted_ = item;
            if (item.IsOk())
                tree_.SetItemDropHighlight(item, true);
        }
        return item.IsOk() ? wxDragCopy : wxDragNone;
    }
    void OnLeave() override { unhighlight(); }
    // The highlight is cleared before anything can fail, so a rejected drop leaves no row lit.
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult) override
    {
        unhighlight();
        if (!GetData())
            return wxDragNone;
        int flags = 0;
        const wxTreeItemId item = tree_.HitTest(wxPoint(x, y), flags);
        CChannelSelection selection;
        if (item.IsOk() && selection.readData(*data_))
            tree_.dropChannels(item, selection.keys());
        // The source keeps its channels: they are only added to the folder.
        return wxDragNone;
    }

private:
    // Resetting highlighted_ makes the next OnDragOver treat whatever row it finds as new.
    void unhighlight()
    {
        if (highlighted_.IsOk())
            tree_.SetItemDropHighlight(highlighted_, false);
        highlighted_ = wxTreeItemId();
    }

    CLibraryTree &tree_;
    wxCustomDataObject *data_ = nullptr;
    wxTreeItemId highlighted_;
};

} // namespace

bool CLibraryTree::Create(wxWindow *parent, wxWindowID id)
{
    // With the root hidden, the Library row and the top-level folders appear as the first level.
    if (!wxTreeCtrl::Create(parent, id, wxDefaultPosition, wxDefaultSize,
                            wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_EDIT_LABELS |
                                wxTR_FULL_ROW_HIGHLIGHT | wxTR_HIDE_ROOT | wxTR_SINGLE | wxBORDER_NONE))
        return false;
    // Vector images, which the tree renders for the display's scale: crisp at scale 2.
    wxVector<wxBitmapBundle> images;
    // The order sets the image indexes: 0 is used by the Library row in FillTree, and 1 by every
    // folder in insertFolders.
    images.push_back(loadSvgIcon("LIBRARY", wxSize(16, 16)));
    images.push_back(loadSvgIcon("FOLDER", wxSize(16, 16)));
    SetImages(images);
    SetDropTarget(new ChannelDropTarget(*this));
    setAccessible(*this, AccessibleRole::Tree, toWxText(loadString(kStrCaptionLibrary)));
    // Created after the window has its accessible role; until then accessible_ is null, which
    // onFocusChange checks for.
    accessible_ = std::make_unique<AccessibleChildren>(*this, static_cast<AccessibleItemSource &>(*this));
    Bind(wxEVT_SET_FOCUS, &CLibraryTree::onFocusChange, this);
    Bind(wxEVT_KILL_FOCUS, &CLibraryTree::onFocusChange, this);
    Bind(wxEVT_TREE_SEL_CHANGED, &CLibraryTree::onSelChanged, this);
    Bind(wxEVT_TREE_ITEM_EXPANDING, &CLibraryTree::onExpanding, this);
    Bind(wxEVT_TREE_ITEM_EXPANDED, &CLibraryTree::onExpanded, this);
    Bind(wxEVT_TREE_ITEM_COLLAPSED, &CLibraryTree::onCollapsed, this);
    Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, &CLibraryTree::onBeginEdit, this);
    Bind(wxEVT_TREE_END_LABEL_EDIT, &CLibraryTree::onEndEdit, this);
    Bind(wxEVT_TREE_ITEM_RIGHT_CLICK, &CLibraryTree::onRightClick, this);
    Bind(wxEVT_TREE_KEY_DOWN, &CLibraryTree::onKeyDown, this);
    Bind(wxEVT_MENU, &CLibraryTree::onMenu, this);
    return true;
}

CLibraryTree::~CLibraryTree() = default;

// The window itself maps to the hidden root, so the Library row and the top-level folders are the
// window's accessible children.
wxTreeItemId CLibraryTree::accessibleParentItem(Key parent) const
{
    return parent == kWindow ? GetRootItem() : shownItem(parent);
}

int CLibraryTree::accessibleCount(Key parent) const
{
    const wxTreeItemId item = accessibleParentItem(parent);
    return item.IsOk() ? static_cast<int>(GetChildrenCount(item, false)) : 0;
}

// Walks the siblings from the first; an index past the last child gives nullopt. For example,
// index 2 is the third child.
std::optional<AccessibleItemSource::Key> CLibraryTree::accessibleAt(Key parent, int index) const
{
    const wxTreeItemId item = accessibleParentItem(parent);
    if (!item.IsOk() || index < 0)
        return std::nullopt;
    wxTreeItemIdValue cookie;
    wxTreeItemId child = GetFirstChild(item, cookie);
    for (int at = 0; child.IsOk() && at < index; ++at)
        child = GetNextChild(item, cookie);
    if (!child.IsOk())
        return std::nullopt;
    return folderOf(child);
}

// A parent that is the hidden root is reported as the window. The index grows by one for each
// sibling above the row.
std::optional<AccessibleItemSource::Place> CLibraryTree::accessiblePlace(Key item) const
{
    const wxTreeItemId row = shownItem(item);
    if (!row.IsOk())
        return std::nullopt;
    const wxTreeItemId parent = GetItemParent(row);
    Place place;
    place.parent = !parent.IsOk() || parent == GetRootItem() ? kWindow : folderOf(parent);
    for (wxTreeItemId before = GetPrevSibling(row); before.IsOk(); before = GetPrevSibling(before))
        ++place.index;
    return place;
}

// A folder whose row was never inserted gives an empty item.
AccessibleItem CLibraryTree::accessibleRow(folder_id_t fid) const
{
    const wxTreeItemId item = shownItem(fid);
    if (!item.IsOk())
        return {};
    AccessibleRowState state;
    state.selected = IsSelected(item);
    state.current = GetFocusedItem() == item;
    state.windowFocused = HasFocus();
    state.shown = IsShownOnScreen() && IsVisible(item);
    return libraryRowItem(GetItemText(item).utf8_string(), ItemHasChildren(item), IsExpanded(item), state);
}

// Rows that are scrolled away, sit under a collapsed folder or belong to a hidden window get an
// empty rectangle.
wxRect CLibraryTree::accessibleScreenRect(Key item) const
{
    const wxTreeItemId row = shownItem(item);
    wxRect rect;
    if (!row.IsOk() || !IsShownOnScreen() || !IsVisible(row) || !GetBoundingRect(row, rect))
        return {};
    return {ClientToScreen(rect.GetTopLeft()), rect.GetSize()};
}

void CLibraryTree::onFocusChange(wxFocusEvent &event)
{
    // Skipping first lets the tree still handle the focus change itself.
    event.Skip();
    // Focus leaves the window as it is taken down too, after the accessible children went.
    if (!accessible_)
        return;
    const wxTreeItemId item = GetFocusedItem();
    if (item.IsOk() && event.GetEventType() == wxEVT_SET_FOCUS)
        accessible_->focus(folderOf(item));
    else
        accessible_->update();
}

void CLibraryTree::Attach(Zdb *db, MObserver *listener)
{
    db_ = db;
    listener_ = listener;
}

wxTreeItemId CLibraryTree::shownItem(folder_id_t fid) const
{
    const auto it = items_.find(fid);
    return it == items_.end() ? wxTreeItemId() : it->second;
}

// A folder unknown to counts_ returns the invalid item at once; a known one whose row is missing
// gets its ancestors filled one level at a time. insertFolders does nothing for parents already in
// filled_.
wxTreeItemId CLibraryTree::itemOf(folder_id_t fid)
{
    if (const wxTreeItemId item = shownItem(fid); item.IsOk() || !counts_.contains(fid))
        return item;
    // The folders above it get their subfolders, top first; they stay as open as they were.
    for (folder_id_t up : libraryTreePathTo(counts_, fid)) {
        if (!shownItem(up).IsOk())
            return {};
        insertFolders(up);
    }
    return shownItem(fid);
}

// The hidden root has no FolderData, so it yields -1 just like the Library row and an invalid
// item.
folder_id_t CLibraryTree::folderOf(const wxTreeItemId &item) const
{
    if (!item.IsOk())
        return -1;
    const auto *data = dynamic_cast<const FolderData *>(GetItemData(item));
    return data != nullptr ? data->fid : -1;
}

// Keeps the selection and the first visible folder across a full rebuild and restores both through
// itemOf, which inserts any subfolders they need.
void CLibraryTree::FillTree()
{
    if (db_ == nullptr)
        return;
    // Read before anything is taken down: a library that cannot be read leaves the rows as they were,
    // and a tree still empty gets its "Library" row all the same.
    LibraryTreeNode library;
    try {
        counts_.load(*db_);
        library = counts_.rootNode();
    } catch (...) {
        if (!GetRootItem().IsOk()) {
            LibraryCounts none;
            const wxTreeItemId root = AddRoot("root");
            items_[-1] = AppendItem(root, toWxText(none.rootNode().text), 0, -1, new FolderData(-1));
        }
        throw;
    }
    // Set before DeleteAllItems, so the selection events raised while rows are deleted and
    // re-added reach neither the listener nor the screen reader.
    filling_ = true;
    const folder_id_t selected = GetCurrentFolderId();
    const wxTreeItemId firstVisible = GetFirstVisibleItem();
    const folder_id_t firstVisibleFolder = firstVisible.IsOk() ? folderOf(firstVisible) : -1;
    Freeze();
    DeleteAllItems();
    items_.clear();
    filled_.clear();
    const wxTreeItemId root = AddRoot("root");
    const wxTreeItemId libraryItem = AppendItem(root, toWxText(library.text), 0, -1, new FolderData(-1));
    SetItemBold(libraryItem, library.bold);
    items_[-1] = libraryItem;
    libraryTotal_ = library.count;
    insertFolders(-1);
    Thaw();
    // Runs after Thaw and while filling_ is still set, so restoring the selection does not report
    // a change.
    const wxTreeItemId reselect = itemOf(selected);
    if (reselect.IsOk())
        SelectItem(reselect);
    const wxTreeItemId top = itemOf(firstVisibleFolder);
    if (top.IsOk())
        ScrollTo(top);
    filling_ = false;
    // A client that read the tree before it was filled is told of every folder.
    accessible_->updateChildren(kWindow);
    // filled_ now also holds the parents that itemOf inserted for the selection and the scroll
    // position.
    for (folder_id_t fid : filled_)
        if (fid != -1)
            accessible_->updateChildren(fid);
}

// libraryTreeFill returns the rows to add, parents before children. It also gives the set of
// parents whose children are among them, and those parents need no expander.
void CLibraryTree::insertFolders(folder_id_t parent)
{
    if (filled_.contains(parent))
        return;
    const wxTreeItemId root = GetRootItem();
    const LibraryTreeFill fill = libraryTreeFill(counts_, parent);
    std::vector<wxTreeItemId> expand;
    for (const LibraryTreeNode &node : fill.nodes) {
        // A node whose parent row is missing goes under the hidden root rather than being dropped.
        const wxTreeItemId above = node.parent ? shownItem(*node.parent) : root;
        const wxTreeItemId item =
            AppendItem(above.IsOk() ? above : root, toWxText(node.text), 1, -1, new FolderData(node.id));
        SetItemBold(item, node.bold);
        items_[node.id] = item;
        // Its subfolders come when it is expanded.
        if (node.hasChildren && !fill.filled.contains(node.id))
            SetItemHasChildren(item, true);
        if (node.expanded && node.hasChildren)
            expand.push_back(item);
    }
    filled_.insert(fill.filled.begin(), fill.filled.end());
    // Opened once their children are in; a stored state is not stored again.
    const bool wasFilling = std::exchange(filling_, true);
    for (const wxTreeItemId &item : expand)
        Expand(item);
    filling_ = wasFilling;
}

// Fills the folder just before the tree opens it; Skip lets the expansion go on.
void CLibraryTree::onExpanding(wxTreeEvent &event)
{
    const folder_id_t fid = folderOf(event.GetItem());
    if (fid != -1 && !filled_.contains(fid)) {
        insertFolders(fid);
        accessible_->updateChildren(fid);
    }
    event.Skip();
}

folder_id_t CLibraryTree::GetCurrentFolderId() const
{
    return folderOf(GetSelection());
}

void CLibraryTree::SelectFolder(folder_id_t fid)
{
    const wxTreeItemId item = itemOf(fid);
    if (item.IsOk())
        SelectItem(item);
}

// The Library row and rows that were never shown are left alone.
void CLibraryTree::RemoveFolder(folder_id_t fid)
{
    const wxTreeItemId item = shownItem(fid);
    if (!item.IsOk() || fid == -1)
        return;
    // Forget the folder and everything below it.
    for (auto it = items_.begin(); it != items_.end();) {
        // Walks up from each mapped row to see whether it is the removed row or lies under it;
        // those entries leave both items_ and filled_.
        wxTreeItemId up = it->second;
        bool below = false;
        while (up.IsOk()) {
            if (up == item) {
                below = true;
                break;
            }
            up = GetItemParent(up);
        }
        if (below)
            filled_.erase(it->first);
        // erase returns the next iterator, so no entry is skipped.
        it = below ? items_.erase(it) : std::next(it);
    }
    Delete(item);
    accessible_->update();
    // Deleting the row can move the selection, so the listener is told the folder that is selected
    // now.
    if (listener_ != nullptr)
        listener_->onFolderSelected(GetCurrentFolderId(), -1);
}

// A folder that has no row yet is skipped; it shows the current counts from counts_ once it is
// inserted.
void CLibraryTree::showCounts(folder_id_t fid)
{
    const wxTreeItemId item = shownItem(fid);
    if (!item.IsOk())
        return;
    std::optional<LibraryTreeNode> node = fid == -1 ? counts_.rootNode() : counts_.node(fid);
    if (!node)
        return;
    if (fid == -1)
        libraryTotal_ = node->count;
    SetItemText(item, toWxText(node->text));
    SetItemBold(item, node->bold);
    accessible_->update(fid);
}

// Reloads every count, but relabels only this one row.
void CLibraryTree::UpdateFolderItem(folder_id_t fid)
{
    if (db_ == nullptr)
        return;
    counts_.load(*db_);
    showCounts(fid);
}

// Relabels each folder that holds the channel, the ids of each one's lineage, and finally the
// Library row.
void CLibraryTree::UpdateCountsForChannel(channel_id_t cid)
{
    if (db_ == nullptr)
        return;
    counts_.load(*db_);
    folder_ids_t folders;
    db_->get_folders_with_channel(cid, folders);
    folder_ids_t all = folders;
    for (folder_id_t fid : folders) {
        ZdbFolder folder;
        if (db_->get_folder(fid, folder))
            Zdb::get_lineage_ids(folder, all);
    }
    for (folder_id_t fid : all)
        showCounts(fid);
    showCounts(-1);
}

// Any change without carried counts, or one that apply cannot place, falls back to a full reload
// that also covers the changes already applied. For example, with three changes where the second
// carries none, the first is applied and then UpdateAllCounts runs.
void CLibraryTree::UpdateCountsForChannels(const CarriedCounts &changes)
{
    folder_ids_t shown;
    for (const auto &[cid, counts] : changes) {
        const std::optional<folder_ids_t> changed = counts ? counts_.apply(cid, *counts) : std::nullopt;
        if (!changed) {
            UpdateAllCounts();
            return;
        }
        shown.insert(changed->begin(), changed->end());
    }
    for (folder_id_t fid : shown)
        showCounts(fid);
    if (!changes.empty())
        showCounts(-1);
}

// Relabels every inserted row, the Library row included.
void CLibraryTree::UpdateAllCounts()
{
    if (db_ == nullptr)
        return;
    counts_.load(*db_);
    for (const auto &[fid, item] : items_)
        showCounts(fid);
}

void CLibraryTree::EditLabel()
{
    // menuItem_ is set while a folder menu is open, so Rename in that menu edits the right-clicked
    // row even when another one is selected.
    const wxTreeItemId item = menuItem_.IsOk() ? menuItem_ : GetSelection();
    if (item.IsOk())
        wxTreeCtrl::EditLabel(item);
}

void CLibraryTree::dropChannels(const wxTreeItemId &item, const channel_ids_t &cids)
{
    if (listener_ != nullptr && !cids.empty())
        listener_->onDropChannels(folderOf(item), cids);
}

// Both notifications are held back during a fill. The screen reader follows the focused row, or
// the event's row when none has the focus.
void CLibraryTree::onSelChanged(wxTreeEvent &event)
{
    if (!filling_ && accessible_) {
        const wxTreeItemId focused = GetFocusedItem().IsOk() ? GetFocusedItem() : event.GetItem();
        if (focused.IsOk())
            accessible_->focus(folderOf(focused));
    }
    if (!filling_ && listener_ != nullptr)
        listener_->onFolderSelected(folderOf(event.GetItem()), -1);
}

// Errors are logged instead of thrown, so they never leave the expand or collapse handler.
void CLibraryTree::storeExpanded(const wxTreeItemId &item, bool expanded)
{
    const folder_id_t fid = folderOf(item);
    if (filling_ || db_ == nullptr || fid == -1)
        return;
    try {
        db_->set_expanded(fid, expanded);
    } catch (const std::exception &error) {
        if (LogFile *log = LogFile::instance())
            log->logError("Cannot store the expanded state of folder %lld: %s", static_cast<long long>(fid),
                          error.what());
    }
}

void CLibraryTree::onExpanded(wxTreeEvent &event)
{
    storeExpanded(event.GetItem(), true);
    accessible_->update();
}

void CLibraryTree::onCollapsed(wxTreeEvent &event)
{
    storeExpanded(event.GetItem(), false);
    accessible_->update();
}

// The Library row and any folder the database cannot find cannot be edited. The count is removed
// from the label for the edit and comes back through UpdateFolderItem in onEndEdit.
void CLibraryTree::onBeginEdit(wxTreeEvent &event)
{
    const folder_id_t fid = folderOf(event.GetItem());
    ZdbFolder folder;
    if (fid == -1 || db_ == nullptr || !db_->get_folder(fid, folder)) {
        event.Veto();
        return;
    }
    // The editor shows the name alone, without the count.
    SetItemText(event.GetItem(), toWxText(folder.get_name()));
}

// Each path vetoes or cancels the tree's own label change, and the label is reset after the editor
// closes. The menu state is cleared because the menu's part in the edit ends here.
void CLibraryTree::onEndEdit(wxTreeEvent &event)
{
    const folder_id_t fid = folderOf(event.GetItem());
    menuItem_ = wxTreeItemId();
    menuFolder_ = -1;
    if (event.IsEditCancelled() || db_ == nullptr) {
        CallAfter([this, fid] { UpdateFolderItem(fid); });
        return;
    }
    // An edit that ends without a name changes nothing, as a cancelled one.
    const std::optional<std::string> name = folderRenameTo(event.GetLabel().utf8_string());
    if (!name) {
        event.Veto();
        CallAfter([this, fid] { UpdateFolderItem(fid); });
        return;
    }
    const auto rename = [this, fid, &name] { db_->rename_folder(fid, *name); };
    // Given a guard, the rename runs through it; without one, a failed rename is only logged.
    if (guard_) {
        guard_("CLibraryTree::OnEndLabelEdit", rename);
    } else {
        try {
            rename();
        } catch (const std::exception &error) {
            if (LogFile *log = LogFile::instance())
                log->logError("Cannot rename folder %lld: %s", static_cast<long long>(fid), error.what());
        }
    }
    // The new text with its count replaces the edited label once the editor has closed.
    event.Veto();
    CallAfter([this, fid] { UpdateFolderItem(fid); });
}

void CLibraryTree::onRightClick(wxTreeEvent &event)
{
    showFolderMenu(event.GetItem(), wxDefaultPosition);
}

// The menu's commands arrive later in onMenu, so the folder and row it was opened for are kept
// until then.
void CLibraryTree::showFolderMenu(const wxTreeItemId &item, const wxPoint &at)
{
    const folder_id_t fid = folderOf(item);
    if (!item.IsOk() || fid == -1)
        return;
    menuFolder_ = fid;
    menuItem_ = item;
    std::unique_ptr<wxMenu> menu = buildContextMenu(kMenuFolder);
    showPopupMenu(*this, *menu, at);
}

void CLibraryTree::onKeyDown(wxTreeEvent &event)
{
    const int key = event.GetKeyCode();
    if (isContextMenuKey(event.GetKeyEvent())) {
        // The menu of the focused row, shown below its name.
        const wxTreeItemId item = GetFocusedItem().IsOk() ? GetFocusedItem() : GetSelection();
        wxRect rect;
        if (item.IsOk() && GetBoundingRect(item, rect, true))
            showFolderMenu(item, wxPoint(rect.x + rect.height / 2, rect.GetBottom()));
    } else if (key == WXK_DELETE || key == WXK_BACK) {
        // Only the bare key deletes: Shift+Del is Cut.
        if (sink_ && event.GetKeyEvent().GetModifiers() == wxMOD_NONE)
            sink_(kCmdEditDelete, GetCurrentFolderId());
    } else if (key == WXK_F2) {
        // F2 always edits the selected row, even if a menu left menuItem_ set.
        menuItem_ = wxTreeItemId();
        EditLabel();
    } else if (key == WXK_SPACE) {
        if (activateHeadlines_)
            activateHeadlines_();
    } else {
        // Every other key goes on to the tree, so arrow-key navigation still works.
        event.Skip();
    }
}

void CLibraryTree::onMenu(wxCommandEvent &event)
{
    const int command = commandForWxId(event.GetId());
    // Rename leaves menuItem_ set so that EditLabel picks the menu's row; onEndEdit clears it.
    if (command == kCmdRenameFolder) {
        EditLabel();
        return;
    }
    // The folder is read before the state is reset; the commands that are not forwarded go on
    // unhandled.
    const folder_id_t folder = menuFolder_;
    menuFolder_ = -1;
    menuItem_ = wxTreeItemId();
    if (sink_ && (command == kCmdNewFolder || command == kCmdEditDelete || command == kCmdFolderRefresh ||
                  command == kCmdFolderClear)) {
        sink_(command, folder);
        return;
    }
    event.Skip();
}
