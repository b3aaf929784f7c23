// Items of a self-drawn window as children of its accessibility object: made only when asked for, read
// from the window at each question, told when they change, defunct when they go; the window's own
// toolkit children stay, and windows without items keep the toolkit's answers.
#include "foundation/zk/accessible_children.h"

#include "foundation/zk/popup_menu.h"
#include "tests/ui/gui/gui_pump.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include <gtk/gtk.h>

#include <map>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using zandrel::test::pumpFor;
using zandrel::test::pumpUntil;

namespace {

// A window's items: a flat list of rows, and below row 0 two more (a folder with sub-folders).
class FakeItems : public AccessibleItemSource {
public:
    explicit FakeItems(int rows) : rows_(rows) {}

    // The window holds rows_ items, row 0 holds two nested ones and every other key holds none:
    // with FakeItems(3), parent kWindow gives 3, parent 0 gives 2, and parent 1 or any nested key
    // gives 0.
    int accessibleCount(Key parent) const override
    {
        if (parent == kWindow)
            return rows_;
        return parent == 0 ? 2 : 0;
    }
    std::optional<Key> accessibleAt(Key parent, int index) const override
    {
        // The bounds come from accessibleCount, so an index past the end, or any index below a
        // childless item, answers nullopt instead of a key.
        if (index < 0 || index >= accessibleCount(parent))
            return std::nullopt;
        // Top-level keys equal their index; nested keys start at kNestedBase, so index 1 below row
        // 0 is 1'000'001, far above the 50'000 rows of the largest test.
        return parent == kWindow ? Key{index} : kNestedBase + index;
    }
    std::optional<Place> accessiblePlace(Key item) const override
    {
        // The two nested keys map back to row 0 and their own index, so 1'000'001 gives Place{0,
        // 1}.
        if (item >= kNestedBase && item < kNestedBase + 2)
            return Place{0, static_cast<int>(item - kNestedBase)};
        // Once a test lowers rows_, keys at or above the new value answer nullopt here and in
        // accessibleAt; this is how rows go away in these tests.
        if (item < 0 || item >= rows_)
            return std::nullopt;
        return Place{kWindow, static_cast<int>(item)};
    }
    AccessibleItem accessibleItem(Key item) const override
    {
        AccessibleItem described;
        described.role = AccessibleItemRole::ListItem;
        // A name set in names_ wins; otherwise key 40000 reads as "row 40000".
        const auto renamed = names_.find(item);
        described.name = renamed != names_.end() ? renamed->second : "row " + std::to_string(item);
        described.states = kAccessibleEnabled;
        // Only the presence of a key counts in selected_ and hidden_, not the bool stored with it.
        if (selected_.count(item) != 0)
            described.states |= kAccessibleSelected;
        if (hidden_.count(item) == 0)
            described.states |= kAccessibleShowing;
        // Key 1 alone is clickable, which the action tests rely on.
        described.clickable = item == 1;
        return described;
    }
    // Clicks are only recorded, so the action test can compare them.
    void accessibleClick(Key item) override { clicked.push_back(item); }

    static constexpr Key kNestedBase = 1'000'000;
    int rows_;
    std::map<Key, std::string> names_;
    std::map<Key, bool> selected_;
    std::map<Key, bool> hidden_; // rows off the screen

    std::vector<Key> clicked;
};

// Collects what an ATK object tells: state changes as "name+" or "name-", the names of changed
// properties, and the index of the last removed child.
struct Signals {
    std::vector<std::string> states;
    std::vector<std::string> properties;
    // -2 means that no removal has been seen yet; the tests wait for it to change.
    int removed = -2;

    static void onState(AtkObject *, const gchar *name, gboolean on, gpointer self)
    {
        static_cast<Signals *>(self)->states.push_back(std::string(name) + (on ? "+" : "-"));
    }
    static void onProperty(AtkObject *, AtkPropertyValues *values, gpointer self)
    {
        static_cast<Signals *>(self)->properties.push_back(values->property_name);
    }
    // The removed child object is ignored; only its index is kept.
    static void onChildren(AtkObject *, guint index, gpointer, gpointer self)
    {
        static_cast<Signals *>(self)->removed = static_cast<int>(index);
    }
};

// Two panels share one frame: window_ gets items, while plain_ never does and stands for the
// toolkit's answer for a window of the same kind.
class AccessibleChildrenTest : public testing::Test {
protected:
    void SetUp() override
    {
        frame_ = new wxFrame(nullptr, wxID_ANY, "Items", wxDefaultPosition, wxSize(300, 200));
        window_ = new wxPanel(frame_);
        plain_ = new wxPanel(frame_);
        frame_->Show();
        accessible_ = gtk_widget_get_accessible(window_->GetHandle());
        // This is counted before any AccessibleChildren exists, so it holds only the toolkit's own
        // children; items are numbered after them.
        toolkitChildren_ = atk_object_get_n_accessible_children(accessible_);
    }
    void TearDown() override { frame_->Destroy(); }

