// The library tree of a large library (20,000 channels in 40 folders under 4), which inserts a collapsed
// folder's rows only when it is expanded: the folder and channel selected when the program last ran come
// back at start inside a collapsed folder, and a collapsed folder expanded by a click on its expander and
// another by the keyboard show their folders, whose channels can be chosen.
#include "tests/ui/input/zandrel_window_test.h"

#include "model/db/zdb.h"
#include "model/db/zdb_transaction.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace zandrel::test {
namespace {

constexpr int kChannels = 20000;
constexpr int kTops = 4;
constexpr int kSubs = 10;

std::string folderName(int top, int sub)
{
    return "Folder " + std::to_string(top) + "." + std::to_string(sub);
}

class LibraryTreeInput : public ZandrelWindowTest {
protected:
    void SetUp() override
    {
        ZandrelWindowTest::SetUp();
        std::filesystem::create_directories(dataFolder());
        std::filesystem::permissions(dataFolder(), std::filesystem::perms::owner_all);
        Zdb db(databaseFile().string());
        db.recreate();
        std::vector<folder_id_t> folders;
        {
            ZdbTransaction transaction(db);
            for (int top = 0; top < kTops; ++top) {
                tops_.push_back(db.add_folder(-1, "Top " + std::to_string(top)));
                for (int sub = 0; sub < kSubs; ++sub)
                    folders.push_back(db.add_folder(tops_.back(), folderName(top, sub)));
            }
            std::vector<std::vector<channel_id_t>> members(folders.size());
            for (int i = 0; i < kChannels; ++i) {
                const channel_id_t cid = db.add_new_channel(
                    "Channel " + std::to_string(i), "http://127.0.0.1:9/" + std::to_string(i) + ".xml");
                members[static_cast<std::size_t>(i) % folders.size()].push_back(cid);
                if (i == 27)
                    stored_ = cid;
            }
            for (std::size_t f = 0; f < folders.size(); ++f)
                db.add_folder_channels(folders[f], members[f]);
            transaction.commit();
        }
        // The stored channel holds three items: its folder, the one above it and the library count them.
        for (int n = 1; n <= 3; ++n)
            db.insert(ZdbItem(stored_, "Story " + std::to_string(n), "",
                              "http://127.0.0.1:9/" + std::to_string(n), std::time(nullptr) - n * 60),
                      stored_);
        // Last time the program showed channel 27 in Folder 2.7, below Top 2, which is collapsed; Top 0 is
        // open.
        storedFolder_ = folders[2 * kSubs + 7];
        db.set_expanded(tops_[0], true);
        db.set_cur_fid(storedFolder_);
        db.set_sel_cid(storedFolder_, stored_);
    }

    // The row of the tree or the list with this text, when it shows selected.
    bool selectedRow(const std::string &text)
    {
        const std::optional<SnapshotRecord> found = row(text);
        return found && found->flag("selected");
    }

    // The panes have their widths: the tree shows its folder rows whole (a fresh window lays its panes out
    // a moment after it shows).
    bool treeLaidOut(const WindowSnapshot &s)
    {
        const SnapshotRecord *row = s.find("row", {{"text", folderName(0, 9)}});
        if (row == nullptr)
            return false;
        const SnapshotRecord *tree = s.find("control", {{"index", row->text("control")}});
        return tree != nullptr &&
               row->number("x") + row->number("w") <= tree->number("x") + tree->number("w");
    }

    // A row of the channel list showing a channel of folder `top`.`sub` (channel n is in folder n mod 40).
    std::optional<SnapshotRecord> channelRowOf(int top, int sub)
    {
        const WindowSnapshot s = snap();
        for (const SnapshotRecord *r : s.all("row")) {
            const std::string text = r->text("text");
            if (!text.starts_with("Channel "))
                continue;
            const int n = std::atoi(text.c_str() + 8);
            if (n % (kTops * kSubs) == top * kSubs + sub)
                return *r;
        }
        return std::nullopt;
    }

