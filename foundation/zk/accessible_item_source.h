#pragma once
// What a self-drawn window tells of the items it draws, for their accessibility objects: AccessibleChildren
// asks it whenever the bus asks.
#include "foundation/accessible_item.h"

#include <wx/gdicmn.h>

#include <cstdint>
#include <optional>

// Keys name items and stay the same while the item exists (a channel's
// id, a folder's id, a button's place); kWindow is the window itself.
class AccessibleItemSource {
public:
    using Key = std::int64_t;
    static constexpr Key kWindow = INT64_MIN;

    struct Place {
        Key parent = kWindow;
        int index = 0;
    };

    virtual ~AccessibleItemSource() = default;
    virtual int accessibleCount(Key parent) const = 0;
    // The item at an index below a parent; nothing when there is none.
    virtual std::optional<Key> accessibleAt(Key parent, int index) const = 0;
    // Where the item is now; nothing when it is gone.
    virtual std::optional<Place> accessiblePlace(Key item) const = 0;
    virtual AccessibleItem accessibleItem(Key item) const = 0;
    // The item's states alone; a window whose texts cost a reading answers them without.
    virtual std::uint32_t accessibleStates(Key item) const { return accessibleItem(item).states; }
    // The item's place on the screen; empty when it has none (not shown).
    virtual wxRect accessibleScreenRect(Key) const { return {}; }
    // Does what a click on the item does (an item described as clickable).
    virtual void accessibleClick(Key) {}
};
