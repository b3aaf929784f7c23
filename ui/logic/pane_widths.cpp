#include "ui/logic/pane_widths.h"

#include <algorithm>

PaneWidths layoutPanes(int clientWidth, int storedLibrary, int storedChannel, int minimum)
{
    PaneWidths widths;
    const int width = std::max(clientWidth, 0);
    int library = storedLibrary;
    int channel = storedChannel;
    if (library < 0 || channel < 0) {
        // First run: the library pane takes a third and is stored, the channel pane too when unset.
        const int third = width / 3;
        library = third;
        widths.storeLibrary = third;
        if (channel < 0) {
            channel = third;
            widths.storeChannel = third;
        }
    }
    if (width < 3 * minimum) {
        // Too narrow for three minimum panes: thirds.
        library = width / 3;
        channel = width / 3;
    } else {
        library = std::max(library, minimum);
        channel = std::max(channel, minimum);
        const int room = width - minimum; // what the first two panes may take together
        if (library + channel > room) {
            const long long total = static_cast<long long>(library) + channel;
            library = std::max(minimum, static_cast<int>(static_cast<long long>(library) * room / total));
            channel = std::max(minimum, room - library);
            library = room - channel;
        }
    }
    widths.library = library;
    widths.channel = channel;
    widths.headline = width - library - channel;
    return widths;
}