    // Item index i is ATK child toolkitChildren_ + i; the returned reference belongs to the
    // caller, who must unref it.
    AtkObject *child(int index)
    {
        return atk_object_ref_accessible_child(accessible_, toolkitChildren_ + index);
    }

    wxFrame *frame_ = nullptr;
    wxPanel *window_ = nullptr;
    wxPanel *plain_ = nullptr;
    AtkObject *accessible_ = nullptr;
    int toolkitChildren_ = 0;
};

TEST_F(AccessibleChildrenTest, ItemsFollowTheToolkitsChildrenAndAreMadeOnlyWhenAsked)
{
    FakeItems items(50'000);
    AccessibleChildren children(*window_, items);
    // This is measured after window_ got its items; the check at the end shows that plain_ still
    // answers the toolkit's count.
    const int plainCount =
        atk_object_get_n_accessible_children(gtk_widget_get_accessible(plain_->GetHandle()));

    // All 50'000 rows are counted while none of them has an object yet.
    EXPECT_EQ(atk_object_get_n_accessible_children(accessible_), toolkitChildren_ + 50'000);
    EXPECT_EQ(children.madeCount(), 0u);
    // Asking for one deep row makes that row and no other.
    AtkObject *row = child(40'000);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(children.madeCount(), 1u);
    EXPECT_STREQ(atk_object_get_name(row), "row 40000");
    EXPECT_EQ(atk_object_get_role(row), ATK_ROLE_LIST_ITEM);
    // The row reports its index in the parent's numbering, after the toolkit's children.
    EXPECT_EQ(atk_object_get_index_in_parent(row), toolkitChildren_ + 40'000);
    EXPECT_EQ(atk_object_get_parent(row), accessible_);
    // The same item is the same object the next time it is asked for.
    AtkObject *again = child(40'000);
    EXPECT_EQ(again, row);
    // Both requests returned a reference, so both are released.
    g_object_unref(again);
    g_object_unref(row);
    // A window of the same kind without items answers as the toolkit does.
    EXPECT_EQ(atk_object_get_n_accessible_children(gtk_widget_get_accessible(plain_->GetHandle())),
              plainCount);
}

TEST_F(AccessibleChildrenTest, NamesAndStatesAreReadWhenAskedAndChangesAreToldOnUpdate)
{
    FakeItems items(3);
    AccessibleChildren children(*window_, items);
    AtkObject *row = child(2);
    Signals told;
    g_signal_connect(row, "state-change", G_CALLBACK(Signals::onState), &told);
    g_signal_connect(row, "property-change", G_CALLBACK(Signals::onProperty), &told);

    // The fake changes after the row exists and before anything has been told.
    items.names_[2] = "renamed";
    items.selected_[2] = true;
    // Read from the window when asked, before anything is told.
    EXPECT_STREQ(atk_object_get_name(row), "renamed");
    AtkStateSet *states = atk_object_ref_state_set(row);
    EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_SELECTED));
    g_object_unref(states);
    EXPECT_TRUE(told.states.empty());

    // Told once the window's events are done, once however often the window asked.
    children.update();
    children.update(2);
    // Nothing is told from inside update itself.
    EXPECT_TRUE(told.states.empty());
    // Pumping for 100 ms lets the queued telling run.
    pumpFor(100ms);
    EXPECT_EQ(told.states, std::vector<std::string>{"selected+"});
    EXPECT_EQ(told.properties, std::vector<std::string>{"accessible-name"});
    // Nothing changed since: nothing more is told.
    children.update(2);
    pumpFor(100ms);
    EXPECT_EQ(told.states.size(), 1u);
    g_object_unref(row);
}

TEST_F(AccessibleChildrenTest, TextsOfRowsOffTheScreenAreReadWhenAskedButNotToldWithTheWholeWindow)
{
    FakeItems items(3);
    AccessibleChildren children(*window_, items);
    // Row 1 lacks the showing state from the start.
    items.hidden_[1] = true;
    AtkObject *hidden = child(1);
    AtkObject *shown = child(2);
    Signals hiddenTold;
    Signals shownTold;
    g_signal_connect(hidden, "property-change", G_CALLBACK(Signals::onProperty), &hiddenTold);
    g_signal_connect(hidden, "state-change", G_CALLBACK(Signals::onState), &hiddenTold);
    g_signal_connect(shown, "property-change", G_CALLBACK(Signals::onProperty), &shownTold);

    items.names_[1] = "renamed off the screen";
    items.names_[2] = "renamed on the screen";
    items.selected_[1] = true;
    // This is a whole-window update, with both rows renamed and row 1 selected.
    children.update();
    pumpFor(100ms);
    EXPECT_EQ(shownTold.properties, std::vector<std::string>{"accessible-name"});
    // The state is told; the text waits for the question (or for the row's own update).
    EXPECT_TRUE(hiddenTold.properties.empty());
    EXPECT_EQ(hiddenTold.states, std::vector<std::string>{"selected+"});
    EXPECT_STREQ(atk_object_get_name(hidden), "renamed off the screen");
    // The row's own update tells its text even though the row is off the screen.
    children.update(1);
    pumpFor(100ms);
    EXPECT_EQ(hiddenTold.properties, std::vector<std::string>{"accessible-name"});
    g_object_unref(shown);
    g_object_unref(hidden);
}

TEST_F(AccessibleChildrenTest, AGoneItemTurnsDefunctAndIsRemovedFromItsParent)
{
    FakeItems items(3);
    AccessibleChildren children(*window_, items);
    AtkObject *row = child(2);
    Signals told;
    g_signal_connect(accessible_, "children-changed::remove", G_CALLBACK(Signals::onChildren), &told);

    // Key 2 now answers nullopt, so the row made for it is gone at the next telling.
    items.rows_ = 2;
    children.update();
    EXPECT_TRUE(pumpUntil([&] { return told.removed != -2; }));
    // The removal is reported at the row's index among all children, with the toolkit's children
    // first.
    EXPECT_EQ(told.removed, toolkitChildren_ + 2);
    // The only row that had been made was the one that went, so none remain.
    EXPECT_EQ(children.madeCount(), 0u);
    AtkStateSet *states = atk_object_ref_state_set(row);
    EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_DEFUNCT));
    g_object_unref(states);
    // A defunct row answers an empty name instead of reading the window.
    EXPECT_STREQ(atk_object_get_name(row), "");
    EXPECT_EQ(atk_object_get_n_accessible_children(accessible_), toolkitChildren_ + 2);
    // told lives on this stack, while accessible_ lives until TearDown, so the handler has to be
    // disconnected first.
    g_signal_handlers_disconnect_by_data(accessible_, &told);
    g_object_unref(row);
}

// A listener of the told changes runs while they are told, and may move the focus inside the window
// (which tells what is pending at once): the rows gone meanwhile are each removed once, and the telling
// that was under way goes on with the items that are still there.
TEST_F(AccessibleChildrenTest, AFocusMovedByAListenerWhileChangesAreToldLeavesEveryItemSound)
{
    FakeItems items(4);
    AccessibleChildren children(*window_, items);
    std::vector<AtkObject *> rows;
    // Each of the four rows is made up front, so all of them are live when the telling starts.
    for (int index = 0; index < 4; ++index)
        rows.push_back(child(index));
    struct Mover {
        AccessibleChildren *children;
        int moved = 0;
        static void onState(AtkObject *, const gchar *, gboolean, gpointer self)
        {
            auto *mover = static_cast<Mover *>(self);
            // Only the first state change moves the focus, so the nested telling happens once;
            // later state changes pass through.
            if (mover->moved++ == 0)
                mover->children->focus(0);
        }
    } mover{&children};
    g_signal_connect(rows[0], "state-change", G_CALLBACK(Mover::onState), &mover);
    int removed = 0;
    // The swapped connect passes &removed as the callback's first argument; the unary + turns the
    // captureless lambda into a plain function pointer for G_CALLBACK.
    g_signal_connect_swapped(accessible_, "children-changed::remove",
                             G_CALLBACK(+[](int *count) { ++*count; }), &removed);

    // Row 0 gets selected and rows 1 to 3 go, all in one telling.
    items.selected_[0] = true;
    items.rows_ = 1;
    children.update();
    EXPECT_TRUE(pumpUntil([&] { return removed == 3; }));
    // Pumping on after the third removal would catch any row that was removed twice.
    pumpFor(50ms);
    EXPECT_EQ(removed, 3);
    // Row 0 is the only row still made.
    EXPECT_EQ(children.madeCount(), 1u);
    EXPECT_GE(mover.moved, 1);
    for (AtkObject *row : rows) {
        AtkStateSet *states = atk_object_ref_state_set(row);
        // Rows 1 to 3 are defunct, and row 0, which is still present, is not.
        EXPECT_EQ(atk_state_set_contains_state(states, ATK_STATE_DEFUNCT), row != rows[0]);
        g_object_unref(states);
    }
    // mover and removed are locals, so their handlers are disconnected before the test returns.
    g_signal_handlers_disconnect_by_data(rows[0], &mover);
    g_signal_handlers_disconnect_by_data(accessible_, &removed);
    for (AtkObject *row : rows)
        g_object_unref(row);
}

TEST_F(AccessibleChildrenTest, NothingIsToldWhileAContextMenuIsOpenAndItIsToldAfterwards)
{
    FakeItems items(3);
    AccessibleChildren children(*window_, items);
    AtkObject *row = child(2);
    Signals told;
    g_signal_connect(row, "state-change", G_CALLBACK(Signals::onState), &told);
    items.selected_[2] = true;

    // Inside the menu's own loop: the window says its rows changed and the row takes the focus; a moment
    // later (the menu's loop has run the window's queued calls) the menu closes.
    bool insideMenu = false;
    // This is the size of told.states, sampled at the second tick while the menu is still open.
    std::size_t toldInsideMenu = 0;
    int ticks = 0;
    wxTimer timer;
    // The first tick records that the menu is open, asks for an update and moves the focus, which
    // would otherwise tell at once; the second tick samples, stops the timer and closes the menu.
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent &) {
        if (++ticks == 1) {
            insideMenu = popupMenuOpen();
            children.update();
            children.focus(2);
            return;
        }
        toldInsideMenu = told.states.size();
        timer.Stop();
        cancelPopupMenu();
    });
    timer.Start(300);
    wxMenu menu;
    menu.Append(wxID_ANY, "Item");
    // This returns only once the menu has closed, so the timer ticks inside the menu's loop.
    showPopupMenu(*window_, menu, wxPoint(10, 10));
    // False means the first tick did not come while the menu was open.
    ASSERT_TRUE(insideMenu) << "the menu never opened";
    EXPECT_EQ(toldInsideMenu, 0u);
    pumpFor(100ms);
    EXPECT_TRUE(told.states.empty()) << "told as the menu closed";

