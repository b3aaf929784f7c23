#pragma once
// The lines of text a self-drawn window shows (a banner's lines, a status bar's panes), as label children
// of its accessibility object. Each label reads the window's text when the bus asks for it: nothing is
// renamed or announced as the texts change (a stream of announcements took an open context menu's grab).
#include "foundation/zk/accessible_children.h"

#include <functional>
#include <string>
#include <vector>

class AccessibleTextLines : private AccessibleItemSource {
public:
    using Lines = std::function<std::vector<std::string>()>;

    // window must be created; lines gives the texts as shown now (an empty one is a line not shown).
    AccessibleTextLines(wxWindow &window, Lines lines);

    const AccessibleChildren &children() const { return children_; }

private:
    int accessibleCount(Key parent) const override;
    std::optional<Key> accessibleAt(Key parent, int index) const override;
    std::optional<Place> accessiblePlace(Key item) const override;
    AccessibleItem accessibleItem(Key item) const override;

    wxWindow &window_;
    Lines lines_;
    AccessibleChildren children_;
};