    // Clicks a channel of the folder in the list, once the list shows them; its text.
    std::string clickChannelOf(int top, int sub)
    {
        std::optional<SnapshotRecord> found;
        waitUntil(
            [&](const WindowSnapshot &) {
                found = channelRowOf(top, sub);
                return found.has_value();
            },
            "a channel of " + folderName(top, sub) + " in the list");
        if (!found)
            return {};
        x().click(found->rect().centre());
        return found->text("text");
    }

    std::vector<folder_id_t> tops_;
    folder_id_t storedFolder_ = -1;
    channel_id_t stored_ = -1;
};

TEST_F(LibraryTreeInput, TheStoredSelectionComesBackAndCollapsedFoldersOpenByClickAndByKey)
{
    startProgram({}, {}, 60s);
    waitForActiveAndQuiet();
    ASSERT_TRUE(
        waitUntil([&](const WindowSnapshot &s) { return treeLaidOut(s); }, "the panes laid out", 20s));
    // The stored folder inside the collapsed one is shown selected with its count, and so is its channel.
    EXPECT_TRUE(waitUntil([&](const WindowSnapshot &) { return selectedRow("Folder 2.7 (3)"); },
                          "the stored folder selected"));
    EXPECT_TRUE(waitUntil([&](const WindowSnapshot &) { return selectedRow("Channel 27"); },
                          "the stored channel selected"));
    EXPECT_TRUE(row("Top 2 (3)").has_value());
    EXPECT_TRUE(row("Library (3)").has_value());
    // The open folder shows its folders; the collapsed one shows none until it is expanded.
    EXPECT_TRUE(row(folderName(0, 9)).has_value());
    EXPECT_FALSE(row(folderName(1, 0)).has_value());
    screenshot("start");

    // A click on the expander of Top 1 (left of its picture, one indent before its name) shows its folders;
    // one clicked shows its channels, and one of them clicked is selected.
    const std::optional<SnapshotRecord> top1 = row("Top 1");
    ASSERT_TRUE(top1);
    const ScreenRect text = top1->rect();
    x().click({text.x - 38, text.y + text.height / 2});
    ASSERT_TRUE(waitUntil([&](const WindowSnapshot &) { return row(folderName(1, 3)).has_value(); },
                          "Top 1's folders after a click on its expander"));
    const std::optional<SnapshotRecord> opened = row("Top 1");
    ASSERT_TRUE(opened) << "no row Top 1 after the click";
    EXPECT_TRUE(opened->flag("expanded"));
    clickRow(folderName(1, 3));
    const std::string clicked = clickChannelOf(1, 3);
    ASSERT_FALSE(clicked.empty());
    EXPECT_TRUE(waitUntil([&](const WindowSnapshot &) { return selectedRow(clicked); },
                          "the clicked channel selected"));
    screenshot("expanded-by-click");

    // Top 3, the last row (below the open folders' rows, out of view), reached by the End key in the tree,
    // opened by the Right key, and its first folder reached by Down.
    clickRow(folderName(1, 3));
    x().key("End");
    ASSERT_TRUE(waitUntil([&](const WindowSnapshot &) { return selectedRow("Top 3"); }, "Top 3 selected"));
    x().key("Right");
    ASSERT_TRUE(waitUntil([&](const WindowSnapshot &) { return row(folderName(3, 0)).has_value(); },
                          "Top 3's folders after the Right key"));
    x().key("Down");
    EXPECT_TRUE(waitUntil([&](const WindowSnapshot &) { return selectedRow(folderName(3, 0)); },
                          "Folder 3.0 selected by the Down key"));
    const std::string chosen = clickChannelOf(3, 0);
    ASSERT_FALSE(chosen.empty());
    EXPECT_TRUE(waitUntil([&](const WindowSnapshot &) { return selectedRow(chosen); },
                          "a channel of the folder reached by keys selected"));
    screenshot("expanded-by-key");

    // The expanded folders are stored open.
    Zdb db(databaseFile().string());
    db.open();
    for (int top : {1, 3}) {
        ZdbFolder folder;
        ASSERT_TRUE(db.get_folder(tops_[static_cast<std::size_t>(top)], folder));
        EXPECT_TRUE(folder.get_exp()) << "Top " << top;
    }
}

} // namespace
} // namespace zandrel::test
