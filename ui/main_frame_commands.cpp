// The main window: menu bar, accelerators, main tool bar, status bar and the commands the window
// handles itself.
#include "ui/main_frame.h"

#include "engine/prefs.h"
#include "foundation/log_file.h"
#include "foundation/open_url.h"
#include "foundation/zk/zk_tool_bar.h"
#include "ui/about_dialog.h"
#include "ui/library_tree.h"
#include "ui/menu_builder.h"
#include "ui/res/command_ids.h"
#include "ui/res/frame_menu.h"
#include "ui/res/string_table.h"
#include "ui/res/tool_bar_resources.h"
#include "ui/tool_bar_loader.h"

#include <wx/accel.h>
#include <wx/menu.h>
#include <wx/statusbr.h>

#include <fmt/printf.h>

#include <set>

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

// The commands this window carries out now; the others stay disabled until their parts exist.
const std::set<int> &handledCommands()
{
    static const std::set<int> commands{kCmdAppExit,  kCmdAppAbout,    kCmdHomePage,
                                        kCmdTicker,   kCmdViewToolbar, kCmdViewStatusBar,
                                        kCmdNextPane, kCmdPrevPane,    kCmdShowApp,
                                        kCmdNewChannel};
    return commands;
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
            // Keys are the accelerator table's; the menu shows them without binding them twice.
            wxString label = wxString::FromUTF8(entry.label.data(), entry.label.size());
            label = label.BeforeFirst('\t');
            menu->Append(wxIdForCommand(entry.command), label,
                         wxString::FromUTF8(loadCommandPrompt(entry.command)),
                         checkable ? wxITEM_CHECK : wxITEM_NORMAL);
        }
        bar->Append(menu, wxString::FromUTF8(top.title.data(), top.title.size()));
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

void CMainFrame::createStatusBar()
{
    wxStatusBar *bar = CreateStatusBar(static_cast<int>(std::size(kStatusPanes)));
    std::vector<int> widths;
    for (int pane : kStatusPanes) {
        if (pane == 0) {
            widths.push_back(-1);
            continue;
        }
        widths.push_back(bar->GetTextExtent(wxString::FromUTF8(loadString(pane))).x + 12);
    }
    bar->SetStatusWidths(static_cast<int>(widths.size()), widths.data());
    SetStatusText(wxString::FromUTF8(loadString(kStrReady)), 0);
}

std::string CMainFrame::countsText() const
{
    const CLibraryTree *tree = GetLibraryTree();
    const unsigned long total =
        tree != nullptr ? static_cast<unsigned long>(std::max(tree->libraryTotal(), 0)) : 0;
    return fmt::sprintf(loadString(kStrCounts), static_cast<unsigned long>(channelCount_), total);
}

void CMainFrame::onIdleUpdate(wxIdleEvent &event)
{
    event.Skip();
    wxStatusBar *bar = GetStatusBar();
    if (bar == nullptr)
        return;
    const std::string queue =
        IsRefreshing() || jobCount_ != 0
            ? fmt::sprintf(loadString(kStrQueuedChannels), static_cast<unsigned long>(jobCount_))
            : std::string();
    if (queue != lastQueueText_) {
        lastQueueText_ = queue;
        bar->SetStatusText(wxString::FromUTF8(queue), 1);
    }
    // While channels refresh the pointer says that work goes on in the background.
    if (IsRefreshing() != busyPointer_) {
        busyPointer_ = IsRefreshing();
        SetCursor(busyPointer_ ? wxCursor(wxCURSOR_ARROWWAIT) : wxNullCursor);
    }
    const std::string counts = countsText();
    if (counts != lastCountsText_) {
        lastCountsText_ = counts;
        bar->SetStatusText(wxString::FromUTF8(counts), 3);
    }
}

void CMainFrame::onUpdateCommand(wxUpdateUIEvent &event)
{
    const int command = commandForWxId(event.GetId());
    if (command == kCmdTicker) {
        event.Check(ticker_.isRunning());
        event.Enable(!loading_);
    } else if (command == kCmdViewToolbar) {
        event.Check(toolBar_ != nullptr && toolBar_->IsShown());
    } else if (command == kCmdViewStatusBar) {
        event.Check(GetStatusBar() != nullptr && GetStatusBar()->IsShown());
    } else if (handledCommands().contains(command)) {
        event.Enable(true);
    } else if (command == kCmdClearChannel || command == kCmdDeleteChannel || command == kCmdChannelMenu) {
        // The headline pane's own commands, about the channel it shows.
        event.Enable(shownChannel_ != -1 && !loading_);
    } else if (event.GetEventObject() == GetMenuBar() ||
               dynamic_cast<ZKToolBar *>(event.GetEventObject()) != nullptr ||
               dynamic_cast<wxMenu *>(event.GetEventObject()) != nullptr) {
        event.Enable(false);
    } else {
        event.Skip();
    }
}

void CMainFrame::onCommand(wxCommandEvent &event)
{
    const int command = commandForWxId(event.GetId());
    guarded("CMainFrame::OnCommand", [&] {
        switch (command) {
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
        case kCmdNewChannel:
            onNewChannel();
            break;
        case kCmdTicker:
            onTicker();
            break;
        case kCmdViewToolbar:
            if (toolBar_ != nullptr) {
                toolBar_->Show(!toolBar_->IsShown());
                Layout();
            }
            break;
        case kCmdViewStatusBar:
            if (wxStatusBar *bar = GetStatusBar()) {
                bar->Show(!bar->IsShown());
                SendSizeEvent();
            }
            break;
        case kCmdNextPane:
        case kCmdPrevPane:
            if (FindFocus() != nullptr && GetLibraryTree()->HasFocus())
                ActivateHeadlineView();
            else
                ActivateLibraryView();
            break;
        default:
            event.Skip();
        }
    });
}

void CMainFrame::folderCommand(int command, folder_id_t folder)
{
    // New Folder, Delete, Refresh and Clear of a folder come with the folder commands.
    if (LogFile *log = LogFile::instance())
        log->log("Folder command %d for folder %lld is not available yet", command,
                 static_cast<long long>(folder));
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
