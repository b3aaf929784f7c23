// The main window: loading the library at start, the channel list and the headline page.
#include "ui/main_frame.h"

#include "foundation/log_file.h"
#include "model/db/zdb.h"
#include "model/xml_persist.h"
#include "model/zdb_converter.h"
#include "ui/channel_list_ctrl.h"
#include "ui/headline_list_ctrl.h"
#include "ui/library_tree.h"
#include "ui/logic/ticker_item.h"
#include "ui/panes.h"
#include "ui/res/string_table.h"

#include <wx/icon.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <stdexcept>

namespace {

void logLine(const char *text)
{
    if (LogFile *log = LogFile::instance())
        log->log("%s", text);
}

} // namespace

void CMainFrame::LoadLibrary()
{
    Zdb &db = engine_->database();
    bool ended = false;
    try {
        loadOrCreateDatabase();
    } catch (const ZdbException &error) {
        // A database that cannot be opened or brought up to date is never replaced or half used: the
        // user sees why and the program ends, leaving the file as it was.
        if (LogFile *log = LogFile::instance())
            log->logError("Cannot open the library database %s: %s", db.get_path().c_str(), error.what());
        db.close();
        if (options_.dialogs.showDatabaseError)
            options_.dialogs.showDatabaseError(this, error);
        ended = true;
    } catch (const std::exception &error) {
        // The older library could not be converted: nothing was stored and the next start tries again.
        if (LogFile *log = LogFile::instance())
            log->logError("Cannot convert the older library: %s", error.what());
        showProgramMessage(this, error.what(), loadString(kStrAppTitle), wxOK | wxICON_ERROR);
        ended = true;
    }
    loading_ = false;
    if (ended) {
        loadFailed_ = true;
        if (options_.onLoadFailed)
            options_.onLoadFailed();
        Close(true);
        return;
    }
    guarded("CMainFrame::LoadLibrary", [&] {
        CLibraryTree *tree = GetLibraryTree();
        tree->Attach(&db, this);
        tree->FillTree();
        folder_id_t folder = db.get_cur_fid();
        if (!tree->itemOf(folder).IsOk())
            folder = -1;
        restoring_ = true;
        tree->SelectFolder(folder);
        restoring_ = false;
        currentFolder_ = folder;
        ReloadChannelList();
        UpdateChannelCount();
        libraryLoaded_ = true;
    });
    restoring_ = false;
    if (closePending_)
        Close();
}

void CMainFrame::loadOrCreateDatabase()
{
    Zdb &db = engine_->database();
    if (db.exists()) {
        db.open();
        return;
    }
    const OlderLibraryFiles files = OlderLibraryFiles::inDataFolder();
    if (!needsOlderLibraryConversion(db, files)) {
        logLine("No library database yet: creating one");
        db.recreate();
        return;
    }
    convertOlderLibrary();
}

void CMainFrame::convertOlderLibrary()
{
    logLine("Converting the older library files");
    loading_ = true;
    wxBusyCursor wait;
    struct LoadingFlag {
        bool &flag;
        ~LoadingFlag() { flag = false; }
    } loadingFlag{loading_};
    if (progress_)
        engine_->convertOlderLibrary(*progress_, OlderLibraryFiles::inDataFolder());
    else
        throw std::runtime_error("No progress window for the library conversion");
}

void CMainFrame::ReloadChannelList()
{
    IChannelList *list = GetChannelList();
    Zdb *db = GetDatabase();
    if (list == nullptr || db == nullptr || !db->is_open())
        return;
    const channel_id_t remembered = list->GetCurrentChannelId();
    const folder_id_t folder = currentFolder_;
    channel_id_t cid = remembered;
    if (folder == -1) {
        cid = db->get_lib_sel_cid();
    } else {
        ZdbFolder record;
        if (db->get_folder(folder, record))
            cid = record.get_sel_cid();
    }
    list->Refresh();
    try {
        list->SelectChannel(cid);
    } catch (const std::invalid_argument &) {
        // The stored channel is no longer in the folder.
    }
}

void CMainFrame::RefreshChannelList()
{
    IChannelList *list = GetChannelList();
    if (list == nullptr)
        return;
    const channel_id_t shown = shownChannel_;
    list->Refresh();
    if (shown == -1)
        return;
    try {
        list->SelectChannel(shown);
    } catch (const std::invalid_argument &) {
        // The channel is no longer in the list.
    }
}

void CMainFrame::showChannel(channel_id_t cid)
{
    Zdb *db = GetDatabase();
    ZdbChannel channel;
    if (db == nullptr || !db->get_channel_without_raw(cid, channel))
        return;
    headlineView_->ShowChannelInBanner(channel, static_cast<unsigned>(db->items_in_channel(cid)));
    shownChannel_ = cid;
    headlineList_->ShowChannel(cid);
}

void CMainFrame::clearPage()
{
    headlineList_->Clear();
    headlineView_->ClearBanner();
    // The page's own record of its channel outlives Clear; the frame keeps its own.
    shownChannel_ = -1;
}

void CMainFrame::UpdateChannelCount()
{
    if (Zdb *db = GetDatabase(); db != nullptr && db->is_open())
        channelCount_ = static_cast<unsigned>(std::max(db->channel_count(), 0));
}

void CMainFrame::FillTicker()
{
    Zdb *db = GetDatabase();
    if (currentFolder_ == -1 || db == nullptr || !ticker_.isRunning())
        return;
    wxBusyCursor wait;
    channel_ids_t cids;
    db->get_channels(currentFolder_, cids);
    std::vector<TickerItem> items;
    for (channel_id_t cid : cids) {
        ZdbItems channelItems;
        db->get_items(cid, channelItems);
        for (const ZdbItem &item : channelItems) {
            if (!item.get_deleted())
                items.emplace_back(item);
        }
    }
    ticker_.addItems(items);
}

void CMainFrame::AddItemsToTicker(const item_ids_t &iids)
{
    Zdb *db = GetDatabase();
    if (db == nullptr || !ticker_.isRunning())
        return;
    std::vector<TickerItem> items;
    for (item_id_t iid : iids) {
        ZdbItem item;
        if (db->get_item(iid, item))
            items.emplace_back(item);
    }
    ticker_.addItems(items);
}

void CMainFrame::RemoveItemsFromTicker(const item_ids_t &iids)
{
    std::vector<TickerItemId> ids;
    for (item_id_t iid : iids)
        ids.emplace_back(iid);
    ticker_.removeItems(ids);
}
