// The main window: construction, layout of the panes, position, closing.
#include "ui/main_frame.h"

#include "engine/prefs.h"
#include "foundation/log_file.h"
#include "foundation/message_pump.h"
#include "foundation/zk/popup_menu.h"
#include "foundation/zk/zk_message_event.h"
#include "ui/channel_list_ctrl.h"
#include "ui/display_session.h"
#include "ui/guarded_call.h"
#include "ui/headline_list_ctrl.h"
#include "ui/import_dialog.h"
#include "ui/library_tree.h"
#include "ui/logic/frame_rect.h"
#include "ui/logic/pane_widths.h"
#include "ui/logic/session_places.h"
#include "ui/menu_builder.h"
#include "ui/modal_dialog_tracker.h"
#include "ui/panes.h"
#include "ui/res/menu_resources.h"
#include "ui/res/string_table.h"
#include "ui/res/svg_resources.h"
#include "ui/tray_menu.h"
#include "ui/window_close_watch.h"

#include "foundation/zk/zk_tool_bar.h"
#include <wx/display.h>

#include <wx/sizer.h>

#include <algorithm>
#include <gtk/gtk.h>

CMainFrame::CMainFrame() : CMainFrame(Options{})
{
}

namespace {

// The id of the window's wake-up for its inbox.
constexpr int kTakeMessagesId = 1;

} // namespace

CMainFrame::CMainFrame(Options options)
    : options_(std::move(options)),
      inbox_([this] { wxQueueEvent(this, new wxThreadEvent(wxEVT_THREAD, kTakeMessagesId)); }),
      endpoint_([this](zandrel::platform::Message &&message) { return inbox_.post(std::move(message)); })
{
    libraryPaneWidth_ = Prefs::instance().libraryPaneWidth();
    channelPaneWidth_ = Prefs::instance().channelPaneWidth();
}

CMainFrame::~CMainFrame()
{
    // Nothing posted may arrive at a half-destroyed window; then the Engine ends its threads and jobs
    // while the preferences, the log and the database are still there.
    safePointTimer_.Stop();
    inboxTimer_.Stop();
    closeWatch_.reset();
    modalDialogs_.reset();
    schedule_.reset();
    endpoint_.close();
    // The views keep pointers to the Engine's database: they go first.
    DestroyChildren();
    shutDownEngine();
}

void CMainFrame::shutDownEngine()
{
    if (engine_) {
        engine_->shutdown();
        engine_.reset();
    }
}

