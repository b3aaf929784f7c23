#include "ui/logic/headline_ui.h"

#include "foundation/translation.h"
#include "foundation/url_utils.h"
#include "model/db/zdb.h"
#include "ui/logic/headline_link.h"
#include "ui/res/command_ids.h"
#include "ui/res/menu_resources.h"
#include "ui/res/string_table.h"

#include <filesystem>
#include <system_error>

namespace {

// The running program's file name without its folder.
std::string moduleFileName()
{
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : exe.filename().string();
}

std::string lockLinkId(int index, item_id_t iid)
{
    return "do:lock" + std::to_string(index) + ":" + std::to_string(iid);
}

} // namespace

HeadlineUi::HeadlineUi() : HeadlineUi(HeadlinePageModel())
{
}

HeadlineUi::HeadlineUi(HeadlinePageModel model) : model_(std::move(model))
{
    model_.setModuleName(moduleFileName());
}

void HeadlineUi::Attach(Zdb *db, MObserver *listener)
{
    db_ = db;
    listener_ = listener;
}

void HeadlineUi::setBusy(bool busy)
{
    if (busy_ == busy)
        return;
    busy_ = busy;
    onBusyChanged(busy);
}

namespace {

// Hands the model's document to the surface.
class ToSurface : public HeadlinePageSink {
public:
    ToSurface(std::function<void(std::string)> document, std::function<void(std::string)> piece)
        : document_(std::move(document)), piece_(std::move(piece))
    {
    }
    void document(std::string html) override { document_(std::move(html)); }
    void piece(std::string html) override { piece_(std::move(html)); }

private:
    std::function<void(std::string)> document_;
    std::function<void(std::string)> piece_;
};

} // namespace

void HeadlineUi::Clear()
{
    pageShown_ = false;
    ++page_;
    model_.clear();
    clearDocument();
}

void HeadlineUi::ShowChannel(channel_id_t cid)
{
    cid_ = cid;
    pageShown_ = true;
    setBusy(true);
    struct BusyGuard {
        HeadlineUi *ui;
        ~BusyGuard() { ui->setBusy(false); }
    } guard{this};
    const std::uint64_t page = ++page_;
    // The first screen of items and the empty groups of the others go out as the document at once; a group
    // is built when the page asks for it. The last groups are built on the next turn, so that the page's
    // end is where the End key takes the view.
    ToSurface toSurface([this](std::string html) { writeDocument(html); }, [](std::string) {});
    if (!model_.beginPage(*db_, cid, toSurface) || page != page_)
        return;
    if (!watchGroups(page)) {
        buildGroupsLater(0);
        return;
    }
    const std::size_t groups = model_.groupCount();
    buildGroupsLater(groups - std::min(groups, lastGroupsBuilt));
}

void HeadlineUi::buildGroupsLater(std::size_t from)
{
    const std::uint64_t page = page_;
    runLater([this, page, from] {
        if (page != page_)
            return;
        const std::size_t to = std::min(model_.groupCount(), from + groupsPerTurn);
        for (std::size_t group = from; group < to; ++group)
            buildGroup(group);
        if (to < model_.groupCount())
            buildGroupsLater(to);
    });
}

void HeadlineUi::buildGroup(std::size_t group)
{
    if (group >= model_.groupCount() || model_.isGroupBuilt(group))
        return;
    fillGroup(itemGroupElementId(group), model_.buildGroupSlices(*db_, group));
}

void HeadlineUi::groupNearView(std::uint64_t page, std::size_t group)
{
    if (page == page_ && pageShown_)
        buildGroup(group);
}

void HeadlineUi::revealText(std::string_view text)
{
    if (!pageShown_)
        return;
    for (std::size_t group : model_.unbuiltGroupsWithText(*db_, text))
        buildGroup(group);
}

void HeadlineUi::revealItem(item_id_t iid)
{
    if (const std::optional<std::size_t> group = model_.groupOf(iid))
        buildGroup(*group);
}

bool HeadlineUi::scrollToItem(item_id_t iid)
{
    if (!pageShown_ || !model_.contains(iid))
        return false;
    revealItem(iid);
    scrollToElement(itemElementId(iid));
    return true;
}

