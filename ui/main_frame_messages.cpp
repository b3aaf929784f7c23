// The main window: messages posted to it by the Engine, the thread pool, finished channel updates (these
// three handled in main_frame_refresh.cpp), the ticker, the import dialog and itself. Each handler runs
// guarded: nothing it throws reaches the main loop.
#include "ui/main_frame.h"

#include "engine/channel_update_job.h"
#include "engine/prefs.h"
#include "engine/scheduler.h"
#include "foundation/log_file.h"
#include "foundation/zk/zk_message_event.h"
#include "model/db/zdb.h"
#include "ui/display_session.h"
#include "ui/headline_list_ctrl.h"
#include "ui/i_channel_list.h"
#include "ui/import_dialog.h"
#include "ui/library_tree.h"
#include "ui/logic/import_messages.h"
#include "ui/logic/session_places.h"
#include "ui/logic/ticker_messages.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

namespace {

// The longest the window takes posted messages at a time before it paints and takes its input again (a
// frame at 60 Hz lasts 16 ms); the rest come a moment later.
constexpr auto kMessageSlice = std::chrono::milliseconds(8);
constexpr auto kMessagePause = std::chrono::milliseconds(2);
// A frame at 60 Hz: messages that trickle in are taken at most once a frame.
constexpr auto kMessageFrame = std::chrono::milliseconds(16);

} // namespace

void CMainFrame::onMessage(ZKMessageEvent &event)
{
    handleMessage(event.message());
}

void CMainFrame::onInboxWake()
{
    // A pending take comes anyway.
    if (inboxTimer_.IsRunning())
        return;
    const auto since = std::chrono::steady_clock::now() - lastTake_;
    if (since >= kMessageFrame) {
        takeMessages();
        return;
    }
    const auto rest = std::chrono::ceil<std::chrono::milliseconds>(kMessageFrame - since);
    inboxTimer_.StartOnce(static_cast<int>(std::max<std::chrono::milliseconds::rep>(rest.count(), 1)));
}

void CMainFrame::takeMessages()
{
    lastTake_ = std::chrono::steady_clock::now();
    const bool more =
        inbox_.drain([this](zandrel::platform::Message &message) { handleMessage(message); }, kMessageSlice);
    showProgress(false);
    // Back for the rest after a pause; else for the counts the batch holds back, once they are due.
    const std::optional<std::chrono::steady_clock::duration> wait =
        more ? std::chrono::steady_clock::duration::zero()
             : progressBatch_.nextDue(std::chrono::steady_clock::now());
    if (!wait)
        return;
    const auto pause = std::chrono::ceil<std::chrono::milliseconds>(
        std::max<std::chrono::steady_clock::duration>(*wait, kMessagePause));
    inboxTimer_.StartOnce(static_cast<int>(pause.count()));
}

void CMainFrame::showProgress(bool all)
{
    guarded("CMainFrame::showProgress", [&] {
        for (const auto &[cid, updating] : progressBatch_.takeRows())
            GetChannelList()->SetChannelUpdating(cid, updating);
        const auto now = std::chrono::steady_clock::now();
        if (!all && !progressBatch_.countsDue(now))
            return;
        const ProgressBatch::Shown shown = progressBatch_.takeCounts(now);
        if (!shown.counts.empty())
            GetLibraryTree()->UpdateCountsForChannels(shown.counts);
        if (shown.status || !shown.counts.empty())
            updateStatusPanes();
    });
}

void CMainFrame::scheduleProgress()
{
    if (!inboxTimer_.IsRunning())
        inboxTimer_.StartOnce(static_cast<int>(kMessagePause.count()));
}

void CMainFrame::handleMessage(zandrel::platform::Message &message)
{
    guarded("CMainFrame::OnMessage", [&] {
        if (message.id == WM_LOAD_LIBRARY) {
            LoadLibrary();
        } else if (message.id == WM_OPEN_URL || message.id == WM_IMPORT_REQUEST) {
            // A hand-over or an import arriving in the pump of a folder import (or of any modal dialog)
            // waits until that has ended, so that no import starts inside another; a close drops it.
            auto held = std::make_shared<zandrel::platform::Message>(std::move(message));
            atSafePoint([this, held] {
                guarded("CMainFrame::OnMessage", [&] {
                    if (held->id == WM_OPEN_URL)
                        onOpenUrl(*held);
                    else
                        onImportRequest();
                });
            });
        } else if (message.id == engineMessage_ && engineMessage_ != 0) {
            if (message.wParam == Engine::writeFailed)
                onWriteFailed(message);
            else
                onEngineMessage(message.wParam, message.lParam);
        } else if (message.id == threadPoolMessage_ && threadPoolMessage_ != 0) {
            if (message.wParam == 0)
                onThreadPoolMessage(message.lParam);
        } else if (message.id == zandrel::WM_CHANNEL_UPDATE_RESULT) {
            onChannelUpdateResult(message);
        } else if (message.id == zandrel::WM_CHANNEL_IMAGES_RESULT) {
            onChannelImagesResult(message);
        } else if (message.id == WM_SCHEDULE_FIRE) {
            onScheduleFire();
        } else if (message.id == WM_SCHEDULE_TICK) {
            onScheduleTick(message.wParam, message.lParam);
        } else if (message.id == WM_TICKER_ITEM_OPENED) {
            onTickerItemOpened(message);
        } else if (message.id == WM_TICKER_RECT_CHANGED) {
            onTickerRectChanged(message);
        }
    });
}

void CMainFrame::onTickerItemOpened(const zandrel::platform::Message &message)
{
    const std::optional<TickerItem> item = tickerItemOf(message);
    if (!item)
        return;
    // Stored as an item opened from the page is, off the window's thread; the page shows it at once.
    onItemVisited(item->channelId(), item->itemId());
    headlineList_->ShowItemVisited(item->itemId());
}

void CMainFrame::onTickerRectChanged(const zandrel::platform::Message &message)
{
    const std::optional<WindowRect> rect = tickerRectOf(message);
    if (!rect)
        return;
    // Where the session reports no places, the ticker's size is stored and its place stays.
    TickerSettings settings = Prefs::instance().tickerSettings();
    settings.setRect(placeToStore(*rect, settings.rect(), displayReportsPlaces(), presentDisplayAreas()));
    Prefs::instance().setTickerSettings(settings);
}
