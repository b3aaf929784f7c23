#pragma once
// The main window: the library tree, the channel list and the headline pane side by side in a splitter,
// the main tool bar and the status bar. It owns the Engine and the ticker manager, loads the library once
// it is shown, keeps the views in step as the user selects, opens and deletes (MObserver), and saves its
// position and pane widths.
//
// The file is split by feature: main_frame.cpp (construction, layout, closing), main_frame_library.cpp
// (loading the library, the channel list), main_frame_observer.cpp (MObserver), main_frame_commands.cpp
// (menus, accelerators, tool bar, the command table), main_frame_edit.cpp (deleting, copying, pasting
// and dropping channels; the folder commands), main_frame_refresh.cpp (the road of a refresh: starts,
// Stop, the Engine's and the pool's messages, finished updates), main_frame_status.cpp (status panes,
// tray picture and tip, hiding into the tray), main_frame_import.cpp (New Channel and the import
// dialog's requests), main_frame_messages.cpp (the other posted messages: the ticker, imports,
// addresses), main_frame_open.cpp (what the program's argument or a later start asks to open),
// main_frame_schedule.cpp (the schedule commands and the scheduler's messages).
#include "engine/engine.h"
#include "engine/m_observer.h"
#include "engine/thread_pool.h"
#include "foundation/zk/accessible_text_lines.h"
#include "foundation/zk/system_tray.h"
#include "foundation/zk/zk_splitter_wnd.h"
#include "platform/message_inbox.h"
#include "platform/post_target.h"
#include "ui/frame_dialogs.h"
#include "ui/logic/close_sequence.h"
#include "ui/logic/frame_command_rules.h"
#include "ui/logic/frame_rect.h"
#include "ui/logic/frame_status_texts.h"
#include "ui/logic/help_place.h"
#include "ui/logic/instance_handover.h"
#include "ui/logic/progress_batch.h"
#include "ui/logic/refresh_tracker.h"
#include "ui/logic/schedule_runner.h"
#include "ui/logic/tray_window_policy.h"
#include "ui/logic/updater_launcher.h"
#include "ui/ticker_manager.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <wx/frame.h>
#include <wx/timer.h>

class CChannelListCtrl;
class CChannelListView;
class CHeadlineListCtrl;
class CHeadlineView;
class CImportDialog;
class CLibraryTree;
class CLibraryView;
class CModalDialogTracker;
class CWindowCloseWatch;
class IChannelList;
class ZKMessageEvent;
class wxStatusBar;
class ZKToolBar;
class ZdbException;

// Fixed message numbers of the frame.
inline constexpr std::uint32_t WM_LOAD_LIBRARY = zandrel::platform::kMessageApp + 1;
inline constexpr std::uint32_t WM_OPEN_URL = zandrel::platform::kMessageApp + 6;

class CMainFrame : public wxFrame, public MObserver, public IZKSplitterObserver {
public:
    struct Options {
        // The dialogs the frame shows; plain wx ones unless replaced.
        FrameDialogs dialogs = defaultFrameDialogs();
        // The pool the engine's jobs run on; the program's own unless given (tests give their own).
        zandrel::ThreadPool *pool = nullptr;
        // Told when the library could not be opened or converted (the program then ends with a failure).
        std::function<void()> onLoadFailed;
    };

    CMainFrame();
    explicit CMainFrame(Options options);
    ~CMainFrame() override;

    // Creates the window with its panes, bars and Engine and posts itself WM_LOAD_LIBRARY; false when a
    // part cannot be made.
    bool Create();
    // Shows the window; its first show lays out the menu bar at the window's own size.
    bool Show(bool show = true) override;

    // The views, found through the splitter.
    CLibraryView *GetLibraryView() const { return libraryView_; }
    CLibraryTree *GetLibraryTree() const;
    CChannelListView *GetChannelListView() const { return channelView_; }
    IChannelList *GetChannelList() const;
    CHeadlineView *GetHeadlineView() const { return headlineView_; }
    CHeadlineListCtrl *GetHeadlineUi() const { return headlineList_; }
    CZKSplitterWnd *splitter() const { return splitter_; }
    ZKToolBar *mainToolBar() const { return toolBar_; }
    Zdb *GetDatabase() const;
    Engine *engine() const { return engine_.get(); }
    TickerManager &tickerManager() { return ticker_; }
    CImportDialog *importDialog() const { return importDialog_; }
    CSystemTray &trayIcon() { return tray_; }