bool CMainFrame::Create()
{
    if (!wxFrame::Create(nullptr, wxID_ANY, wxString::FromUTF8(loadString(kStrAppTitle)), wxDefaultPosition,
                         wxSize(kDefaultFrameWidth, kDefaultFrameHeight)))
        return false;
    Bind(EVT_ZK_MESSAGE, &CMainFrame::onMessage, this);
    Bind(
        wxEVT_THREAD, [this](wxThreadEvent &) { onInboxWake(); }, kTakeMessagesId);
    inboxTimer_.SetOwner(this);
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent &) { takeMessages(); }, inboxTimer_.GetId());
    // The tray icon first: its menu's Show and Exit come back to this window as commands.
    trayTip_.update(trayTipText(loadString(kStrAppTitle), false, 0));
    if (!tray_.Create(this, "zandrel3", trayTip_.last(), loadSvgResource(trayIconName(trayIcon_)),
                      trayMenuFromResource(kMenuSysTray), false, trayThemeIcon(trayIcon_)))
        return false;
    tray_.setAvailabilityChanged([this](bool shows) { onTrayAvailabilityChanged(shows); });
    if (!createClient())
        return false;
    createMenuBar();
    createMainToolBar();
    createStatusBar();
    applyBarState();
    auto *sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(toolBar_, 0, wxEXPAND);
    sizer->Add(splitter_, 1, wxEXPAND);
    SetSizer(sizer);
    restorePosition();

    engine_ = std::make_unique<Engine>(headlineList_, this, std::string(), options_.pool);
    GetChannelList()->Attach(&engine_->database(), this);
    headlineList_->Attach(&engine_->database(), this);
    progress_ = options_.dialogs.makeProgress ? options_.dialogs.makeProgress(this) : nullptr;
    importDialog_ = new CImportDialog(this, endpoint_.target());
    if (options_.pool != nullptr)
        importDialog_->SetThreadPool(options_.pool);

    endpoint_.target().post(WM_LOAD_LIBRARY);

    // The pool's and the engine's messages come back to this window.
    threadPoolMessage_ = zandrel::platform::registerMessage(zandrel::ThreadPool::notifyMessageName);
    engineMessage_ = zandrel::platform::registerMessage(Engine::notifyMessageName);
    zandrel::ThreadPool &pool = options_.pool != nullptr ? *options_.pool : zandrel::ThreadPool::instance();
    pool.setNotifyTarget(endpoint_.target(), threadPoolMessage_);
    engine_->setNotifyTarget(endpoint_.target(), engineMessage_);

    Bind(wxEVT_SIZE, &CMainFrame::onSize, this);
    Bind(wxEVT_MOVE, &CMainFrame::onMove, this);
    positionTimer_.SetOwner(this);
    Bind(wxEVT_TIMER, &CMainFrame::onPositionTimer, this, positionTimer_.GetId());
    // Settles the place even when the window is never told of a move or size.
    positionTimer_.StartOnce(500);
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::onClose, this);
    modalDialogs_ = std::make_unique<CModalDialogTracker>();
    // When a dialog's end leaves no window active (a message box over a dialog that closes with it), the
    // window manager may give the focus to nobody: the window takes it back, with its pane.
    modalDialogs_->setFirstOpened([this] { holdToolBars(true); });
    modalDialogs_->setAllClosed([this] {
        holdToolBars(false);
        CallAfter(&CMainFrame::takeFocusBackAfterDialogs);
    });
    safePointTimer_.SetOwner(this);
    Bind(wxEVT_TIMER, &CMainFrame::onSafePointTimer, this, safePointTimer_.GetId());
    Bind(wxEVT_ICONIZE, &CMainFrame::onIconize, this);
    Bind(wxEVT_ACTIVATE, &CMainFrame::onActivate, this);
    Bind(wxEVT_CHILD_FOCUS, &CMainFrame::onChildFocus, this);
    ActivateLibraryView();
    return true;
}

bool CMainFrame::createClient()
{
    splitter_ = new CZKSplitterWnd();
    if (!splitter_->CreateStatic(this, 3))
        return false;
    channelView_ = new CChannelListView();
    libraryView_ = new CLibraryView();
    headlineView_ = new CHeadlineView();
    if (!channelView_->Create(splitter_->GetPaneParent(1)) ||
        !libraryView_->Create(splitter_->GetPaneParent(0)) ||
        !headlineView_->Create(splitter_->GetPaneParent(2)))
        return false;
    wxWindow *const panes[] = {libraryView_, channelView_, headlineView_};
    const int widths[] = {std::max(libraryPaneWidth_, 200), std::max(channelPaneWidth_, 200)};
    if (!splitter_->SetPanes(panes, widths))
        return false;
    splitter_->SetObserver(this);

    headlineList_ = headlineView_->headlines();
    const auto activate = [this] { ActivateHeadlineView(); };
    channelView_->list()->setActivateHeadlines(activate);
    channelView_->list()->setFailureReasons([this](channel_id_t cid) { return failureOf(cid); });
    CLibraryTree *tree = libraryView_->tree();
    tree->setActivateHeadlines(activate);
    tree->setCommandSink([this](int command, folder_id_t folder) { folderCommand(command, folder); });
    tree->setGuard([this](const char *where, const std::function<void()> &work) { guarded(where, work); });
    splitterCreated_ = true;
    return true;
}

CLibraryTree *CMainFrame::GetLibraryTree() const
{
    return libraryView_ != nullptr ? libraryView_->tree() : nullptr;
}

IChannelList *CMainFrame::GetChannelList() const
{
    return channelView_ != nullptr ? channelView_->list() : nullptr;
}

Zdb *CMainFrame::GetDatabase() const
{
    return engine_ ? &engine_->database() : nullptr;
}

