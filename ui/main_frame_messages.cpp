// The main window: messages posted to it by the Engine, the thread pool, finished channel updates (these
// three handled in main_frame_refresh.cpp), the ticker, the import dialog and itself. Each handler runs
// guarded: nothing it throws reaches the main loop.
#include "ui/main_frame.h"

#include "engine/channel_update_job.h"
#include "engine/prefs.h"
#include "foundation/log_file.h"
#include "foundation/zk/zk_message_event.h"
#include "model/db/zdb.h"
#include "ui/headline_list_ctrl.h"
#include "ui/import_dialog.h"
#include "ui/library_tree.h"
#include "ui/logic/import_messages.h"
#include "ui/logic/ticker_messages.h"

void CMainFrame::onMessage(ZKMessageEvent &event)
{
    zandrel::platform::Message &message = event.message();
    guarded("CMainFrame::OnMessage", [&] {
        if (message.id == WM_LOAD_LIBRARY) {
            LoadLibrary();
        } else if (message.id == WM_OPEN_URL) {
            onOpenUrl(message);
        } else if (message.id == WM_IMPORT_REQUEST) {
            onImportRequest();
        } else if (message.id == engineMessage_ && engineMessage_ != 0) {
            onEngineMessage(message.wParam, message.lParam);
        } else if (message.id == threadPoolMessage_ && threadPoolMessage_ != 0) {
            if (message.wParam == 0)
                onThreadPoolMessage(message.lParam);
        } else if (message.id == zandrel::WM_CHANNEL_UPDATE_RESULT) {
            onChannelUpdateResult(message);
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
    engine_->database().set_visited(item->itemId(), true);
    headlineList_->UpdateItem(item->itemId());
    unread_ = false;
}

void CMainFrame::onTickerRectChanged(const zandrel::platform::Message &message)
{
    const std::optional<WindowRect> rect = tickerRectOf(message);
    if (!rect)
        return;
    TickerSettings settings = Prefs::instance().tickerSettings();
    settings.setRect(*rect);
    Prefs::instance().setTickerSettings(settings);
}
