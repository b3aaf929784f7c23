#pragma once
// The items a self-drawn window draws, as children of the window's accessibility object (ATK, exported on
// the AT-SPI bus): rows, buttons, lines of text. The window answers questions about its items
// (AccessibleItemSource); AccessibleChildren makes an ATK object for an item only when the bus asks for it,
// keeps the objects asked for, answers their names, descriptions and states from the window at each
// question, and tells the bus what changed in them when the window says something may have.
//
// The toolkit's accessibility object of the window stays the one it made (with the role and name
// setAccessible gives it): its class's child functions are wrapped once, so that an object a window has
// attached items to lists the toolkit's own children (scroll bars, an editor) and then the items. Objects
// of the same class without items keep the toolkit's answers.
//
// Changes are told once the window's events are done (a refresh redraws many rows in a row: each made item
// is told once). Nothing is told while a context menu is open: an announcement then took the menu's grab
// and closed it under the user's click. What was not told is told at the next update after the menu
// closed.
#include "foundation/zk/accessible_item_source.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>

class wxWindow;
struct _AtkObject;

class AccessibleChildren {
public:
    using Key = AccessibleItemSource::Key;

    // window must be created; source answers for it as long as this object lives.
    AccessibleChildren(wxWindow &window, AccessibleItemSource &source);
    ~AccessibleChildren();
    AccessibleChildren(const AccessibleChildren &) = delete;
    AccessibleChildren &operator=(const AccessibleChildren &) = delete;

    // Tells the bus (once the window's events are done) what changed in the items asked for so far: gone
    // ones removed, new names, descriptions and states told.
    void update();
    // The same for one item.
    void update(Key item);
    // The same, and the parent's items that nobody was told of yet are told as added (a client that
    // read the parent's children before keeps what it read until it is told). For parents with few
    // items (the ticker's headlines, the library's folders): each of its items gets its object.
    void updateChildren(Key parent);
    // The item took the keyboard focus inside the window: told as the window's focused descendant.
    void focus(Key item);

    // The ATK side (the accessibility objects call these).
    int count(Key parent) const;
    _AtkObject *refChild(Key parent, int index);
    int indexOf(Key item) const;
    _AtkObject *windowObject() const { return window_; }
    AccessibleItemSource &source() const { return source_; }
    // The number of item objects made (for the tests: items nobody asked for have none).
    std::size_t madeCount() const { return made_.size(); }

private:
    _AtkObject *object(Key item);
    _AtkObject *parentObject(Key parent);
    // Tells one item's changes (its texts when asked to, or when it shows or showed on the screen); false
    // when it is gone (the caller forgets it). toolkitCount: the window's own children.
    bool tell(_AtkObject *object, bool texts, int toolkitCount);
    void forget(std::map<Key, _AtkObject *>::iterator it);
    void queueTelling();
    // Tells what update asked for (nothing while a context menu is open: it stays asked for).
    void tellPending();

    wxWindow &owner_;
    AccessibleItemSource &source_;
    _AtkObject *window_ = nullptr;
    std::map<Key, _AtkObject *> made_;
    std::set<Key> pending_;
    std::set<Key> childrenPending_;
    bool allPending_ = false;
    bool tellingQueued_ = false;
};
