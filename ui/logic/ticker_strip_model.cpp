/*
 * Keeps the strip as a deque of laid-out copies drawn from a cyclic item list. layout() places
 * copies from the left edge and calls appendNext() whenever they run out before the right edge.
 * advance() scrolls only the first copy, through scrollOffset_, and drops it once nothing of it is
 * left. hovered_ is an index into shown_, so it is cleared wherever copies leave the deque, and
 * hot_ holds for the last layout only. hover(), press() and the readers use the rectangles of the
 * last layout.
 */
#include "ui/logic/ticker_strip_model.h"

#include <algorithm>
#include <unordered_set>

StripRect TickerDisplayItem::sensitiveRect(const StripRect &client) const
{
    // Example: a scrolled first item with textRect {-20,0,80,20} and gap 15, in client
    // {0,0,300,20}, gives {0,0,65,20}.
    StripRect area = textRect;
    area.right -= gap;
    area.left = std::max(area.left, client.left);
    area.top = std::max(area.top, client.top);
    area.right = std::min(area.right, client.right);
    area.bottom = std::min(area.bottom, client.bottom);
    return area;
}

TickerStripModel::TickerStripModel(MeasureText measure, std::string fillerUrl)
    : measure_(std::move(measure)), fillerUrl_(std::move(fillerUrl))
{
}

void TickerStripModel::setItems(std::vector<TickerItem> items)
{
    items_ = std::move(items);
    next_ = 0;
    // An empty list changes nothing on the strip; once the shown copies run out, appendNext() adds
    // fillers.
    if (items_.empty())
        return;
    // Fillers only stood in for an empty list: the headlines take their place at once (a ticker that
    // opens shows fillers until its first list arrives, and would scroll a screen of them first).
    if (!shown_.empty() && shown_.front().filler)
        scrollOffset_ = 0;
    // Removing copies shifts the indices hovered_ refers to, hence the resets below.
    std::erase_if(shown_, [](const TickerDisplayItem &shown) { return shown.filler; });
    hovered_.reset();
    hot_ = false;
}

void TickerStripModel::removeItems(const std::vector<TickerItemId> &ids)
{
    std::unordered_set<std::int64_t> removed;
    for (const TickerItemId &id : ids)
        removed.insert(id.itemId());
    auto isRemoved = [&removed](const TickerItem &item) { return removed.contains(item.itemId()); };

    // The next position moves back by the number of removed items before it, so it keeps pointing at
    // the same item, or at the one that followed a removed one.
    const auto before =
        std::count_if(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(next_), isRemoved);
    // Example: ids a b c d with next_ 3 (d) and b removed give 1 before, so next_ becomes 2 and
    // still points at d.
    next_ -= static_cast<std::size_t>(before);
    std::erase_if(items_, isRemoved);
    // This also resets next_ to 0 once the list is empty.
    if (next_ >= items_.size())
        next_ = 0;

    // Taken before the erase, because the scroll offset belonged to that first copy and the new
    // first one must start unscrolled.
    const bool firstRemoved = !shown_.empty() && !shown_.front().filler && isRemoved(shown_.front().item);
    std::erase_if(shown_,
                  [&](const TickerDisplayItem &shown) { return !shown.filler && isRemoved(shown.item); });
    if (firstRemoved)
        scrollOffset_ = 0;
    hovered_.reset();
    hot_ = false;
}

void TickerStripModel::hover(std::optional<StripPoint> cursor, const StripRect &client, bool menuOpen)
{
    hovered_.reset();
    if (!cursor || menuOpen)
        return;
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        const TickerDisplayItem &shown = shown_[i];
        // The rectangles come from the last layout; the leftmost matching copy wins.
        if (!shown.item.url().empty() && shown.sensitiveRect(client).contains(cursor->x, cursor->y)) {
            hovered_ = i;
            return;
        }
    }
}