bool CMainFrame::guarded(const char *where, const std::function<void()> &work)
{
    return guardedCall(this, options_.dialogs, where, work);
}

std::vector<int> CMainFrame::paneWidths() const
{
    if (!splitterCreated_)
        return {};
    return {splitter_->GetColumnWidth(0), splitter_->GetColumnWidth(1), splitter_->GetColumnWidth(2)};
}

bool CMainFrame::Show(bool show)
{
    // A first show under a window manager that reports frame extents is deferred by the toolkit until the
    // extents come; the window is then shown at the placeholder allocation (2x1) it got while it was
    // realised, and the menu bar, laid out in two pixels, makes GTK log a critical. With the window's own
    // size as its allocation the first layout fits and the toolkit's placeholder is not needed.
    if (show && !IsShown() && !gtk_widget_get_realized(m_widget)) {
        GtkAllocation allocation;
        gtk_widget_get_allocation(m_widget, &allocation);
        if (allocation.width <= 1) {
            const wxSize size = GetSize();
            allocation.width = std::max(size.x, 2);
            allocation.height = std::max(size.y, 1);
            gtk_widget_set_allocation(m_widget, &allocation);
        }
    }
    const bool shown = wxFrame::Show(show);
    if (show && !closeWatch_ && gtk_widget_get_window(m_widget) != nullptr)
        closeWatch_ = std::make_unique<CWindowCloseWatch>(*this, [this] { closeWhenUnanswered(); });
    return shown;
}

void CMainFrame::closeWhenUnanswered()
{
    if (isClosing())
        return;
    if (LogFile *log = LogFile::instance())
        log->log("CMainFrame: the window manager's close came while a menu held the input");
    cancelPopupMenu();
    closeOpenMenu(GetMenuBar());
    Close();
}

