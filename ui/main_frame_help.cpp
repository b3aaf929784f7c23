// The main window's help: Help Topics opens the contents of the help document, F1 the main window's page,
// and Shift+F1 turns the pointer into a question mark until the next click, which opens the page of the
// part of the window it lands on (the library, the channel list, the headline page or its banner, the
// ticker). Esc, a click of another button or a lost pointer grab leave that mode without a page.
#include "ui/main_frame.h"

#include "foundation/help_topics.h"
#include "foundation/zk/zk_help_window.h"
#include "ui/channel_banner.h"
#include "ui/headline_list_ctrl.h"
#include "ui/i_channel_list.h"
#include "ui/library_tree.h"
#include "ui/mini_ticker.h"
#include "ui/panes.h"
#include "ui/res/command_ids.h"

#include <wx/utils.h>

void CMainFrame::onHelp(int command)
{
    switch (command) {
    case kCmdHelp:
        ZKHelpWindow::showPage(helpPageOf(HelpPlace::mainWindow));
        break;
    case kCmdContextHelp:
        beginContextHelp();
        break;
    default:
        ZKHelpWindow::showPage(help_page::kContents);
        break;
    }
}

void CMainFrame::beginContextHelp()
{
    if (contextHelp_)
        return;
    contextHelp_ = true;
    wxSetCursor(wxCursor(wxCURSOR_QUESTION_ARROW));
    // Every click goes to the window while the mode lasts, wherever it lands (the page's own engine too).
    CaptureMouse();
    Bind(wxEVT_LEFT_DOWN, &CMainFrame::onContextHelpClick, this);
    Bind(wxEVT_RIGHT_DOWN, &CMainFrame::onContextHelpClick, this);
    Bind(wxEVT_MIDDLE_DOWN, &CMainFrame::onContextHelpClick, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CMainFrame::onContextHelpCaptureLost, this);
    Bind(wxEVT_CHAR_HOOK, &CMainFrame::onContextHelpKey, this);
}

void CMainFrame::endContextHelp(bool openPage)
{
    if (!contextHelp_)
        return;
    contextHelp_ = false;
    Unbind(wxEVT_LEFT_DOWN, &CMainFrame::onContextHelpClick, this);
    Unbind(wxEVT_RIGHT_DOWN, &CMainFrame::onContextHelpClick, this);
    Unbind(wxEVT_MIDDLE_DOWN, &CMainFrame::onContextHelpClick, this);
    Unbind(wxEVT_MOUSE_CAPTURE_LOST, &CMainFrame::onContextHelpCaptureLost, this);
    Unbind(wxEVT_CHAR_HOOK, &CMainFrame::onContextHelpKey, this);
    if (HasCapture())
        ReleaseMouse();
    wxSetCursor(wxNullCursor);
    if (openPage) {
        const wxPoint at = wxGetMousePosition();
        ZKHelpWindow::showPage(helpPageOf(helpPlaceOf(wxFindWindowAtPoint(at))));
    }
}

void CMainFrame::onContextHelpClick(wxMouseEvent &event)
{
    endContextHelp(event.GetEventType() == wxEVT_LEFT_DOWN);
}

void CMainFrame::onContextHelpCaptureLost(wxMouseCaptureLostEvent &)
{
    endContextHelp(false);
}

void CMainFrame::onContextHelpKey(wxKeyEvent &event)
{
    if (event.GetKeyCode() == WXK_ESCAPE)
        endContextHelp(false);
    else
        event.Skip();
}

HelpPlace CMainFrame::helpPlaceOf(const wxWindow *window) const
{
    const IChannelList *list = GetChannelList();
    for (; window != nullptr; window = window->GetParent()) {
        // A pane's caption and tool bar are the pane's.
        if ((list != nullptr && window == const_cast<IChannelList *>(list)->GetWnd()) ||
            window == channelView_)
            return HelpPlace::channelList;
        if (window == GetLibraryTree() || window == libraryView_)
            return HelpPlace::libraryTree;
        if (headlineView_ != nullptr && window == headlineView_->banner())
            return HelpPlace::channelBanner;
        if (window == headlineView_)
            return HelpPlace::headlinePage;
        if (dynamic_cast<const CMiniTicker *>(window) != nullptr)
            return HelpPlace::ticker;
        if (window->IsTopLevel())
            break;
    }
    return HelpPlace::mainWindow;
}