void HeadlineUi::revealAll()
{
    if (!pageShown_)
        return;
    for (std::size_t group = 0; group < model_.groupCount(); ++group)
        buildGroup(group);
}

void HeadlineUi::Refresh()
{
    if (cid_ == -1)
        Clear();
    else
        ShowChannel(cid_);
}

bool HeadlineUi::UpdateItem(item_id_t iid)
{
    return updateItem(iid, false);
}

bool HeadlineUi::ShowItemVisited(item_id_t iid)
{
    return updateItem(iid, true);
}

bool HeadlineUi::updateItem(item_id_t iid, bool visited)
{
    // The page model knows which items are on the page: an item that is not there costs no query.
    if (!model_.contains(iid))
        return false;
    // An item of a group not built yet shows as it is when its group is built.
    if (const std::optional<std::size_t> group = model_.groupOf(iid); group && !model_.isGroupBuilt(*group))
        return true;
    ZdbItem item;
    if (!db_->get_item(iid, item))
        return false;
    if (visited)
        item.set_visited(true);
    return replaceElement(itemElementId(iid), model_.renderItem(item));
}

bool HeadlineUi::OnBeforeNavigate(const std::string &url, bool userInitiated)
{
    const HeadlineLink link = parseHeadlineLink(url);
    if (link.kind == HeadlineLink::Kind::Blank)
        return true;
    if (!userInitiated)
        return false;
    switch (link.kind) {
    case HeadlineLink::Kind::Goto:
        OpenItemLink(link.idText, link.address);
        break;
    case HeadlineLink::Kind::Do:
        dispatchDoCommand(link.command, link.idText);
        break;
    case HeadlineLink::Kind::External:
        openAddress(link.address);
        break;
    case HeadlineLink::Kind::Anchor:
        scrollToElement(link.address);
        break;
    case HeadlineLink::Kind::Bare:
        OpenItemLink({}, link.address);
        break;
    case HeadlineLink::Kind::DoIgnored:
    case HeadlineLink::Kind::Blank:
        break;
    }
    return false;
}

void HeadlineUi::OnNewWindow(const std::string &url, bool userInitiated)
{
    // Never a blank window either: the page has no use for one.
    if (url != "about:blank")
        OnBeforeNavigate(url, userInitiated);
}

bool HeadlineUi::openAddress(const std::string &url, std::optional<std::pair<channel_id_t, item_id_t>> item)
{
    const std::optional<std::string> checked = checkedUrl(url, UrlSchemes::WebAndMail);
    if (!checked)
        return false;
    const unsigned request = ++nextOpen_;
    pendingOpens_[request] = PendingOpen{*checked, item};
    openExternal(*checked, request);
    return true;
}

void HeadlineUi::OpenItemLink(const std::string &idText, const std::string &address)
{
    // An address the allow-list refuses opens nothing, so the item is not marked visited either; nor is
    // one for which no browser could be started (linkOpened).
    openAddress(address, std::make_pair(cid_, readItemId(idText)));
}

void HeadlineUi::linkOpened(unsigned request, bool opened)
{
    const auto found = pendingOpens_.find(request);
    if (found == pendingOpens_.end())
        return;
    const PendingOpen open = std::move(found->second);
    pendingOpens_.erase(found);
    if (!opened) {
        tellUser(linkNotOpenedMessage(open.url));
        return;
    }
    if (!open.item)
        return;
    // The channel of the click, also when another one is shown by now (then its page is not touched).
    const auto [cid, iid] = *open.item;
    if (listener_ != nullptr)
        listener_->onItemVisited(cid, iid);
    // Shown visited at once: the mark may reach the library a moment later.
    if (cid == cid_)
        ShowItemVisited(iid);
}

std::string linkNotOpenedMessage(const std::string &url)
{
    // A very long address is cut: the message is read, not copied from.
    constexpr std::size_t kShown = 200;
    const std::string shown = url.size() > kShown ? url.substr(0, kShown) + "..." : url;
    return translate(
               "The link could not be opened: no web browser or mail program could be started for it.\n\n") +
           shown +
           translate(
               "\n\nSet up a default web browser (and mail program) for your desktop, or copy the link and "
               "open it yourself.");
}

