/*
 * Maps a Ctrl key in a paged dialog to the page it shows, wrapping at both ends. Alt, Shift with a
 * Page key, fewer than two pages or an out-of-range current page turn nothing.
 */
#include "ui/logic/page_turn_keys.h"

std::optional<int> pageAfterKey(PageTurnKey key, PageTurnModifiers modifiers, int current, int count)
{
    if (!modifiers.ctrl || modifiers.alt || count < 2 || current < 0 || current >= count)
        return std::nullopt;
    int step = 0;
    switch (key) {
    case PageTurnKey::Tab:
        step = modifiers.shift ? -1 : 1;
        break;
    case PageTurnKey::PageDown:
        step = modifiers.shift ? 0 : 1;
        break;
    case PageTurnKey::PageUp:
        step = modifiers.shift ? 0 : -1;
        break;
    case PageTurnKey::Other:
        break;
    }
    if (step == 0)
        return std::nullopt;
    // Adding count keeps the sum from going negative: current 0, step -1 and count 3 give 2, the
    // last page.
    return (current + step + count) % count;
}
