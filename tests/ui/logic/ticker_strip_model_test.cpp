/*
 * Tests TickerStripModel, which lays a scrolling row of item cells into the strip. layout places
 * the cells from the scroll offset and the pointer, and advance scrolls one pixel unless the
 * pointer holds the strip. setItems and removeItems change the list while cells already shown
 * finish scrolling. The tests drive it as a timer would, with one layout before each advance.
 */
#include "ui/logic/ticker_strip_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr const char *kHome = "https://home.example/";
// Left, top, right, bottom, so the strip runs from x 16 up to 116.
constexpr StripRect kClient{16, 5, 116, 25}; // 100 pixels wide

// Ten pixels a character, so "ab" and its gap make a cell of 35 pixels.
int fakeMeasure(std::string_view title, bool)
{
    return static_cast<int>(title.size()) * 10;
}

// Every item is on channel 100. An empty url passed to TickerItem directly gives an item without a
// link, since this helper always fills one in.
TickerItem item(std::int64_t id, std::string title, std::string url = "")
{
    if (url.empty())
        url = "https://news.example/" + std::to_string(id);
    return TickerItem(100, id, std::move(title), std::move(url), false);
}

std::vector<std::string> shownTitles(const TickerStripModel &model)
{
    std::vector<std::string> titles;
    for (const TickerDisplayItem &shown : model.shown())
        titles.push_back(shown.item.title());
    return titles;
}

// Two pixels inside the cell's top-left corner, which lies on the text.
StripPoint pointIn(const TickerDisplayItem &shown)
{
    return {shown.textRect.left + 2, shown.textRect.top + 2};
}

class TickerStripModelTest : public testing::Test {
protected:
    // The last argument says whether a menu is open; only the menu case passes true.
    void layout(std::optional<StripPoint> cursor = std::nullopt) { model_.layout(kClient, cursor, false); }
    void tick(int times = 1, std::optional<StripPoint> cursor = std::nullopt)
    {
        for (int i = 0; i < times; ++i) {
            layout(cursor);
            model_.advance();
        }
    }

    TickerStripModel model_{fakeMeasure, kHome};
};

TEST_F(TickerStripModelTest, EmptyListShowsFillersThatLightUpAndOpenTogether)
{
    layout();
    // "..." is 30 pixels and a 15-pixel gap: cells at 16, 61 and 106.
    ASSERT_EQ(shownTitles(model_), (std::vector<std::string>{"...", "...", "..."}));
    // The text rectangle spans the whole 45-pixel cell, gap included.
    EXPECT_EQ(model_.shown()[1].textRect, (StripRect{61, 5, 106, 25}));
    for (const TickerDisplayItem &shown : model_.shown()) {
        EXPECT_TRUE(shown.filler);
        EXPECT_EQ(shown.item.url(), kHome);
        EXPECT_EQ(shown.item.itemId(), -1);
    }

    // Pointing at one filler lights every filler, and hot reports that the strip is held.
    layout(pointIn(model_.shown()[1]));
    EXPECT_TRUE(model_.hot());
    for (const TickerDisplayItem &shown : model_.shown())
        EXPECT_TRUE(shown.hot);

    ASSERT_NE(model_.hovered(), nullptr);
    EXPECT_EQ(model_.hovered()->item.url(), kHome);
    EXPECT_FALSE(model_.markHoveredVisited()) << "a filler is no item of the owner";
}

TEST_F(TickerStripModelTest, ShortItemRepeatsAcrossTheWidthAndAllCopiesLightUp)
{
    model_.setItems({item(1, "ab")});
    layout();
    // The 35-pixel cell repeats at x 16, 51 and 86, each starting inside the 100-pixel strip.
    ASSERT_EQ(shownTitles(model_), (std::vector<std::string>{"ab", "ab", "ab"}));

    layout(pointIn(model_.shown()[2]));
    for (const TickerDisplayItem &shown : model_.shown())
        EXPECT_TRUE(shown.hot);
    // hovered points at the copy under the pointer, although every copy lights.
    EXPECT_EQ(model_.hovered(), &model_.shown()[2]);
}

TEST_F(TickerStripModelTest, HoverPausesScrollingOnlyOverTheTextOfAnItemWithALink)
{
    model_.setItems({item(1, "ab"), TickerItem(100, 2, "cd", "", false)});
    // Three advances with no pointer give offset 3. The second cell holds cd, whose missing link
    // keeps hovering over it from pausing.
    tick(3);
    ASSERT_EQ(model_.scrollOffset(), 3);
    const TickerDisplayItem first = model_.shown()[0];
    const TickerDisplayItem linkless = model_.shown()[1];

    struct Case {
        const char *where;
        std::optional<StripPoint> cursor;
        bool pauses;
    };
    // Only the text part of a linked cell pauses scrolling. right - 5 lies in the 15-pixel gap,
    // and y 2 is above the strip's top at 5.
    const Case cases[] = {
        {"on the text", StripPoint{first.textRect.left + 5, 10}, true},
        {"in the gap after the text", StripPoint{first.textRect.right - 5, 10}, false},
        {"on an item without a link", pointIn(linkless), false},
        {"outside the window", std::nullopt, false},
        {"above the strip", StripPoint{first.textRect.left + 5, 2}, false},
    };
    for (const Case &c : cases) {
        const int before = model_.scrollOffset();
        layout(c.cursor);
        EXPECT_EQ(model_.hot(), c.pauses) << c.where;
        model_.advance();
        EXPECT_EQ(model_.scrollOffset(), before + (c.pauses ? 0 : 1)) << c.where;
    }

    // While a menu is open nothing is hovered.
    model_.layout(kClient, StripPoint{model_.shown()[0].textRect.left + 5, 10}, true);
    EXPECT_FALSE(model_.hot());
}