void HeadlineUi::dispatchDoCommand(const std::string &name, const std::string &idText)
{
    try {
        if (name == "del")
            DeleteItemElement(idText, false);
        else if (name == "delb")
            DeleteItemElement(idText, true);
        else if (name == "clr")
            ClearChannel();
        else if (name == "menu")
            ShowItemMenu(idText);
        else if (name == "lock")
            ToggleItemLock(idText);
    } catch (const ZdbException &) {
        throw; // the caller reports database errors
    } catch (const std::exception &) {
        // A failed page change is not worth a message; the page stays as it was.
    }
}

void HeadlineUi::DeleteItemElement(const std::string &idText, bool bottom)
{
    // The element's id is built from the text as the link gave it, like a lookup by id would.
    const item_id_t iid = readItemId(idText);
    if (idText != std::to_string(iid) || !model_.contains(iid))
        return;
    if (!removeElement(itemElementId(iid), bottom))
        return;
    model_.remove(iid);
    if (listener_ != nullptr) {
        listener_->onItemDeleted(cid_, iid);
        listener_->onItemsDeleted(cid_, item_ids_t{iid});
    }
}

void HeadlineUi::ToggleItemLock(const std::string &idText)
{
    const item_id_t iid = readItemId(idText);
    const bool locked = !db_->is_locked(iid);
    db_->set_locked(iid, locked);
    UpdateLockLink(iid, 0, locked);
    UpdateLockLink(iid, 1, locked);
}

void HeadlineUi::UpdateLockLink(item_id_t iid, int index, bool locked)
{
    setLockLink(lockLinkId(index, iid), lockLinkText(locked), locked);
}

void HeadlineUi::ShowItemMenu(const std::string &idText, std::optional<std::pair<int, int>> screenPoint)
{
    menuItemId_ = idText;
    popupMenu(kMenuItem, screenPoint);
}

void HeadlineUi::ClearChannel()
{
    db_->clear_channel(cid_);
    Refresh();
    if (listener_ != nullptr)
        listener_->onChannelCleared(cid_);
}

bool HeadlineUi::OnCommand(int id, long param)
{
    switch (id) {
    case kCmdChannelProperties:
        ShowChannelProperties();
        return true;
    case kCmdRefreshChannel:
        // Refreshing is the frame's job.
        forwardCommand(id, param);
        return true;
    case kCmdCopyChannelLink:
        CopyChannelLink();
        return true;
    case kCmdCopyItemLink:
        CopyItemLink();
        return true;
    case kCmdClearChannel:
        ClearChannel();
        return true;
    case kCmdChannelMenu: {
        const auto bits = static_cast<unsigned long>(param);
        const auto signed16 = [](unsigned long v) {
            return static_cast<int>(static_cast<std::int16_t>(v & 0xFFFF));
        };
        popupMenu(kMenuChannelHtml, std::pair(signed16(bits), signed16(bits >> 16)));
        return true;
    }
    case kCmdDeleteChannel:
        DeleteChannel();
        return true;
    default:
        return false;
    }
}

void HeadlineUi::ShowChannelProperties()
{
    if (cid_ != -1 && listener_ != nullptr)
        listener_->showChannelProperties(cid_);
}

void HeadlineUi::CopyChannelLink()
{
    ZdbChannel channel;
    if (cid_ != -1 && db_->get_channel(cid_, channel))
        copyToClipboard(channel.get_url());
}

void HeadlineUi::CopyItemLink()
{
    ZdbItem item;
    if (cid_ != -1 && !menuItemId_.empty() && db_->get_item(readItemId(menuItemId_), item))
        copyToClipboard(item.get_url());
}

void HeadlineUi::DeleteChannel()
{
    if (cid_ == -1 || listener_ == nullptr)
        return;
    const channel_ids_t cids{cid_};
    bool alsoFromLibrary = false;
    if (listener_->confirmDeleteChannels(cids, alsoFromLibrary))
        listener_->deleteChannels(cids, false, alsoFromLibrary);
}
