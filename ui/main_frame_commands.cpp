// The main window: menu bar, accelerators, main tool bar, status bar and the commands the window
// handles itself.
#include "ui/main_frame.h"

#include "engine/prefs.h"
#include "foundation/data_folder.h"
#include "foundation/log_file.h"
#include "foundation/open_url.h"
#include "foundation/translation.h"
#include "foundation/zk/accessible_name.h"
#include "foundation/zk/zk_status_bar.h"
#include "foundation/zk/zk_tool_bar.h"
#include "model/db/zdb.h"
#include "ui/about_dialog.h"
#include "ui/channel_selection.h"
#include "ui/headline_list_ctrl.h"
#include "ui/i_channel_list.h"
#include "ui/import_dialog.h"
#include "ui/library_tree.h"
#include "ui/logic/bar_state.h"
#include "ui/menu_builder.h"
#include "ui/panes.h"
#include "ui/prefs_dialog.h"
#include "ui/res/command_ids.h"
#include "ui/res/frame_menu.h"
#include "ui/res/string_table.h"
#include "ui/res/tool_bar_resources.h"
#include "ui/schedule_dialog.h"
#include "ui/tool_bar_loader.h"
#include "ui/window_close_watch.h"

#include <wx/accel.h>
#include <wx/menu.h>
#include <wx/statusbr.h>

namespace {

constexpr int kStatusPanes[] = {0, kStrQueuePane, kStrSchedulePane, kStrCountsPane};

int wxKeyOf(int key)
{
    switch (key) {
    case kKeyBack:
        return WXK_BACK;
    case kKeyEscape:
        return WXK_ESCAPE;
    case kKeyInsert:
        return WXK_INSERT;
    case kKeyDelete:
        return WXK_DELETE;
    case kKeyComma:
        return ',';
    default:
        if (key >= kKeyF1 && key < kKeyF1 + 12)
            return WXK_F1 + (key - kKeyF1);
        return key;
    }
}

} // namespace

void CMainFrame::createMenuBar()
{
    auto *bar = new wxMenuBar();
    for (const MenuBarEntry &top : mainMenuBar()) {
        auto *menu = new wxMenu();
        for (const MenuEntry &entry : top.items) {
            if (entry.isSeparator()) {
                menu->AppendSeparator();
                continue;
            }
            const bool checkable = entry.command == kCmdViewToolbar || entry.command == kCmdViewStatusBar ||
                                   entry.command == kCmdTicker;
            // Keys are the accelerator table's; the menu shows them without binding them twice, as the
            // English label names them whatever the translation says.
            wxString label = wxString::FromUTF8(translate(entry.label));
            label = label.BeforeFirst('\t');
            wxMenuItem *item = menu->Append(wxIdForCommand(entry.command), label,
                                            wxString::FromUTF8(loadCommandPrompt(entry.command)),
                                            checkable ? wxITEM_CHECK : wxITEM_NORMAL);
            showMenuShortcut(item, entry.label);
        }
        bar->Append(menu, wxString::FromUTF8(translate(top.title)));
    }
    SetMenuBar(bar);

    std::vector<wxAcceleratorEntry> keys;
    for (const AcceleratorEntry &entry : mainAccelerators()) {
        int flags = 0;
        if (entry.modifiers & kAccelCtrl)
            flags |= wxACCEL_CTRL;
        if (entry.modifiers & kAccelShift)
            flags |= wxACCEL_SHIFT;
        if (entry.modifiers & kAccelAlt)
            flags |= wxACCEL_ALT;
        keys.emplace_back(flags, wxKeyOf(entry.key), wxIdForCommand(entry.command));
    }
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(keys.size()), keys.data()));

    Bind(wxEVT_MENU, &CMainFrame::onCommand, this);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::onUpdateCommand, this);
    Bind(wxEVT_IDLE, &CMainFrame::onIdleUpdate, this);
}

void CMainFrame::createMainToolBar()
{
    toolBar_ = new ZKToolBar(this);
    loadToolBarResource(*toolBar_, kToolBarMain);
}

wxStatusBar *CMainFrame::OnCreateStatusBar(int number, long style, wxWindowID id, const wxString &name)
{
    auto *bar = new ZKStatusBar(this, id, style, name);
    bar->SetFieldsCount(number);
    return bar;
}

void CMainFrame::createStatusBar()
{
    wxStatusBar *bar = CreateStatusBar(static_cast<int>(std::size(kStatusPanes)));
    statusPlaceholders_.clear();
    for (int pane : kStatusPanes)
        statusPlaceholders_.push_back(statusTextWidth(*bar, loadString(pane == 0 ? kStrReady : pane)));
    SetStatusText(wxString::FromUTF8(loadString(kStrReady)), 0);
    fitStatusPanes();
    bar->Bind(wxEVT_SIZE, [this](wxSizeEvent &event) {
        event.Skip();
        fitStatusPanes();
    });
    setAccessible(*bar, AccessibleRole::StatusBar, wxString());
    // The client area only lays out the bars and panes, which carry the names.
    setAccessible(*this, AccessibleRole::Filler, wxString());
    statusAccessible_ = std::make_unique<AccessibleTextLines>(*bar, [bar] {
        std::vector<std::string> panes;
        for (int pane = 0; pane < bar->GetFieldsCount(); ++pane)
            panes.push_back(bar->GetStatusText(pane).utf8_string());
        return panes;
    });
}

