#pragma once
// The mini ticker's strip without the window: which headlines are laid out where, which one is under
// the pointer, and how far the strip has scrolled. The window measures text for it (an injected
// function, so tests use a fake), draws what it laid out, and calls advance() on every tick.
//
// The strip cycles through the item list endlessly: whenever the laid-out items do not fill the width,
// the next item of the list is appended behind them, starting again at the first after the last. While
// the list is empty, fillers ("...", linking to the home page) take the place of items. The first item
// moves out to the left one pixel per tick and leaves the strip when nothing of it is left; while an
// item is under the pointer nothing moves.
#include "ui/logic/ticker_item.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A rectangle in the window's client coordinates; right and bottom are outside it.
struct StripRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const StripRect &) const = default;
};

struct StripPoint {
    int x = 0;
    int y = 0;
};

// One headline as laid out on the strip.
struct TickerDisplayItem {
    TickerItem item;
    StripRect textRect; // where its text is drawn (the first item's is moved left by the scroll offset)
    StripRect itemRect; // the visible part of its cell: text and gap
    int gap = 15;       // blank pixels after the text, part of the cell
    bool clicked = false;
    bool hot = false;    // it, or another copy of the same headline, is under the pointer
    bool filler = false; // stands in for an empty item list

    // The part that reacts to the pointer: the text without the gap, inside the client area.
    StripRect sensitiveRect(const StripRect &client) const;
};

class TickerStripModel {
public:
    // The width of a title in the ticker font, underlined or not, in pixels.
    using MeasureText = std::function<int(std::string_view title, bool underlined)>;

    static constexpr int kGap = 15;
    static constexpr std::string_view kFillerTitle = "...";

    TickerStripModel(MeasureText measure, std::string fillerUrl);

    // Replaces the item list; the next item appended is its first. Items already on the strip stay;
    // fillers on it go when the new list is not empty, so that its first item follows at once.
    void setItems(std::vector<TickerItem> items);
    // Drops every item with a listed id from the list and from the strip. The next item appended is the
    // one that would have come next, or the first when that one was removed last in the list.
    void removeItems(const std::vector<TickerItemId> &ids);

    // Finds the item under the pointer (client coordinates; none while outside the window or while a
    // menu is open) among the items as last laid out. Only items with a link react.
    void hover(std::optional<StripPoint> cursor, const StripRect &client, bool menuOpen);
    // Hovers as above, then lays the strip out from the left edge of the client area to its right
    // edge, appending items as needed. A first item wider than the area is laid out alone until its
    // right edge has come inside.
    void layout(const StripRect &client, std::optional<StripPoint> cursor, bool menuOpen);
    // One tick: unless something was hot at the last layout, the strip moves one pixel to the left;
    // a first item with nothing left visible leaves the strip.
    void advance();

    // The left button went down: the hovered copy is marked clicked.
    void press();
    // The item under the pointer has been opened: the list's first item with its id is marked visited
    // and returned. Nothing when no item is hovered, for a filler, or when the list no longer holds it.
    std::optional<TickerItem> markHoveredVisited();

    // The first list item with this id is marked visited and returned; nothing when the list no longer
    // holds it.
    std::optional<TickerItem> markVisited(std::int64_t itemId);

    // The headlines the strip shows inside the client area as last laid out, each once (the same
    // headline can show twice across the width), left to right; fillers are none.
    std::vector<TickerItem> visibleHeadlines(const StripRect &client) const;

    const std::deque<TickerDisplayItem> &shown() const { return shown_; }
    const TickerDisplayItem *hovered() const;
    bool hot() const { return hot_; }
    int scrollOffset() const { return scrollOffset_; }
    const std::vector<TickerItem> &items() const { return items_; }
    std::size_t nextPosition() const { return next_; }

private:
    void appendNext();

    MeasureText measure_;
    std::string fillerUrl_;
    std::vector<TickerItem> items_;
    std::size_t next_ = 0;
    std::deque<TickerDisplayItem> shown_;
    std::optional<std::size_t> hovered_;
    int scrollOffset_ = 0;
    bool hot_ = false;
};
