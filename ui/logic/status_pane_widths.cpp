/*
 * Computes the status bar's pane widths in 64-bit arithmetic. A first pass sums what the other
 * panes want and need. A second pass gives each pane what it wants, or, when the room left after
 * the first pane's least is too short, its least plus a proportional share of the spare room. The
 * first pane takes the rest.
 */
#include "ui/logic/status_pane_widths.h"

#include <algorithm>
#include <cstdint>

std::vector<int> statusPaneWidths(std::span<const StatusPaneSpace> panes, int barWidth)
{
    if (panes.empty())
        return {};
    std::vector<int> widths(panes.size(), 0);
    const int firstLeast = std::max(panes[0].least, 0);
    std::int64_t wanted = 0;
    std::int64_t least = 0;
    for (std::size_t pane = 1; pane < panes.size(); ++pane) {
        const int paneLeast = std::max(panes[pane].least, 0);
        least += paneLeast;
        wanted += std::max(panes[pane].placeholder, paneLeast);
    }
    const std::int64_t room = std::max<std::int64_t>(barWidth - firstLeast, 0);
    std::int64_t given = 0;
    for (std::size_t pane = 1; pane < panes.size(); ++pane) {
        const int paneLeast = std::max(panes[pane].least, 0);
        const int paneWanted = std::max(panes[pane].placeholder, paneLeast);
        std::int64_t width = paneWanted;
        if (wanted > room) {
            // Each pane keeps its text and the share of the spare room that its own spare room earns.
            const std::int64_t spare = std::max<std::int64_t>(room - least, 0);
            // Room 100, two panes wanting 80 and 40 with least 20 each: spare is 60 and wanted
            // minus least is 80, so the widths are 20 + 60 * 60 / 80 = 65 and 20 + 20 * 60 / 80 =
            // 35.
            width = paneLeast + (paneWanted - paneLeast) * spare / std::max<std::int64_t>(wanted - least, 1);
        }
        widths[pane] = static_cast<int>(width);
        given += width;
    }
    widths[0] = static_cast<int>(std::max<std::int64_t>(barWidth - given, firstLeast));
    return widths;
}

std::string statusTextShape(std::string_view text)
{
    std::string shape(text);
    for (char &c : shape)
        if (c >= '0' && c <= '9')
            c = '0';
    return shape;
}
