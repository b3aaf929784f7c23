#pragma once
// The keys that turn the pages of a dialog whose page buttons take no focus ("Add New Channel"): without
// them only the mouse reaches the other pages. Ctrl+Page Down and Ctrl+Tab go to the next page,
// Ctrl+Page Up and Ctrl+Shift+Tab to the one before, round from the last page to the first and back, as
// the toolkit's own tabbed windows turn theirs. Any other modifier leaves the key to the dialog.
#include <optional>

enum class PageTurnKey { Tab, PageDown, PageUp, Other };

struct PageTurnModifiers {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

// The page the key shows, from the page shown among `count` pages; nothing when the key turns no page
// (or there is no other page to turn to).
std::optional<int> pageAfterKey(PageTurnKey key, PageTurnModifiers modifiers, int current, int count);