    // A fresh update after the menu tells the row's selection, which is still set.
    children.update();
    pumpFor(100ms);
    EXPECT_EQ(told.states, std::vector<std::string>{"selected+"});
    g_object_unref(row);
}

TEST_F(AccessibleChildrenTest, NestedItemsHangBelowTheirParentItem)
{
    FakeItems items(3);
    AccessibleChildren children(*window_, items);
    // Row 0 is the fake's folder with two nested items.
    AtkObject *folder = child(0);
    ASSERT_EQ(atk_object_get_n_accessible_children(folder), 2);
    AtkObject *inner = atk_object_ref_accessible_child(folder, 1);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(atk_object_get_parent(inner), folder);
    // Nested items count from 0 within their own parent, not after the toolkit's children.
    EXPECT_EQ(atk_object_get_index_in_parent(inner), 1);
    EXPECT_EQ(atk_object_get_n_accessible_children(inner), 0);
    g_object_unref(inner);
    g_object_unref(folder);
}

TEST_F(AccessibleChildrenTest, AClickableItemsActionReachesTheWindowAndOthersHaveNone)
{
    FakeItems items(3);
    AccessibleChildren children(*window_, items);
    AtkObject *button = child(1);
    AtkObject *row = child(2);
    // Only key 1 is clickable in the fake, so only it carries the one action.
    ASSERT_TRUE(ATK_IS_ACTION(button));
    EXPECT_EQ(atk_action_get_n_actions(ATK_ACTION(button)), 1);
    EXPECT_STREQ(atk_action_get_name(ATK_ACTION(button), 0), "click");
    EXPECT_TRUE(atk_action_do_action(ATK_ACTION(button), 0));
    // The action reaches accessibleClick with the item's key.
    EXPECT_EQ(items.clicked, std::vector<AccessibleItemSource::Key>{1});
    // Row 2 still answers as an AtkAction, but with no actions, and doing one fails.
    EXPECT_EQ(atk_action_get_n_actions(ATK_ACTION(row)), 0);
    EXPECT_FALSE(atk_action_do_action(ATK_ACTION(row), 0));
    g_object_unref(row);
    g_object_unref(button);
}

TEST_F(AccessibleChildrenTest, ItemsOutliveTheirWindowsAnswersAsDefunct)
{
    FakeItems items(3);
    AtkObject *row = nullptr;
    {
        AccessibleChildren children(*window_, items);
        // The row keeps its own reference after children is destroyed at the end of this block.
        row = child(1);
    }
    // Without the AccessibleChildren, the window answers the toolkit's count again.
    EXPECT_EQ(atk_object_get_n_accessible_children(accessible_), toolkitChildren_);
    AtkStateSet *states = atk_object_ref_state_set(row);
    EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_DEFUNCT));
    g_object_unref(states);
    // A defunct row refuses its action.
    EXPECT_FALSE(atk_action_do_action(ATK_ACTION(row), 0));
    g_object_unref(row);
}

} // namespace