    // From the start of a refresh (or the first job count above 0) until the pool is empty and every
    // start has said how many channels it queued.
    bool IsRefreshing() const { return refresh_.isRefreshing(); }
    // A schedule was started and its scheduler counts down or waits for the refresh it fired.
    bool IsScheduleRunning() const { return schedule_ && schedule_->isRunning(); }
    bool isStopping() const { return refresh_.isStopping(); }
    bool isLoading() const { return loading_; }
    // A close is on its way: the work was told to stop and the window goes at the next safe point.
    bool isClosing() const { return close_.isClosing(); }
    bool isLibraryLoaded() const { return libraryLoaded_; }
    // The window has settled where it was placed (its pane widths are laid out from then on).
    bool isPlaced() const { return placement_.settled(); }
    // The library could not be opened or converted: the program ends (with a failure status).
    bool loadFailed() const { return loadFailed_; }
    // The channel the headline page shows (-1: none), as the page itself records it.
    channel_id_t shownChannel() const;
    folder_id_t currentFolder() const { return currentFolder_; }
    // The column widths of the three panes as laid out now.
    std::vector<int> paneWidths() const;

    void ActivateLibraryView();
    void ActivateChannelListView();
    void ActivateHeadlineView();
    void LoadLibrary();
    void ReloadChannelList();
    void RefreshChannelList();
    void UpdateChannelCount();
    void FillTicker();
    void AddItemsToTicker(const item_ids_t &items);
    void RemoveItemsFromTicker(const item_ids_t &items);
    // Brings the window forward and shows the text in the import dialog's address page (an empty text
    // shows nothing).
    void PostOpenUrl(const std::string &url);
    // Brings the window forward (with the desktop's token) and shows the address or file of the request
    // in the import dialog; nothing is imported without the user's OK.
    void PostOpenRequest(const OpenRequest &request);
    // The status bar's counts pane text.
    std::string countsText() const;
    // The texts last given to the queue pane and the tray tip, and the tray picture shown.
    const std::string &queueText() const { return queuePane_.last(); }
    const std::string &trayTip() const { return trayTip_.last(); }
    int trayIconIndex() const { return trayIcon_; }
    // What the window's state says of a command now (the rule both its update and its handler use).
    FrameCommandRule commandRule(int command);
    bool commandEnabled(int command) { return commandRule(command).enabled; }

    // The refresh roads: a folder through the Engine's refresh thread (-1 the whole library), one channel,
    // or a folder with every folder below it from this thread. Nothing starts while a Stop winds down.
    void RefreshFolder(folder_id_t folder);
    // How many channels a refresh of the folder (-1: the library) queues, as far as the window knows.
    std::int64_t channelsOf(folder_id_t folder);
    void RefreshChannel(channel_id_t cid);
    void OnControlsUpdate(folder_id_t folder);
    // Stops the refresh threads and cancels the pool's jobs; the refresh ends when the pool is empty.
    void OnStop();
    void SetChannelUpdating(channel_id_t cid, bool updating);
    void RefreshHeadlineView(bool clear);
    // The tray picture's name in the installed icon theme, when the theme has it; else empty.
    static std::string trayThemeIcon(int index);
    void UpdateTrayIcon();
    void UpdateTrayTip(std::int64_t items);
    void DeleteFolder(folder_id_t folder);
    void ClearFolder(folder_id_t folder);
    void NewFolder(folder_id_t selected);

    // Runs work so that nothing it throws leaves an event handler (see guarded_call.h).
    bool guarded(const char *where, const std::function<void()> &work);