TEST_F(TickerStripModelTest, ScrolledOutItemLeavesAndTheNextStartsAtTheLeftEdge)
{
    model_.setItems({item(1, "ab"), item(2, "cd")});
    // After 34 advances one pixel of ab's 35-pixel cell is left, so cd starts at x 17. Two more
    // advances take ab out, and the offset starts over at 0 with cd flush left.
    tick(34);
    layout();
    EXPECT_EQ(model_.shown()[0].itemRect.width(), 1);
    EXPECT_EQ(model_.shown()[1].textRect.left, kClient.left + 1);

    tick(2);
    layout();
    EXPECT_EQ(model_.scrollOffset(), 0);
    EXPECT_EQ(model_.shown()[0].item.title(), "cd");
    EXPECT_EQ(model_.shown()[0].textRect.left, kClient.left);
}

TEST_F(TickerStripModelTest, FirstItemWiderThanTheWindowScrollsAloneUntilItsEndIsInside)
{
    // 200 pixels of text and the gap: 215 pixels, in a 100-pixel strip.
    model_.setItems({item(1, std::string(20, 'w')), item(2, "ab")});
    layout();
    EXPECT_EQ(model_.shown().size(), 1u);

    // The 215-pixel cell ends at 16 + 215 - 115 = 116, the strip's right edge, and nothing follows
    // yet. One more advance moves its end to 115, where ab begins.
    tick(115);
    layout();
    EXPECT_EQ(model_.shown()[0].textRect.right, kClient.right);
    EXPECT_EQ(model_.shown().size(), 1u) << "its end has just come inside";

    model_.advance();
    layout();
    ASSERT_EQ(shownTitles(model_), (std::vector<std::string>{std::string(20, 'w'), "ab"}));
    EXPECT_EQ(model_.shown()[1].textRect.left, kClient.right - 1);
}

TEST_F(TickerStripModelTest, WideFirstItemGetsCompanyAtOnceWhenTheWindowIsWidened)
{
    const std::string wide(20, 'w');
    const StripRect wideClient{16, 5, 416, 25};
    model_.setItems({item(1, wide), item(2, "ab")});
    tick(10);
    ASSERT_EQ(model_.shown().size(), 1u);

    // Its end (at 221) is inside the widened window: the next items follow it at once, and keep
    // doing so after the window was narrow again for a while.
    for (int round = 0; round < 2; ++round) {
        // In the 400-pixel strip, ab takes 221 to 256 and the wide item starts again at 256, still
        // inside 416.
        model_.layout(wideClient, std::nullopt, false);
        EXPECT_EQ(shownTitles(model_), (std::vector<std::string>{wide, "ab", wide})) << round;
        model_.advance();
        tick(5);
    }
}

TEST_F(TickerStripModelTest, NewListLetsShownItemsFinishAndContinuesWithItsFirst)
{
    model_.setItems({item(1, "ab"), item(2, "cd")});
    layout();
    ASSERT_EQ(shownTitles(model_), (std::vector<std::string>{"ab", "cd", "ab"}));

    model_.setItems({item(3, "ef"), item(4, "gh")});
    // setItems restarts nextPosition at the new list's first item but leaves the cells already
    // shown as they are.
    EXPECT_EQ(model_.nextPosition(), 0u);
    layout();
    EXPECT_EQ(shownTitles(model_), (std::vector<std::string>{"ab", "cd", "ab"}));

    tick(36); // the first "ab" has left; one more cell is needed on the right
    EXPECT_EQ(shownTitles(model_), (std::vector<std::string>{"cd", "ab", "ef"}));
    EXPECT_EQ(model_.nextPosition(), 1u);
}

TEST_F(TickerStripModelTest, FillersGiveWayAtOnceToTheFirstListThatArrives)
{
    // A ticker that has just opened: fillers laid out and partly scrolled before its list arrives.
    tick(7);
    // Fillers are replaced at once and the offset drops to 0. Later, fillers that follow a
    // headline are replaced without moving it.
    model_.setItems({item(1, "ab"), item(2, "cd")});
    layout();
    EXPECT_EQ(shownTitles(model_), (std::vector<std::string>{"ab", "cd", "ab"}));
    EXPECT_EQ(model_.scrollOffset(), 0);
    EXPECT_EQ(model_.shown().front().textRect.left, kClient.left) << "the first headline starts at the left";

    // Fillers behind a headline that is still scrolling go too; the headline stays where it was.
    model_.setItems({});
    tick(40);
    ASSERT_EQ(shownTitles(model_), (std::vector<std::string>{"cd", "ab", "..."}));
    const int offset = model_.scrollOffset();
    model_.setItems({item(3, "ef")});
    layout();
    EXPECT_EQ(shownTitles(model_), (std::vector<std::string>{"cd", "ab", "ef"}));
    EXPECT_EQ(model_.scrollOffset(), offset);

    // An empty list takes no filler away.
    model_.setItems({});
    tick(80);
    model_.setItems({});
    layout();
    EXPECT_EQ(shownTitles(model_).back(), "...");
}