FramePane CMainFrame::focusedPane() const
{
    const CLibraryTree *tree = GetLibraryTree();
    const IChannelList *list = GetChannelList();
    for (const wxWindow *window = FindFocus(); window != nullptr; window = window->GetParent()) {
        if (list != nullptr && window == const_cast<IChannelList *>(list)->GetWnd())
            return FramePane::channelList;
        if (window == tree)
            return FramePane::libraryTree;
        if (window == headlineView_)
            return FramePane::headlines;
        if (window == this)
            break;
    }
    return FramePane::other;
}

FrameCommandRule CMainFrame::commandRule(int command)
{
    FrameCommandState state;
    state.loading = loading_ || !libraryLoaded_;
    state.refreshing = IsRefreshing();
    state.scheduleRunning = IsScheduleRunning();
    state.stopping = isStopping();
    state.closing = isClosing();
    state.modalRunning = modalDialogs_ && modalDialogs_->any();
    state.currentFolder = currentFolder_;
    state.focus = focusedPane();
    state.libraryItems = libraryItemTotal();
    state.tickerRunning = ticker_.isRunning();
    state.toolBarShown = toolBar_ != nullptr && toolBar_->IsShown();
    state.statusBarShown = GetStatusBar() != nullptr && GetStatusBar()->IsShown();
    if (IChannelList *list = GetChannelList(); list != nullptr && libraryLoaded_) {
        state.currentChannel = list->GetCurrentChannelId();
        state.selectedChannels = list->GetSelectedCount();
    }
    // The costly questions only for the commands that ask them.
    Zdb *db = GetDatabase();
    if (command == kCmdClearChannel && state.currentChannel != -1 && db != nullptr && db->is_open())
        state.currentChannelItems = db->items_in_channel(state.currentChannel);
    if (command == kCmdEditPaste &&
        (state.focus == FramePane::channelList || state.focus == FramePane::libraryTree) &&
        state.currentFolder != -1)
        state.channelSelectionOnClipboard = CChannelSelection::isOnClipboard();
    if (command == kCmdUpdate)
        state.updaterExists = updater_.exists();
    return frameCommandRule(command, state);
}

void CMainFrame::onIdleUpdate(wxIdleEvent &event)
{
    event.Skip();
    // A toolkit yield limited to some kinds of events may have put the toolkit's event handler back.
    if (closeWatch_)
        closeWatch_->install();
    // A status held back by the refresh's batch shows when it is due, not at every idle moment of a flood.
    if (!progressBatch_.holdsStatus())
        guarded("CMainFrame::OnIdle", [&] { updateStatusPanes(); });
    // While channels refresh the pointer says that work goes on in the background.
    if (IsRefreshing() != busyPointer_) {
        busyPointer_ = IsRefreshing();
        SetCursor(busyPointer_ ? wxCursor(wxCURSOR_ARROWWAIT) : wxNullCursor);
    }
}

void CMainFrame::onUpdateCommand(wxUpdateUIEvent &event)
{
    // A window asks about itself under its own id (the menu bar, a tool bar): never the window's to
    // answer. Only commands of the table are answered; any other id is passed on.
    const auto *source = dynamic_cast<wxWindow *>(event.GetEventObject());
    if (source != nullptr && source->GetId() == event.GetId()) {
        event.Skip();
        return;
    }
    const int command = commandForWxId(event.GetId());
    FrameCommandRule rule;
    guarded("CMainFrame::OnUpdateCommand", [&] { rule = commandRule(command); });
    if (!rule.known) {
        event.Skip();
        return;
    }
    event.Enable(rule.enabled);
    if (rule.checked)
        event.Check(*rule.checked);
}

void CMainFrame::onCommand(wxCommandEvent &event)
{
    const int command = commandForWxId(event.GetId());
    FrameCommandRule rule;
    guarded("CMainFrame::OnCommand", [&] { rule = commandRule(command); });
    // Esc while a menu of the menu bar is open closes the menu: the window's key table sees the key first
    // when the menu was opened with the mouse.
    if (command == kCmdStop && closeOpenMenu(GetMenuBar()))
        return;
    // Esc (the Stop key) while the pointer asks for help leaves that mode and stops nothing.
    if (command == kCmdStop && contextHelp_) {
        endContextHelp(false);
        return;
    }
    if (!rule.handled || command == kCmdDeleteChannel || command == kCmdChannelMenu) {
        // The headline pane carries out its own commands; the window only enables them.
        event.Skip();
        return;
    }
    // A command that arrives while its rule says no (a key pressed as a refresh began, an event
    // posted earlier) does nothing.
    if (!rule.enabled)
        return;
    guarded("CMainFrame::OnCommand", [&] { runCommand(command); });
}