    // --- MObserver -----------------------------------------------------------------------------------
    void onItemsAdded(channel_id_t cid, const item_ids_t &iids) override;
    void onItemsDeleted(channel_id_t cid, const item_ids_t &iids) override;
    void onChannelChanged(channel_id_t cid) override;
    void onChannelsDeleted(const channel_ids_t &cids, bool unused) override;
    bool isReady() override { return true; }
    void onFolderSelected(folder_id_t fid, folder_id_t previousFid) override;
    void onBeginDragChannels(int unused) override;
    void onDropChannels(folder_id_t fid, const channel_ids_t &cids) override;
    bool confirmDeleteChannels(const channel_ids_t &cids, bool &alsoFromLibrary) override;
    bool deleteChannels(const channel_ids_t &cids, bool ask, bool alsoFromLibrary) override;
    bool confirmDeleteFolder(folder_id_t fid, bool &alsoChannels) override;
    void onChannelUpdateStarted(channel_id_t cid) override;
    void onRefreshStarted() override;
    void onChannelUpdateFinished(channel_id_t cid) override;
    void onRefreshFinished() override;
    void onRefreshProgress(unsigned current, unsigned total) override;
    folder_id_t getCurrentFolderId() override;
    unsigned getSelectedChannels(channel_ids_t &cids) override;
    channel_id_t getCurrentChannelId() override;
    void onChannelSelected(channel_id_t cid) override;
    void pumpUi() override;
    void onChannelCleared(channel_id_t cid) override;
    void onItemDeleted(channel_id_t cid, item_id_t iid) override;
    void onItemVisited(channel_id_t cid, item_id_t iid) override;
    bool showChannelProperties(channel_id_t cid) override;