TEST_F(TickerStripModelTest, RemovalKeepsTheNextPositionOnTheItemThatWasToComeNext)
{
    struct Case {
        const char *name;
        std::vector<std::int64_t> removed;
        std::string next; // empty: the list is empty, fillers follow
    };
    // The strip shows 1, 2, 3; item 4 is next.
    const Case cases[] = {
        {"an item before it", {1}, "4"},        {"items around it", {3, 1}, "4"},
        {"it, the last of the list", {4}, "1"}, {"it and the first", {1, 4}, "2"},
        {"everything", {1, 2, 3, 4}, ""},       {"nothing known", {99, -1}, "4"},
    };
    // Each case starts fresh: 45-pixel cells at x 0, 45 and 90 show items 1 to 3 in the 100-pixel
    // strip, so nextPosition is 3.
    for (const Case &c : cases) {
        TickerStripModel model(fakeMeasure, kHome);
        model.setItems({item(1, "1.."), item(2, "2.."), item(3, "3.."), item(4, "4..")});
        model.layout({0, 0, 100, 20}, std::nullopt, false);
        ASSERT_EQ(model.nextPosition(), 3u);

        std::vector<TickerItemId> ids;
        for (std::int64_t id : c.removed)
            ids.emplace_back(id);
        model.removeItems(ids);

        // nextPosition may equal the list size only when the list is empty. Otherwise it must
        // index the item expected next, which wraps to the first remaining item when the next one
        // is removed.
        ASSERT_LE(model.nextPosition(), model.items().size()) << c.name;
        if (c.next.empty()) {
            EXPECT_TRUE(model.items().empty()) << c.name;
        } else {
            ASSERT_LT(model.nextPosition(), model.items().size()) << c.name;
            EXPECT_EQ(model.items()[model.nextPosition()].title(), c.next + "..") << c.name;
        }
        for (const TickerDisplayItem &shown : model.shown())
            for (std::int64_t id : c.removed)
                EXPECT_NE(shown.item.itemId(), id) << c.name << ": removed items leave the strip";
        // The strip fills up again from what is left.
        model.layout({0, 0, 100, 20}, std::nullopt, false);
        // The strip holds at least two cells again, from the remaining items or, with none left,
        // fillers.
        EXPECT_GE(model.shown().size(), 2u) << c.name;
    }
}

TEST_F(TickerStripModelTest, RemovingThePartlyScrolledFirstItemRestartsAtTheLeftEdge)
{
    model_.setItems({item(1, "ab"), item(2, "cd")});
    tick(10);
    // Removing the cell being scrolled resets the offset to 0, so cd starts flush at the left
    // instead of mid-scroll.
    model_.removeItems({TickerItemId(1)});
    EXPECT_EQ(model_.scrollOffset(), 0);
    layout();
    EXPECT_EQ(model_.shown()[0].item.title(), "cd");
    EXPECT_EQ(model_.shown()[0].textRect.left, kClient.left);
}

TEST_F(TickerStripModelTest, ClickMarksTheCopyAndOpeningMarksTheListedItemVisited)
{
    model_.setItems({item(1, "ab"), item(2, "cd")});
    layout();
    layout(pointIn(model_.shown()[1]));
    // press marks only the copy under the pointer as clicked.
    model_.press();
    EXPECT_TRUE(model_.shown()[1].clicked);
    EXPECT_FALSE(model_.shown()[0].clicked);

    EXPECT_EQ(model_.hovered()->item.url(), "https://news.example/2");
    // markHoveredVisited sets visited on the item in the list and returns that item, with visited
    // set.
    const auto listed = model_.markHoveredVisited();
    ASSERT_TRUE(listed);
    EXPECT_EQ(*listed, TickerItem(100, 2, "cd", "https://news.example/2", true));
    EXPECT_TRUE(model_.items()[1].visited());
    EXPECT_FALSE(model_.items()[0].visited());

    // Once the list no longer holds the item, opening it tells nobody.
    model_.setItems({item(3, "ef")});
    // The shown cd copy is still under the pointer, but the new list lacks it, so nothing is
    // returned.
    layout(pointIn(model_.shown()[1]));
    ASSERT_NE(model_.hovered(), nullptr);
    EXPECT_FALSE(model_.markHoveredVisited());

    layout();
    EXPECT_EQ(model_.hovered(), nullptr);
    EXPECT_FALSE(model_.markHoveredVisited()) << "nothing is under the pointer";
}

} // namespace
