#pragma once
// The behaviour of the headline view without its window: the MHeadlineUi operations, the decisions on
// every address the page is about to load, the page's link commands ("goto", "do:lock", "do:del",
// "do:delb", "do:clr", "do:menu", anchors) and the commands of the headline pane's tool bar and its two
// context menus. The window (CHeadlineListCtrl over a web view) supplies the page surface below; a test
// supplies a fake one.
//
// Only the page's own links act, and only as the user clicked them: every navigation but "about:blank"
// is cancelled; an address leaves the program only when it is a web or mail address, through the link
// opener's allow-list.

#include "engine/m_headline_ui.h"
#include "engine/m_observer.h"
#include "ui/logic/headline_page_model.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class HeadlineUi : public MHeadlineUi {
public:
    HeadlineUi();
    explicit HeadlineUi(HeadlinePageModel model);

    void Attach(Zdb *db, MObserver *listener) override;
    void Clear() override;
    void ShowChannel(channel_id_t cid) override;
    void Refresh() override;
    bool UpdateItem(item_id_t iid) override;
    // Shows the item visited, whether or not its mark has reached the library yet (it is stored off the
    // window's thread); false when it is not on the page.
    bool ShowItemVisited(item_id_t iid);
    channel_id_t GetChannelId() const override { return cid_; }
    // The channel the page shows now: the one last given to ShowChannel, -1 once Clear has blanked the
    // page (GetChannelId keeps it, for Refresh). The window asks this, and keeps no record of its own.
    channel_id_t shownChannelId() const { return pageShown_ ? cid_ : -1; }

    // Decides on an address the page is about to load (UTF-8) and runs its link; true only for
    // "about:blank", which may load. userInitiated is false for a navigation the user did not start
    // (nothing is run for it).
    bool OnBeforeNavigate(const std::string &url, bool userInitiated = true);
    // A link that asks for a new window: handled like a navigation, never opening a window.
    void OnNewWindow(const std::string &url, bool userInitiated = true);

    // The commands of the tool bar and the context menus; false for any other id. param carries the
    // menu position of the Channel Menu command: x in the low, y in the high 16 bits.
    bool OnCommand(int id, long param = 0);

    // The link roads. An item is marked visited only once its address was opened.
    void OpenItemLink(const std::string &idText, const std::string &address);
    // The window's answer to openExternal: whether the address was opened. When it was not, the user is
    // told; when it was an item's, the item is marked visited now.
    void linkOpened(unsigned request, bool opened);
    void dispatchDoCommand(const std::string &name, const std::string &idText);
    void DeleteItemElement(const std::string &idText, bool bottom);
    void ToggleItemLock(const std::string &idText);
    void UpdateLockLink(item_id_t iid, int index, bool locked);
    // At a screen point when given (the focused link's, for the keyboard), else where the pointer is.
    void ShowItemMenu(const std::string &idText,
                      std::optional<std::pair<int, int>> screenPoint = std::nullopt);
    void ClearChannel();

    // The commands.
    void ShowChannelProperties();
    void CopyChannelLink();
    void CopyItemLink();
    void DeleteChannel();

    bool isBusy() const { return busy_; }

    // The groups of items of a big page (HeadlinePageModel): each is built when the page asks for it, as
    // it comes near the view. The page's request names the page it was made for: one of an older page
    // (or of a page cleared since) builds nothing.
    void groupNearView(std::uint64_t page, std::size_t group);
    // Builds the groups whose text holds the text (a search of the page then finds every match).
    void revealText(std::string_view text);
    // Builds the group that holds the item, so that it can be scrolled to.
    void revealItem(item_id_t iid);
    // Scrolls the item to the top of the view (its group built first); false when it is not on the page.
    bool scrollToItem(item_id_t iid);
    // Builds every group of the page.
    void revealAll();
    // Groups built on each later turn of the event loop when the window cannot hear the page's requests.
    static constexpr std::size_t groupsPerTurn = 10;
    // The last groups of a page are built at once: the page's end is then exact, where the End key lands.
    static constexpr std::size_t lastGroupsBuilt = 2;
    const HeadlinePageModel &pageModel() const { return model_; }
    HeadlinePageModel &pageModel() { return model_; }