    // --- IZKSplitterObserver: the user dragged a bar; the width is stored at once ----------------------
    void OnRowResized(int size, int row) override;
    void OnColumnResized(int size, int column) override;

private:
    // main_frame.cpp
    bool createClient();
    void restorePosition();
    void layoutPanes();
    void storeFramePosition();
    void askForPlaceAgain();
    void onSize(wxSizeEvent &event);
    void onMove(wxMoveEvent &event);
    void onPositionTimer(wxTimerEvent &event);
    void onClose(wxCloseEvent &event);
    // A modal dialog or the pump of long work is running below the caller.
    bool workOnStack();
    // Runs at safe points while something waits for one (the close, requests held back meanwhile).
    void onSafePointTimer(wxTimerEvent &event);
    // Runs work now, or at the next safe point when work is on the stack (a hand-over or import request
    // that arrives while a folder import pumps); dropped once the window closes.
    void atSafePoint(std::function<void()> work);
    void finishClose();
    // main_frame_status.cpp
    void onIconize(wxIconizeEvent &event);
    void onTrayAvailabilityChanged(bool shows);
    void showFromTray();
    void shutDownEngine();
    // main_frame_library.cpp
    // Opens the library database, making or converting it first when needed. When it cannot, the user is
    // told why and may go on with a new library; false when the program ends instead.
    bool openLibraryDatabase();
    bool openExistingDatabase();
    // Asks whether to set a database that cannot be used aside, and does; false when the user quits or
    // it could not be renamed.
    bool setAsideDamagedDatabase(const ZdbException &error);
    // Fills the tree and the list from the open library; false when damage met there made the user quit.
    bool showLibrary();
    void fillFromLibrary();
    bool convertOrStartAnew();
    bool createNewLibrary();
    bool askStartUpProblem(const StartUpProblem &problem);
    void convertOlderLibrary();
    void showChannel(channel_id_t cid);
    void clearPage();
    // main_frame_refresh.cpp
    // Notes a finished update's failure (its reason for the row, the banner and the log) or its success.
    void noteUpdateOutcome(const zandrel::ChannelUpdateJob &job);
    std::string failureOf(channel_id_t cid) const;
    // main_frame_commands.cpp
    void createMenuBar();
    void createMainToolBar();
    void createStatusBar();
    // The frame's status bar is one that paints its changes with the next frame (see ZKStatusBar).
    wxStatusBar *OnCreateStatusBar(int number, long style, wxWindowID id, const wxString &name) override;
    void onCommand(wxCommandEvent &event);
    void onUpdateCommand(wxUpdateUIEvent &event);
    void onIdleUpdate(wxIdleEvent &event);
    void folderCommand(int command, folder_id_t folder);
    void runCommand(int command);
    FramePane focusedPane() const;
    void activatePane(FramePane pane);
    // The keyboard focus back in the pane that had it last, when no control of the window holds it (after
    // a dialog or message closed, after the start's windows): the shortcuts reach the window through the
    // focused control.
    void givePaneFocusBack();
    // After the last modal dialog ended: the window made active again when no other window of the
    // program holds the focus, then its pane focused.
    void takeFocusBackAfterDialogs();
    // While a modal dialog runs: the window's tool bars refuse every action (a screen reader's too).
    void holdToolBars(bool held);
    // The window manager asked for a close: when the toolkit did not hand it to the window (a menu held
    // the input), the menus end and the window closes.
    void closeWhenUnanswered();
    void onActivate(wxActivateEvent &event);
    void onChildFocus(wxChildFocusEvent &event);
    void toggleBar(wxWindow *bar);
    void applyBarState();
    void onTicker();
    void onAbout();
    void onHomePage();
    void onUpdate();
    void onPreferences();
    // main_frame_help.cpp
    void onHelp(int command);
    void beginContextHelp();
    void endContextHelp(bool openPage);
    void onContextHelpClick(wxMouseEvent &event);
    void onContextHelpCaptureLost(wxMouseCaptureLostEvent &event);
    void onContextHelpKey(wxKeyEvent &event);
    HelpPlace helpPlaceOf(const wxWindow *window) const;
    // main_frame_edit.cpp
    void onDelete();
    void onEditCopy();
    void onEditPaste();
    void onClearLibrary();
    void afterChannelsRemoved(const channel_ids_t &cids);
    // main_frame_refresh.cpp
    void refreshEnded();
    // main_frame_status.cpp
    std::int64_t libraryItemTotal() const;
    void updateStatusPanes();
    // Lays the status bar's panes out for the bar's width and the texts they show (statusPaneWidths).
    void fitStatusPanes();
    // The width a status pane needs for a text: its extent in the bar's font and the pane's margins.
    static int statusTextWidth(const wxStatusBar &bar, const std::string &text);
    // main_frame_messages.cpp
    void onMessage(ZKMessageEvent &event);
    void handleMessage(zandrel::platform::Message &message);
    // Takes the posted messages for a slice of time; the rest after the window has painted and taken its
    // input (inboxTimer_). What the slice changed in the rows, the tree and the status bar is shown after
    // it (progressBatch_).
    void takeMessages();
    // Woken by a message arriving at an empty inbox: takes the messages at once, or, within a frame of the
    // last take, when that frame has passed, so that a trickle of results is taken a frame's worth at a
    // time rather than one wake-up (and one round of idle work in every window) per result.
    void onInboxWake();
    // Shows the rows the batch holds, and its counts and status when they are due (all: at once).
    void showProgress(bool all);
    // Makes sure that what was just put in the batch is shown a moment later (inside a slice: after it).
    void scheduleProgress();
    // main_frame_refresh.cpp
    void onEngineMessage(std::uint64_t wParam, std::int64_t lParam);
    // A write the window handed off (an item marked visited) failed: told as the window's own would be.
    void onWriteFailed(zandrel::platform::Message &message);
    // A database error met by work that ran elsewhere: told after the handler that heard of it, once no
    // dialog is up (tellDatabaseError).
    void tellDatabaseErrorLater(const char *where, std::shared_ptr<ZdbException> error);
    void onThreadPoolMessage(std::int64_t count);
    // The schedule (main_frame_schedule.cpp): Start Schedule, the scheduler's fire and tick, Stop.
    void OnStartSchedule();
    void onScheduleFire();
    void onScheduleTick(std::uint64_t wParam, std::int64_t seconds);
    void stopSchedule();
    void onChannelUpdateResult(zandrel::platform::Message &message);
    // A channel's favicon or logo came after its items: its row and a banner that shows it follow.
    void onChannelImagesResult(zandrel::platform::Message &message);
    void onTickerItemOpened(const zandrel::platform::Message &message);
    void onTickerRectChanged(const zandrel::platform::Message &message);
    void onOpenUrl(const zandrel::platform::Message &message);
    // main_frame_import.cpp
    void onNewChannel();
    void onImportRequest();

