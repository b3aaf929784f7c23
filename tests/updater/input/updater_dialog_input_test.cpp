// The updater's windows at the sizes they open with, driven as a user drives them: the small window of
// the check, the list of updates, the result and the About box each show their controls whole; Esc quits
// or closes each of them, Enter installs the offered updates and closes the result; the result fits what
// it shows.
#include "tests/support/layout_check.h"
#include "tests/updater/input/updater_window_test.h"
#include "updater/updater_strings.h"

namespace updater::test {
namespace {

class UpdaterDialogInput : public UpdaterWindowTest {
protected:
    // Only the main package is newer: the updater does not replace itself.
    void publishCoreUpdate()
    {
        Release release = ReleaseServer::standardRelease();
        release.pop_back();
        release_.publish(release);
    }

    // The list of updates, waiting for the user.
    void startAtTheOffer()
    {
        publishCoreUpdate();
        startUpdater();
        waitForControl("Install 1 item");
        zandrel::test::XSession::settle(300ms);
    }

    void expectEndsWith(int status) { EXPECT_EQ(program().waitForExit(15s), status) << program().output(); }
};

TEST_F(UpdaterDialogInput, TheCheckingWindowShowsWholeAndEscQuits)
{
    release_.publishStalledCatalogue();
    installUpdater();
    const FolderSnapshot before = snapshotFolder(release_.root());
    startUpdater();
    waitUntil([&](const WindowSnapshot &s) { return s.window(title()) != nullptr; }, "the checking window");
    const WindowSnapshot s = snap();
    ASSERT_NE(s.window(title()), nullptr);
    EXPECT_EQ(s.window(title())->text("class"), "wxDialog");
    EXPECT_NE(s.find("control", {{"label", loadString(kStrCheckingDots)}}), nullptr) << s.source();
    expectWholeLayout(title(), "checking");
    x().key("Escape");
    expectEndsWith(0);
    release_.releaseStalls();
    EXPECT_EQ(snapshotFolder(release_.root()), before);
}

TEST_F(UpdaterDialogInput, TheOfferShowsWholeAndEscQuitsWithoutInstalling)
{
    startAtTheOffer();
    expectWholeLayout(title(), "offer");
    x().key("Escape");
    expectEndsWith(0);
    EXPECT_EQ(release_.installedVersion("Core"), "3.2.0.0");
}

TEST_F(UpdaterDialogInput, EnterInstallsAndTheResultFitsWhatItShowsAndClosesWithEnter)
{
    startAtTheOffer();
    x().key("Return");
    const std::optional<SnapshotRecord> close = waitForControl(loadString(kStrClose), 30s);
    ASSERT_TRUE(close.has_value());
    expectWholeLayout(title(), "result");
    EXPECT_EQ(release_.installedVersion("Core"), "3.3.0.0");

    // Close at the bottom of the window, right under the list: no empty area where the description or
    // the progress was.
    const WindowSnapshot s = snap();
    const SnapshotRecord *window = s.window(title());
    const SnapshotRecord *list = s.find("control", {{"class", "wxListCtrl"}});
    const SnapshotRecord *button = s.find("control", {{"label", loadString(kStrClose)}});
    ASSERT_TRUE(window != nullptr && list != nullptr && button != nullptr);
    const zandrel::test::ScreenRect w = window->rect();
    const zandrel::test::ScreenRect l = list->rect();
    const zandrel::test::ScreenRect b = button->rect();
    EXPECT_LE(w.y + w.height - (b.y + b.height), 30) << s.source();
    EXPECT_LE(b.y - (l.y + l.height), 40) << s.source();
    EXPECT_TRUE(button->flag("default")) << s.source();

    x().key("Return");
    expectEndsWith(0);
}

TEST_F(UpdaterDialogInput, EnterInstallsAfterAClickOnARowAndEscClosesTheResultFromTheList)
{
    startAtTheOffer();
    // A click on the package's row, to read its description: the keys still reach the buttons.
    std::optional<SnapshotRecord> row;
    waitUntil(
        [&](const WindowSnapshot &s) {
            const SnapshotRecord *found = s.find("row", {{"index", "0"}});
            row = found != nullptr ? std::optional<SnapshotRecord>(*found) : std::nullopt;
            return row.has_value();
        },
        "the package's row");
    x().click(row->rect().centre());
    waitUntil(
        [&](const WindowSnapshot &s) {
            const SnapshotRecord *r = s.find("row", {{"index", "0"}});
            const SnapshotRecord *list = s.find("control", {{"class", "wxListCtrl"}});
            return r != nullptr && r->flag("selected") && list != nullptr;
        },
        "the row selected");
    x().key("Return");
    ASSERT_TRUE(waitForControl(loadString(kStrClose), 30s).has_value());
    EXPECT_EQ(release_.installedVersion("Core"), "3.3.0.0");

    // On the result, the list focused by a click on its row: Esc closes.
    waitUntil(
        [&](const WindowSnapshot &s) {
            const SnapshotRecord *found = s.find("row", {{"index", "0"}});
            row = found != nullptr ? std::optional<SnapshotRecord>(*found) : std::nullopt;
            return row.has_value();
        },
        "the package's row on the result");
    x().click(row->rect().centre());
    zandrel::test::XSession::settle(300ms);
    x().key("Escape");
    expectEndsWith(0);
}

TEST_F(UpdaterDialogInput, TheAboutBoxShowsWholeAndClosesWithEscAndWithEnter)
{
    startAtTheOffer();
    const std::string about = loadString(kStrAboutTitle);
    for (const char *key : {"Escape", "Return"}) {
        SCOPED_TRACE(key);
        // The window's context menu, from a click on its empty lower right.
        const WindowSnapshot s = snap();
        const SnapshotRecord *window = s.window(title());
        ASSERT_NE(window, nullptr);
        x().click({window->rect().x + 30, window->rect().y + window->rect().height - 20}, 3);
        std::optional<SnapshotRecord> item;
        waitUntil(
            [&](const WindowSnapshot &shown) {
                for (const SnapshotRecord *entry : shown.all("gtkitem", {{"kind", "menuitem"}}))
                    if (entry->text("label").find("About") != std::string::npos)
                        item = *entry;
                return item.has_value();
            },
            "the About item");
        ASSERT_TRUE(item.has_value());
        x().click(item->rect().centre());
        expectWholeLayout(about, std::string("about-") + key);
        x().key(key);
        waitUntil([&](const WindowSnapshot &shown) { return shown.window(about) == nullptr; },
                  "the About box gone");
    }
    // The offer is still there.
    EXPECT_TRUE(waitForControl("Install 1 item").has_value());
}

} // namespace
} // namespace updater::test
