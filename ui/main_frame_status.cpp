// The main window: the status panes, the tray icon's picture and tip, and hiding into the tray.
#include "ui/main_frame.h"

#include "ui/window_activation.h"

#include "engine/prefs.h"
#include "ui/library_tree.h"
#include "ui/logic/status_pane_widths.h"
#include "ui/res/string_table.h"
#include "ui/res/svg_resources.h"

#include <wx/statusbr.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kQueuePane = 1;
constexpr int kSchedulePane = 2;
constexpr int kCountsPane = 3;

} // namespace

int CMainFrame::statusTextWidth(const wxStatusBar &bar, const std::string &text)
{
    // The pane's border and the room around its text.
    constexpr int kPaneMargin = 12;
    return bar.GetTextExtent(wxString::FromUTF8(text)).x + kPaneMargin;
}

void CMainFrame::fitStatusPanes()
{
    wxStatusBar *bar = GetStatusBar();
    if (bar == nullptr || statusPlaceholders_.size() != static_cast<std::size_t>(bar->GetFieldsCount()))
        return;
    statusTextWidths_.resize(statusPlaceholders_.size());
    std::vector<StatusPaneSpace> panes;
    for (std::size_t pane = 0; pane < statusPlaceholders_.size(); ++pane) {
        // The message pane needs room for "Ready"; menu prompts may be cut.
        if (pane == 0) {
            panes.push_back({statusPlaceholders_[0], statusPlaceholders_[0]});
            continue;
        }
        auto &[shape, width] = statusTextWidths_[pane];
        std::string now = statusTextShape(bar->GetStatusText(static_cast<int>(pane)).utf8_string());
        if (width == 0 || now != shape) {
            width = statusTextWidth(*bar, now);
            shape = std::move(now);
        }
        panes.push_back({statusPlaceholders_[pane], width});
    }
    const wxSize size = bar->GetClientSize();
    // The size grip takes a square at the bar's right end.
    const int room = size.x - (bar->HasFlag(wxSTB_SIZEGRIP) ? size.y : 0);
    std::vector<int> widths = statusPaneWidths(panes, room);
    // The message pane takes what the others leave, as the bar counts it.
    widths[0] = -1;
    if (widths == statusWidths_)
        return;
    statusWidths_ = widths;
    bar->SetStatusWidths(static_cast<int>(widths.size()), widths.data());
}

std::int64_t CMainFrame::libraryItemTotal() const
{
    const CLibraryTree *tree = GetLibraryTree();
    return tree != nullptr ? std::max(tree->libraryTotal(), 0) : 0;
}

std::string CMainFrame::countsText() const
{
    return countsPaneText(channelCount_, libraryItemTotal());
}

void CMainFrame::updateStatusPanes()
{
    wxStatusBar *bar = GetStatusBar();
    const auto set = [bar](int pane, const std::string &text) {
        if (bar != nullptr)
            bar->SetStatusText(wxString::FromUTF8(text), pane);
    };
    bool changed = false;
    std::string queue = queuePaneText(IsRefreshing(), refresh_.queuedChannels());
    if (queue.empty() && refreshFailure_)
        queue = refreshFailedText(*refreshFailure_);
    if (queuePane_.update(queue)) {
        set(kQueuePane, queue);
        changed = true;
    }
    const std::string schedule =
        schedulePaneText(IsScheduleRunning(), headlineUpdating_, IsRefreshing(), secondsToNextRun_);
    if (schedulePane_.update(schedule)) {
        set(kSchedulePane, schedule);
        changed = true;
        UpdateTrayIcon();
    }
    if (const std::string counts = countsText(); countsPane_.update(counts)) {
        set(kCountsPane, counts);
        changed = true;
    }
    // A pane whose text grew may need room the others can spare.
    if (changed)
        fitStatusPanes();
    UpdateTrayTip(libraryItemTotal());
    // Items the user opened, deleted or cleared take the unread picture away at once.
    UpdateTrayIcon();
}

void CMainFrame::UpdateTrayIcon()
{
    const int index = ::trayIconIndex(IsRefreshing(), unread_, IsScheduleRunning());
    if (index == trayIcon_)
        return;
    // A picture that cannot be had leaves the one shown.
    const std::string_view svg = loadSvgResource(trayIconName(index));
    if (svg.empty())
        return;
    trayIcon_ = index;
    tray_.SetIcon(svg, trayThemeIcon(index));
}

std::string CMainFrame::trayThemeIcon(int index)
{
    // A build that is not installed has no theme icon: the panel then shows the pixmaps.
    const std::string name(trayThemeIconName(index));
    if (name.empty() || !gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), name.c_str()))
        return {};
    return name;
}

void CMainFrame::UpdateTrayTip(std::int64_t items)
{
    const std::string tip = trayTipText(loadString(kStrAppTitle), IsRefreshing(), items);
    if (trayTip_.update(tip))
        tray_.SetTooltipText(tip);
}

void CMainFrame::onIconize(wxIconizeEvent &event)
{
    event.Skip();
    if (!event.IsIconized())
        return;
    // Hidden only into a tray that shows the icon; otherwise the window stays on the task bar.
    const bool trayShows = tray_.isShown();
    if (trayPolicy_.minimised(Prefs::instance().minimiseToTray(), trayShows) == MinimiseAction::hideToTray)
        CallAfter([this] { Hide(); });
}

void CMainFrame::onTrayAvailabilityChanged(bool shows)
{
    // The panel that showed the icon went away: a hidden window could not be found any more.
    if (trayPolicy_.trayChanged(shows))
        showFromTray();
}

void CMainFrame::showFromTray()
{
    trayPolicy_.shown();
    presentWindow(*this, {});
}