void TickerStripModel::layout(const StripRect &client, std::optional<StripPoint> cursor, bool menuOpen)
{
    hover(cursor, client, menuOpen);
    hot_ = false;
    // Every shown copy of the hovered headline lights up with it; so do all fillers together.
    const TickerDisplayItem *lit = hovered();
    const std::int64_t litId = lit ? lit->item.itemId() : 0;
    const bool litFiller = lit && lit->filler;

    int x = client.left;
    for (std::size_t i = 0;; ++i) {
        if (i == shown_.size())
            appendNext();
        TickerDisplayItem &shown = shown_[i];
        // Comparing the filler flag keeps a headline whose id happens to be -1 from lighting up
        // with the fillers, which carry that id.
        shown.hot = lit && shown.filler == litFiller && shown.item.itemId() == litId;
        hot_ = hot_ || shown.hot;

        const int width = measure_(shown.item.title(), shown.hot) + shown.gap;
        shown.textRect = {x, client.top, x + width, client.bottom};
        shown.itemRect = shown.textRect;
        if (i == 0) {
            // Example: width 100 and offset 30 at client.left 0 give textRect -30..70 but itemRect
            // 0..70, so the next copy starts at 70.
            shown.itemRect.right -= scrollOffset_;
            shown.textRect.left -= scrollOffset_;
            shown.textRect.right -= scrollOffset_;
            // A first item wider than the strip is shown alone until its end has come inside.
            if (shown.textRect.right > client.right)
                break;
        }
        x += shown.itemRect.width();
        if (x >= client.right)
            break;
    }
}

void TickerStripModel::advance()
{
    // hot_ comes from the last layout, so a hovered strip stands still.
    if (hot_ || shown_.empty())
        return;
    // The width reaches 0 once the offset equals the first copy's full width. For example, a
    // 100-pixel cell is scrolled away after 100 ticks and leaves on the next call.
    if (shown_.front().itemRect.width() <= 0) {
        scrollOffset_ = 0;
        shown_.pop_front();
        hovered_.reset();
    } else {
        ++scrollOffset_;
    }
}

void TickerStripModel::press()
{
    if (hovered_)
        shown_[*hovered_].clicked = true;
}

std::optional<TickerItem> TickerStripModel::markHoveredVisited()
{
    const TickerDisplayItem *shown = hovered();
    if (shown == nullptr || shown->filler)
        return std::nullopt;
    // It is marked by id, so every shown copy of the headline turns visited too.
    return markVisited(shown->item.itemId());
}

std::optional<TickerItem> TickerStripModel::markVisited(std::int64_t itemId)
{
    const auto listed = std::find_if(items_.begin(), items_.end(),
                                     [itemId](const TickerItem &item) { return item.itemId() == itemId; });
    if (listed == items_.end())
        return std::nullopt;
    listed->setVisited(true);
    for (TickerDisplayItem &shown : shown_)
        if (!shown.filler && shown.item.itemId() == itemId)
            shown.item.setVisited(true);
    return *listed;
}

std::vector<TickerItem> TickerStripModel::visibleHeadlines(const StripRect &client) const
{
    std::vector<TickerItem> visible;
    std::unordered_set<std::int64_t> seen;
    for (const TickerDisplayItem &shown : shown_) {
        // Copies lie left to right, so the first one starting at or past the right edge ends the
        // scan.
        if (shown.textRect.left >= client.right)
            break;
        const StripRect text = shown.sensitiveRect(client);
        // Short-circuiting lets only visible non-filler copies enter seen, so a hidden copy does
        // not block a later visible one.
        if (shown.filler || text.width() <= 0 || !seen.insert(shown.item.itemId()).second)
            continue;
        visible.push_back(shown.item);
    }
    return visible;
}

const TickerDisplayItem *TickerStripModel::hovered() const
{
    return hovered_ ? &shown_[*hovered_] : nullptr;
}

void TickerStripModel::appendNext()
{
    TickerDisplayItem shown;
    shown.gap = kGap;
    if (items_.empty()) {
        shown.item = TickerItem(-1, -1, std::string(kFillerTitle), fillerUrl_, false);
        shown.filler = true;
    } else {
        shown.item = items_[next_];
        next_ = (next_ + 1) % items_.size();
    }
    shown_.push_back(std::move(shown));
}