protected:
    ~HeadlineUi() override = default;

    // --- The page surface, supplied by the window ------------------------------------------------------
    // Shows a whole new page.
    virtual void writeDocument(const std::string &page) = 0;
    // Has the page (the one written last, once it has loaded) ask for each of its empty groups of items
    // when it comes near the view, through groupNearView(page, group); false when the window cannot
    // hear the page (then every group is built without being asked for).
    virtual bool watchGroups(std::uint64_t page) = 0;
    // Fills the empty group with that id with its items' markup, after everything asked for before (a
    // page still loading gets it once it has loaded). The text is the surface's to keep or drop.
    virtual void fillGroup(const std::string &id, std::vector<std::string> slices) = 0;
    // Runs the work on a later turn of the window's event loop (never inside this call).
    virtual void runLater(std::function<void()> work) = 0;
    // Shows a blank page.
    virtual void clearDocument() = 0;
    // Replaces the element with that id by the HTML; false when there is no such element.
    virtual bool replaceElement(const std::string &id, const std::string &html) = 0;
    // Removes the element (scrolled to the top first when scrollFirst); false when there is none.
    virtual bool removeElement(const std::string &id, bool scrollFirst) = 0;
    // Relabels a lock link ("do:lock0:<id>" or "do:lock1:<id>"); nothing when it is missing.
    virtual void setLockLink(const std::string &id, const std::string &label, bool locked) = 0;
    // Scrolls the element into view, aligned at the top; nothing when it is missing.
    virtual void scrollToElement(const std::string &id) = 0;
    // Shows a context menu (menu resource id) at the mouse position, or at the given screen point.
    virtual void popupMenu(int menuId, std::optional<std::pair<int, int>> screenPoint) = 0;
    // Hands an address that passed the allow-list to the system's browser or mail program. The window
    // answers with linkOpened(request, opened) on this thread, at once or later (the system's opener
    // may take a while to say whether a browser could be started).
    virtual void openExternal(const std::string &url, unsigned request) = 0;
    // Shows the user a message (a link that could not be opened).
    virtual void tellUser(const std::string &message) = 0;
    // Puts the text on the clipboard.
    virtual void copyToClipboard(const std::string &text) = 0;
    // Hands a command on to the frame the view lives in.
    virtual void forwardCommand(int id, long param) = 0;
    // The busy state changed (the window shows the wait cursor while busy).
    virtual void onBusyChanged(bool busy) = 0;

    Zdb *database() const { return db_; }
    MObserver *listener() const { return listener_; }

private:
    // Shows the item as the library holds it, or visited when `visited` (its mark may not be stored yet).
    bool updateItem(item_id_t iid, bool visited);
    // An address handed to the system, waiting for the opener's answer; an item's is marked visited.
    struct PendingOpen {
        std::string url;
        std::optional<std::pair<channel_id_t, item_id_t>> item;
    };

    // Hands the address to the system when the allow-list takes it; false when it refuses it.
    bool openAddress(const std::string &url, std::optional<std::pair<channel_id_t, item_id_t>> item = {});
    void setBusy(bool busy);
    // Builds the group and hands it to the page, unless it was built before.
    void buildGroup(std::size_t group);
    // Builds the groups from `from` on in steps on later turns, unless another page came since.
    void buildGroupsLater(std::size_t from);

    HeadlinePageModel model_;
    Zdb *db_ = nullptr;
    MObserver *listener_ = nullptr;
    channel_id_t cid_ = -1;
    // Whether the page shows cid_ (false before the first ShowChannel and after Clear).
    bool pageShown_ = false;
    // Counts the pages shown (and cleared), so that the rest of an older one is not built.
    std::uint64_t page_ = 0;
    bool busy_ = false;
    std::string menuItemId_;
    std::map<unsigned, PendingOpen> pendingOpens_;
    unsigned nextOpen_ = 0;
};

// What the user reads when no browser or mail program could be started for a link.
std::string linkNotOpenedMessage(const std::string &url);
