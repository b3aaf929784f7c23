// The main window: loading the library at start, the channel list and the headline page.
#include "ui/main_frame.h"

#include "foundation/log_file.h"
#include "foundation/translation.h"
#include "model/db/database_set_aside.h"
#include "model/db/zdb.h"
#include "model/db/zdb_exception.h"
#include "model/xml_persist.h"
#include "model/zdb_converter.h"
#include "ui/channel_list_ctrl.h"
#include "ui/headline_list_ctrl.h"
#include "ui/library_tree.h"
#include "ui/logic/stoppable_progress.h"
#include "ui/logic/ticker_item.h"
#include "ui/panes.h"
#include "ui/res/string_table.h"

#include <wx/icon.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <optional>
#include <stdexcept>
#include <system_error>

namespace {

void logLine(const char *text)
{
    if (LogFile *log = LogFile::instance())
        log->log("%s", text);
}

// The whole of a database error, for the log only: the user reads it in plain words.
void logDatabaseError(const char *what, const std::string &path, const ZdbException &error)
{
    if (LogFile *log = LogFile::instance())
        log->logError("%s %s: %s (code %d, %s line %d, %s)", what, path.c_str(), error.what(),
                      error.get_code(), error.get_file().c_str(), error.get_line(),
                      error.get_function().c_str());
}

} // namespace

void CMainFrame::LoadLibrary()
{
    bool opened = false;
    try {
        opened = openLibraryDatabase();
    } catch (const WorkStopped &) {
        // The program closes: the conversion was rolled back, and the next start converts again.
        logLine("CMainFrame::LoadLibrary(): conversion stopped by the close");
        loading_ = false;
        return;
    }
    loading_ = false;
    if (!opened) {
        loadFailed_ = true;
        if (options_.onLoadFailed)
            options_.onLoadFailed();
        Close(true);
        return;
    }
    if (!showLibrary()) {
        loadFailed_ = true;
        if (options_.onLoadFailed)
            options_.onLoadFailed();
        Close(true);
    }
}

bool CMainFrame::showLibrary()
{
    // Damage inside a file that opened is met by whichever statement first reads the damaged pages: the
    // user is offered the same choice as for a file that does not open at all.
    std::optional<ZdbException> damage;
    guarded("CMainFrame::LoadLibrary", [&] {
        try {
            fillFromLibrary();
        } catch (const ZdbException &error) {
            restoring_ = false;
            if (!databaseLooksDamaged(error.get_code()))
                throw;
            damage = error;
        }
    });
    restoring_ = false;
    // The windows of the start (a conversion's progress, a question) may have taken the focus with them.
    if (!damage) {
        CallAfter(&CMainFrame::givePaneFocusBack);
        return true;
    }
    if (!setAsideDamagedDatabase(*damage) || !createNewLibrary())
        return false;
    guarded("CMainFrame::LoadLibrary", [&] { fillFromLibrary(); });
    restoring_ = false;
    CallAfter(&CMainFrame::givePaneFocusBack);
    return true;
}

void CMainFrame::fillFromLibrary()
{
    Zdb &db = engine_->database();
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
    // The list reads its records only when it paints, where damage cannot be reported: the start reads
    // them now.
    channelView_->list()->readShownRows();
    UpdateChannelCount();
    libraryLoaded_ = true;
}

bool CMainFrame::openLibraryDatabase()
{
    Zdb &db = engine_->database();
    if (db.exists())
        return openExistingDatabase();
    if (!needsOlderLibraryConversion(db, OlderLibraryFiles::inDataFolder())) {
        logLine("No library database yet: creating one");
        return createNewLibrary();
    }
    return convertOrStartAnew();
}

bool CMainFrame::openExistingDatabase()
{
    Zdb &db = engine_->database();
    try {
        db.open();
        return true;
    } catch (const ZdbException &error) {
        if (!setAsideDamagedDatabase(error))
            return false;
    }
    return createNewLibrary();
}

bool CMainFrame::setAsideDamagedDatabase(const ZdbException &error)
{
    // A database that cannot be opened, brought up to date or read is never changed or half used: the user
    // reads why, and a damaged file is only moved aside, and only when the user asks.
    Zdb &db = engine_->database();
    logDatabaseError("Cannot open the library database", db.get_path(), error);
    db.close();
    const std::string path = db.get_path();
    const std::string aside = setAsideName(path);
    if (!askStartUpProblem(databaseOpenProblem(path, error.get_code(), aside)))
        return false;
    try {
        setAsideDatabase(path, aside);
    } catch (const std::system_error &failure) {
        if (LogFile *log = LogFile::instance())
            log->logError("Cannot set the library database aside as %s: %s", aside.c_str(), failure.what());
        askStartUpProblem(setAsideFailedProblem(path, aside, failure.code().message()));
        return false;
    }
    if (LogFile *log = LogFile::instance())
        log->log("The damaged library database was renamed to %s; starting with a new library",
                 aside.c_str());
    return true;
}

bool CMainFrame::convertOrStartAnew()
{
    const std::string path = engine_->database().get_path();
    StartUpProblem problem;
    try {
        convertOlderLibrary();
        return true;
    } catch (const WorkStopped &) {
        throw; // the program closes: not a failure to ask about
    } catch (const OlderLibraryError &error) {
        // Nothing was stored and the older files are as they were: the next start tries again.
        if (LogFile *log = LogFile::instance())
            log->logError("Cannot convert the older library: %s", error.what());
        problem = olderFileProblem(error.file(), error.reason());
    } catch (const ZdbException &error) {
        logDatabaseError("Cannot convert the older library into", path, error);
        problem = conversionDatabaseProblem(path, plainDatabaseReason(error.get_code()));
    } catch (const std::exception &error) {
        if (LogFile *log = LogFile::instance())
            log->logError("Cannot convert the older library: %s", error.what());
        problem = conversionDatabaseProblem(path, translate("an unexpected error occurred"));
    }
    if (!askStartUpProblem(problem))
        return false;
    logLine("Starting with a new library; the older library files stay as they are");
    return createNewLibrary();
}

bool CMainFrame::createNewLibrary()
{
    Zdb &db = engine_->database();
    try {
        db.recreate();
        return true;
    } catch (const ZdbException &error) {
        logDatabaseError("Cannot create the library database", db.get_path(), error);
        db.close();
        askStartUpProblem(newLibraryFailedProblem(db.get_path(), error.get_code()));
        return false;
    }
}

bool CMainFrame::askStartUpProblem(const StartUpProblem &problem)
{
    return options_.dialogs.askStartUpProblem && options_.dialogs.askStartUpProblem(this, problem);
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
    if (progress_) {
        // A close during the conversion stops it at its next step (WorkStopped).
        StoppableProgress progress(*progress_, [this] { return stopWork_; });
        engine_->convertOlderLibrary(progress, OlderLibraryFiles::inDataFolder());
    } else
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
    const channel_id_t shown = shownChannel();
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
    headlineView_->ShowChannelInBanner(channel, static_cast<unsigned>(db->items_in_channel(cid)),
                                       failureOf(cid));
    headlineList_->ShowChannel(cid);
}

void CMainFrame::clearPage()
{
    headlineList_->Clear();
    headlineView_->ClearBanner();
}

channel_id_t CMainFrame::shownChannel() const
{
    return headlineView_ != nullptr ? headlineView_->GetShownChannelId() : -1;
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