void CMainFrame::restorePosition()
{
    const std::vector<DisplayArea> displays = presentDisplayAreas();
    std::optional<WindowRect> rect = fitFrameRect(Prefs::instance().framePos(), displays);
    if (!rect)
        rect = defaultFrameRect(displays);
    placement_ = FramePlacement(rect);
    if (rect)
        SetSize(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    else
        Centre();
    // Maximised as it was seen last; its normal place is the one just set, for when it is restored.
    if (Prefs::instance().frameMaximized())
        Maximize(true);
}

void CMainFrame::askForPlaceAgain()
{
    // A maximised window keeps the place the window manager gives it.
    if (IsMaximized())
        return;
    // The toolkit reported a place of its own before the window manager placed the window; the window
    // asks for its place once more now that it is shown.
    if (const std::optional<WindowRect> &rect = placement_.requested())
        SetSize(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
}

void CMainFrame::storeFramePosition()
{
    if (IsIconized() || !IsShown() || !placement_.settled())
        return;
    Prefs &prefs = Prefs::instance();
    prefs.setFrameMaximized(IsMaximized());
    // A maximised window's place is the screen's: the normal place stored before stays.
    if (IsMaximized())
        return;
    // A Wayland session reports no place: the size is stored, the place stored before stays.
    const wxRect rect = GetRect();
    prefs.setFramePos(placeToStore({rect.x, rect.y, rect.GetRight() + 1, rect.GetBottom() + 1},
                                   prefs.framePos(), displayReportsPlaces(), presentDisplayAreas()));
}

void CMainFrame::layoutPanes()
{
    // The first widths are thirds of the window's real width: not before it has settled.
    if (!splitterCreated_ || ((libraryPaneWidth_ < 0 || channelPaneWidth_ < 0) && !placement_.settled()))
        return;
    const int width = splitter_->GetClientSize().x - 2 * splitter_->GetSashSize();
    if (width <= 0)
        return;
    const PaneWidths widths = ::layoutPanes(width, libraryPaneWidth_, channelPaneWidth_);
    if (widths.storeLibrary >= 0) {
        libraryPaneWidth_ = widths.storeLibrary;
        Prefs::instance().setLibraryPaneWidth(libraryPaneWidth_);
    }
    if (widths.storeChannel >= 0) {
        channelPaneWidth_ = widths.storeChannel;
        Prefs::instance().setChannelPaneWidth(channelPaneWidth_);
    }
    splitter_->SetColumnWidth(0, widths.library);
    splitter_->SetColumnWidth(1, widths.channel);
}

void CMainFrame::onSize(wxSizeEvent &event)
{
    event.Skip();
    // The splitter takes its new size first; the panes are laid out after it.
    CallAfter([this] { layoutPanes(); });
    positionTimer_.StartOnce(500);
}

void CMainFrame::onMove(wxMoveEvent &event)
{
    event.Skip();
    const wxRect rect = GetRect();
    if (placement_.moved({rect.x, rect.y, rect.GetRight() + 1, rect.GetBottom() + 1}))
        CallAfter([this] { askForPlaceAgain(); });
    positionTimer_.StartOnce(500);
}

void CMainFrame::onPositionTimer(wxTimerEvent &)
{
    if (!placement_.settled()) {
        placement_.quiet();
        layoutPanes();
    }
    storeFramePosition();
}

void CMainFrame::OnRowResized(int, int)
{
}

void CMainFrame::OnColumnResized(int size, int column)
{
    if (column == 0) {
        libraryPaneWidth_ = size;
        Prefs::instance().setLibraryPaneWidth(size);
    } else if (column == 1) {
        channelPaneWidth_ = size;
        Prefs::instance().setChannelPaneWidth(size);
    }
}

void CMainFrame::ActivateLibraryView()
{
    channelView_->SetCaptionActive(false);
    headlineView_->SetCaptionActive(false);
    libraryView_->SetCaptionActive(true);
    libraryView_->tree()->SetFocus();
}

void CMainFrame::ActivateChannelListView()
{
    libraryView_->SetCaptionActive(false);
    headlineView_->SetCaptionActive(false);
    channelView_->SetCaptionActive(true);
    channelView_->list()->SetFocus();
}

void CMainFrame::activatePane(FramePane pane)
{
    switch (pane) {
    case FramePane::libraryTree:
        ActivateLibraryView();
        break;
    case FramePane::channelList:
        ActivateChannelListView();
        break;
    case FramePane::headlines:
    case FramePane::other:
        ActivateHeadlineView();
        break;
    }
}

void CMainFrame::ActivateHeadlineView()
{
    libraryView_->SetCaptionActive(false);
    channelView_->SetCaptionActive(false);
    headlineView_->SetCaptionActive(true);
    headlineList_->SetFocus();
}

void CMainFrame::holdToolBars(bool held)
{
    // The self-drawn tool bars answer a screen reader themselves, past the toolkit's modality: while a
    // dialog holds the window they say that their buttons cannot be used and refuse their actions.
    std::vector<wxWindow *> windows{this};
    while (!windows.empty()) {
        wxWindow *window = windows.back();
        windows.pop_back();
        if (auto *bar = dynamic_cast<ZKToolBar *>(window))
            bar->SetHeld(held);
        for (wxWindow *child : window->GetChildren())
            if (!child->IsTopLevel())
                windows.push_back(child);
    }
}

void CMainFrame::onChildFocus(wxChildFocusEvent &event)
{
    event.Skip();
    if (const FramePane pane = focusedPane(); pane != FramePane::other)
        lastPane_ = pane;
}

void CMainFrame::onActivate(wxActivateEvent &event)
{
    event.Skip();
    // After the toolkit has given the window its focus back (or not).
    if (event.GetActive())
        CallAfter(&CMainFrame::givePaneFocusBack);
}

void CMainFrame::takeFocusBackAfterDialogs()
{
    // A context menu open now keeps the focus it took: moving the focus would close it.
    if (isClosing() || !IsShown() || IsIconized() || modalDialogs_->any() || popupMenuOpen())
        return;
    // Another window of the program that holds the focus (the import dialog) keeps it.
    if (wxWindow *focus = FindFocus();
        focus != nullptr && wxGetTopLevelParent(focus) != this && wxGetTopLevelParent(focus)->IsShown())
        return;
    if (!IsActive())
        Raise();
    // The pane's control takes the focus as soon as the window is active again.
    GtkWidget *focused = gtk_window_get_focus(GTK_WINDOW(GetHandle()));
    if (focused == nullptr || focusedPane() == FramePane::other)
        activatePane(lastPane_);
}

void CMainFrame::givePaneFocusBack()
{
    if (isClosing() || !IsShown() || !IsActive() || !splitterCreated_ || popupMenuOpen())
        return;
    // wx may still name the control that had the focus before a dialog took it, while the toolkit's
    // window has no focused control at all: both are asked.
    GtkWidget *focused = gtk_window_get_focus(GTK_WINDOW(GetHandle()));
    if (focused != nullptr && gtk_widget_has_focus(focused) && focusedPane() != FramePane::other)
        return;
    activatePane(lastPane_);
}

void CMainFrame::onClose(wxCloseEvent &event)
{
    // The window goes at a safe point (finishClose), never from inside a handler that work below it on
    // the stack would return into. Even a close that cannot be vetoed waits for that.
    if (event.CanVeto())
        event.Veto();
    if (!close_.request(std::chrono::steady_clock::now()))
        return;
    LogFile *log = LogFile::instance();
    if (IsRefreshing()) {
        if (log != nullptr)
            log->log("CMainFrame::OnClose(): update in progress, setting stop flag");
        closePending_ = true;
    } else if (log != nullptr) {
        log->log("CMainFrame::OnClose(): idle, closing");
    }
    positionTimer_.Stop();
    storeFramePosition();
    // A context menu open now closes as with Escape: its handler returns, and the window goes after it.
    cancelPopupMenu();
    ticker_.stop();
    schedule_.reset();
    heldBack_.clear();
    // Everything that runs is told to stop: the modal dialogs end (a folder import after its current
    // file), the conversion of an older library at its next step, the jobs and refresh threads at once.
    stopWork_ = true;
    modalDialogs_->closeAll();
    if (importDialog_ != nullptr)
        importDialog_->Hide();
    if (engine_)
        engine_->beginShutdown();
    // Meanwhile the window stays up and repaints; the timer looks for the safe point.
    safePointTimer_.Start(50);
    if (!workOnStack() &&
        close_.mayDestroy(std::chrono::steady_clock::now(), false, !engine_ || engine_->isIdle()))
        finishClose();
}

bool CMainFrame::workOnStack()
{
    return (modalDialogs_ && modalDialogs_->any()) || zandrel::nestedPumpDepth() > 0;
}

void CMainFrame::atSafePoint(std::function<void()> work)
{
    if (close_.isClosing())
        return;
    if (!workOnStack()) {
        work();
        return;
    }
    heldBack_.push_back(std::move(work));
    if (!safePointTimer_.IsRunning())
        safePointTimer_.Start(50);
}

void CMainFrame::onSafePointTimer(wxTimerEvent &)
{
    if (workOnStack())
        return;
    if (close_.isClosing()) {
        if (close_.mayDestroy(std::chrono::steady_clock::now(), false, !engine_ || engine_->isIdle()))
            finishClose();
        return;
    }
    safePointTimer_.Stop();
    std::vector<std::function<void()>> held;
    held.swap(heldBack_);
    for (const std::function<void()> &work : held)
        atSafePoint(work);
}

void CMainFrame::finishClose()
{
    safePointTimer_.Stop();
    // The ticker's last rectangle is on its way here: store it before the window stops listening.
    if (m_pendingEvents != nullptr && !m_pendingEvents->IsEmpty())
        ProcessPendingEvents();
    inboxTimer_.Stop();
    while (inbox_.drain([this](zandrel::platform::Message &message) { handleMessage(message); },
                        std::chrono::hours(1))) {
    }
    // Posts still queued are dropped from here on; the Engine goes with the window. A job that has not
    // ended by now is left to finish on its own (the program then ends without freeing what it uses).
    endpoint_.close();
    if (engine_)
        engine_->shutdown(close_.remainingWait(std::chrono::steady_clock::now()));
    progress_.reset();
    if (LogFile *log = LogFile::instance())
        log->log("CMainFrame::OnClose(): closed");
    Destroy();
}