    Options options_;
    std::unique_ptr<IProgDlg> progress_;
    std::unique_ptr<Engine> engine_;
    CSystemTray tray_;
    TickerManager ticker_;
    // What is posted to the window waits here, not in the window's own event queue, so that a flood of
    // results never keeps the window from painting and from its input.
    zandrel::platform::MessageInbox inbox_;
    wxTimer inboxTimer_;
    std::chrono::steady_clock::time_point lastTake_;
    ProgressBatch progressBatch_;
    zandrel::platform::PostEndpoint endpoint_;

    CZKSplitterWnd *splitter_ = nullptr;
    ZKToolBar *toolBar_ = nullptr;
    CImportDialog *importDialog_ = nullptr; // modeless, a child window of the frame
    CLibraryView *libraryView_ = nullptr;
    CChannelListView *channelView_ = nullptr;
    CHeadlineView *headlineView_ = nullptr;
    CHeadlineListCtrl *headlineList_ = nullptr;
    bool splitterCreated_ = false;

    folder_id_t currentFolder_ = -1;
    channel_id_t updatingChannel_ = -1;
    bool loading_ = false;
    bool libraryLoaded_ = false;
    // The pane that had the keyboard focus last.
    FramePane lastPane_ = FramePane::libraryTree;
    bool loadFailed_ = false;
    bool restoring_ = false;
    bool closePending_ = false;
    CloseSequence close_{zandrel::ThreadPool::defaultShutdownWait};
    // Told to stop by a close: the conversion of an older library ends at its next step.
    bool stopWork_ = false;
    std::unique_ptr<CModalDialogTracker> modalDialogs_;
    // Sees the window manager's closes that a menu's hold on the input keeps from the window.
    std::unique_ptr<CWindowCloseWatch> closeWatch_;
    std::vector<std::function<void()>> heldBack_;
    wxTimer safePointTimer_;
    bool unread_ = false;
    std::unique_ptr<ScheduleRunner> schedule_;
    // The status bar's panes as labels for a screen reader, read when asked.
    std::unique_ptr<AccessibleTextLines> statusAccessible_;
    bool headlineUpdating_ = false;
    RefreshTracker refresh_;
    // Why the last refresh ended early (the database code), until the next one starts.
    std::optional<int> refreshFailure_;
    // Why each channel's last refresh in this run failed; a refresh that succeeds takes its entry away.
    std::map<channel_id_t, std::string> failures_;
    // Channels that failed since the running refresh began; told in the status bar when it ends.
    int failedInRefresh_ = 0;
    std::int64_t secondsToNextRun_ = -1;
    UpdaterLauncher updater_;
    TrayWindowPolicy trayPolicy_;
    int trayIcon_ = 0;
    unsigned channelCount_ = 0;
    unsigned refreshCurrent_ = 0;
    unsigned refreshTotal_ = 0;
    int libraryPaneWidth_ = -1;
    int channelPaneWidth_ = -1;
    // Where the window asked to be, and whether it has settled there (its place and first pane widths are
    // stored only then).
    FramePlacement placement_;
    bool busyPointer_ = false;
    // Shift+F1 was pressed: the next click opens the help page of what it lands on.
    bool contextHelp_ = false;
    // Stores the window's rectangle a moment after it stops moving or changing size (the window manager
    // placing it, or the user).
    wxTimer positionTimer_;
    std::uint32_t threadPoolMessage_ = 0;
    std::uint32_t engineMessage_ = 0;
    // The status panes' placeholder widths (the message pane's: the width of "Ready"), and the widths
    // last given to the bar.
    std::vector<int> statusPlaceholders_;
    std::vector<int> statusWidths_;
    // Each pane's text shape (statusTextShape) last measured and its width: measuring on every change of
    // a count kept the window from its idle time while a refresh runs.
    std::vector<std::pair<std::string, int>> statusTextWidths_;
    ChangedText queuePane_;
    ChangedText schedulePane_;
    ChangedText countsPane_;
    ChangedText trayTip_;
};