void CMainFrame::runCommand(int command)
{
    switch (command) {
    case kCmdRefresh:
        RefreshFolder(focusedPane() == FramePane::libraryTree ? -1 : currentFolder_);
        break;
    case kCmdRefreshChannel: {
        const channel_id_t shown = shownChannel();
        RefreshChannel(shown != -1 ? shown : GetChannelList()->GetCurrentChannelId());
        break;
    }
    case kCmdStop:
        OnStop();
        break;
    case kCmdNewChannel:
        onNewChannel();
        break;
    case kCmdNewFolder:
        NewFolder(currentFolder_);
        break;
    case kCmdEditDelete:
        onDelete();
        break;
    case kCmdEditCopy:
        onEditCopy();
        break;
    case kCmdEditPaste:
        onEditPaste();
        break;
    case kCmdClearChannel:
        // The headline pane clears the channel it shows.
        if (headlineList_ != nullptr)
            wxQueueEvent(headlineList_, new wxCommandEvent(wxEVT_MENU, wxIdForCommand(kCmdClearChannel)));
        break;
    case kCmdClearLibrary:
        onClearLibrary();
        break;
    case kCmdPreferences:
        onPreferences();
        break;
    case kCmdEditSchedule:
        editSchedule(this, engine_->database(), currentFolder_);
        break;
    case kCmdStartSchedule:
        OnStartSchedule();
        break;
    case kCmdUpdate:
        onUpdate();
        break;
    case kCmdRenameFolder:
        GetLibraryTree()->EditLabel();
        break;
    case kCmdFolderRefresh:
        OnControlsUpdate(currentFolder_);
        break;
    case kCmdFolderClear:
        ClearFolder(currentFolder_);
        break;
    case kCmdAppExit:
        Close();
        break;
    case kCmdShowApp:
        showFromTray();
        break;
    case kCmdAppAbout:
        onAbout();
        break;
    case kCmdHomePage:
        onHomePage();
        break;
    case kCmdTicker:
        onTicker();
        break;
    case kCmdViewToolbar:
        toggleBar(toolBar_);
        break;
    case kCmdViewStatusBar:
        toggleBar(GetStatusBar());
        break;
    case kCmdNextPane:
    case kCmdPrevPane:
        activatePane(nextFramePane(focusedPane(), command == kCmdPrevPane));
        break;
    case kCmdHelpIndex:
    case kCmdHelpFinder:
    case kCmdContextHelp:
    case kCmdHelp:
    case kCmdDefaultHelp:
        onHelp(command);
        break;
    default:
        break;
    }
}

void CMainFrame::folderCommand(int command, folder_id_t folder)
{
    // The library tree's folder menu and keys, about the folder they were given for.
    guarded("CMainFrame::folderCommand", [&] {
        if (command == kCmdEditDelete) {
            if (!loading_)
                DeleteFolder(folder);
            return;
        }
        if (!commandRule(command).enabled)
            return;
        if (command == kCmdNewFolder)
            NewFolder(folder);
        else if (command == kCmdFolderRefresh)
            OnControlsUpdate(folder);
        else if (command == kCmdFolderClear)
            ClearFolder(folder);
    });
}

void CMainFrame::toggleBar(wxWindow *bar)
{
    if (bar == nullptr)
        return;
    bar->Show(!bar->IsShown());
    Layout();
    SendSizeEvent();
    const BarState state{toolBar_ != nullptr && toolBar_->IsShown(),
                         GetStatusBar() != nullptr && GetStatusBar()->IsShown()};
    if (!saveBarState(state, zandrel::makeDataFilePath("zandrel.ini")))
        if (LogFile *log = LogFile::instance())
            log->logError("Cannot store the bars' state in zandrel.ini");
}

void CMainFrame::applyBarState()
{
    const BarState state = loadBarState(zandrel::makeDataFilePath("zandrel.ini"));
    if (toolBar_ != nullptr)
        toolBar_->Show(state.toolBar);
    if (GetStatusBar() != nullptr)
        GetStatusBar()->Show(state.statusBar);
}

void CMainFrame::onUpdate()
{
    if (!updater_.launch())
        showProgramMessage(this, loadString(kStrCannotLaunchUpdater), loadString(kStrAppTitle),
                           wxOK | wxICON_ERROR);
}

void CMainFrame::onPreferences()
{
    const std::string fontBefore = Prefs::instance().font();
    CPrefsDialog dialog(this, &engine_->database());
    dialog.ShowModal();
    const std::string fontAfter = Prefs::instance().font();
    if (fontAfter != fontBefore) {
        headlineView_->SetBannerFont(fontAfter);
        RefreshHeadlineView(true);
    }
}

void CMainFrame::onTicker()
{
    if (ticker_.isRunning()) {
        ticker_.stop();
        return;
    }
    ticker_.setOwner(endpoint_.target());
    ticker_.start(Prefs::instance().tickerSettings());
    FillTicker();
}

void CMainFrame::onAbout()
{
    showAboutDialog(this);
}

void CMainFrame::onHomePage()
{
    const std::string address = loadString(kStrHomePage);
    if (!address.empty())
        zandrel::openUrl(address);
}
