// The Schedule dialog driven by keys and clicks: Esc stores nothing, Enter in a time field confirms, a
// refusal goes once its field is right, and the -/+ buttons go on from the count as typed.
#include "tests/ui/input/library_window_test.h"

#include "model/db/zdb.h"
#include "platform/private_profile.h"
#include "ui/res/dialog_resources.h"

#include <ctime>
#include <string>

namespace zandrel::test {
namespace {

const std::string kCountMessage = "Enter a whole number from 1 to 1000.";

class ScheduleInput : public LibraryWindowTest {
protected:
    void openSchedule()
    {
        clickMenuTitle("Controls");
        clickMenuItem("Edit Schedule...");
        waitForWindow("Schedule");
    }

    std::optional<std::string> stored(const char *key)
    {
        return platform::findProfileString("Schedule", key, iniFile());
    }

    std::string countText()
    {
        const std::optional<SnapshotRecord> count = controlWithId("Schedule", kIdEveryCount);
        return count ? count->text("value") : std::string();
    }

    bool messageShown() { return control("Schedule", kCountMessage).has_value(); }

    // Starts on the library, opens Schedule and chooses "Once every:".
    void openOnceEvery()
    {
        startOnLibrary();
        openSchedule();
        clickControl("Schedule", "Once every:");
    }

    // Starts on the library, opens Schedule and chooses "Once on:"; answers where its time field is.
    std::optional<ScreenRect> openOnceTime()
    {
        startOnLibrary();
        openSchedule();
        clickControl("Schedule", "Once on:");
        const std::optional<SnapshotRecord> field = controlWithId("Schedule", kIdOnceTime);
        return field ? std::optional<ScreenRect>(field->rect()) : std::nullopt;
    }

    std::string onceTimeValue()
    {
        const std::optional<SnapshotRecord> field = controlWithId("Schedule", kIdOnceTime);
        return field ? field->text("value") : std::string();
    }

    // Clicks into the time field's hours, goes to its start and types there.
    void typeFromTimeStart(const ScreenRect &field, const std::string &text)
    {
        x().click({field.x + 12, field.centre().y});
        XSession::settle();
        x().key("Home");
        x().type(text);
    }

    // A click on the left or the right half of the -/+ buttons.
    void clickSpin(bool plus)
    {
        const std::optional<SnapshotRecord> spin = controlWithId("Schedule", kIdEverySpin);
        ASSERT_TRUE(spin.has_value());
        const ScreenRect r = spin->rect();
        x().click({r.x + (plus ? r.width * 3 / 4 : r.width / 4), r.y + r.height / 2});
        XSession::settle();
    }
};

TEST_F(ScheduleInput, EscStoresNothingAndEnterInADateOrTimeFieldConfirms)
{
    startOnLibrary();
    const auto before = platform::getProfileSection("Schedule", iniFile());
    openSchedule();
    clickControl("Schedule", "Once every:");
    x().key("Escape");
    waitForWindowGone("Schedule");
    EXPECT_EQ(platform::getProfileSection("Schedule", iniFile()), before);

    for (const int picker : {kIdOnceDate, kIdOnceTime}) {
        SCOPED_TRACE(picker);
        openSchedule();
        clickControl("Schedule", "Once every:");
        clickControl("Schedule", "Once on:");
        // Into the first field of the picker (the month or the hours), then Enter, as a user does after
        // typing a date or a time.
        const std::optional<SnapshotRecord> field = controlWithId("Schedule", picker);
        ASSERT_TRUE(field.has_value());
        x().click({field->rect().x + 12, field->rect().centre().y});
        XSession::settle();
        x().key("Return");
        waitForWindowGone("Schedule");
        EXPECT_EQ(stored("When"), "0");
    }
}

TEST_F(ScheduleInput, TheCountsMessageGoesOnceTheCountIsRight)
{
    openOnceEvery();
    retype("Schedule", kIdEveryCount, "0");
    clickControl("Schedule", "OK");
    waitUntil([&](const WindowSnapshot &) { return messageShown(); }, "the count refused");
    screenshot("refused");

    retype("Schedule", kIdEveryCount, "12");
    waitUntil([&](const WindowSnapshot &) { return !messageShown(); }, "the message gone");
    EXPECT_TRUE(snap().window("Schedule") != nullptr);
    x().key("Return");
    waitForWindowGone("Schedule");
    EXPECT_EQ(stored("When"), "1");
    EXPECT_EQ(stored("EveryUnits"), "12");
}

TEST_F(ScheduleInput, TheCountButtonsGoOnFromTheTypedCount)
{
    openOnceEvery();
    retype("Schedule", kIdEveryCount, "41");
    clickSpin(true);
    waitUntil([&](const WindowSnapshot &) { return countText() == "42"; }, "+ after 41");
    clickSpin(false);
    clickSpin(false);
    waitUntil([&](const WindowSnapshot &) { return countText() == "40"; }, "- - after 42");
    // A typed count out of range: the buttons go on from the nearest count there is.
    retype("Schedule", kIdEveryCount, "5000");
    clickSpin(false);
    waitUntil([&](const WindowSnapshot &) { return countText() == "999"; }, "- after 5000");
    x().key("Escape");
    waitForWindowGone("Schedule");
}

TEST_F(ScheduleInput, ATimeIsTypedAsItIsReadAndAClickedPartIsTheOneStepped)
{
    const std::optional<ScreenRect> field = openOnceTime();
    ASSERT_TRUE(field.has_value());
    const ScreenRect r = *field;
    // From the start of the field, the whole time.
    typeFromTimeStart(r, "08:22:41");
    waitUntil([&](const WindowSnapshot &) { return onceTimeValue() == "08:22:41"; }, "08:22:41 as typed");

    // A click on the minutes chooses them: two digits replace them. A click on the seconds chooses the
    // seconds, which Up steps.
    x().click({r.x + 40, r.centre().y});
    XSession::settle();
    x().type("07");
    waitUntil([&](const WindowSnapshot &) { return onceTimeValue() == "08:07:41"; },
              "the minutes typed over");
    x().click({r.x + 66, r.centre().y});
    XSession::settle();
    x().key("Up");
    waitUntil([&](const WindowSnapshot &) { return onceTimeValue() == "08:07:42"; }, "the seconds stepped");
    screenshot("typed");
    x().key("Return");
    waitForWindowGone("Schedule");
    EXPECT_EQ(stored("When"), "0");
    const std::optional<std::string> once = stored("StartTimeOnce");
    ASSERT_TRUE(once.has_value());
    const std::time_t when = std::stoll(*once);
    std::tm local{};
    localtime_r(&when, &local);
    EXPECT_EQ(local.tm_hour * 10000 + local.tm_min * 100 + local.tm_sec, 80742);
}

TEST_F(ScheduleInput, ATimeOutOfRangeIsRefusedNextToTheFieldNeverChangedIntoAnother)
{
    const std::optional<ScreenRect> field = openOnceTime();
    ASSERT_TRUE(field.has_value());
    const ScreenRect r = *field;
    typeFromTimeStart(r, "000000");
    waitUntil([&](const WindowSnapshot &) { return onceTimeValue() == "00:00:00"; }, "midnight typed");
    x().key("Home");
    x().type("25");
    waitUntil(
        [&](const WindowSnapshot &) { return control("Schedule", "Hours go from 00 to 23.").has_value(); },
        "the hours' refusal next to the field");
    x().type(":99");
    waitUntil(
        [&](const WindowSnapshot &) { return control("Schedule", "Minutes go from 00 to 59.").has_value(); },
        "the minutes' refusal in its place");
    EXPECT_FALSE(control("Schedule", "Hours go from 00 to 23.").has_value());
    screenshot("refused");
    // Nothing typed became another time: 2 was taken for the hours (20), the rest refused.
    EXPECT_TRUE(onceTimeValue().starts_with("20:")) << onceTimeValue();
    EXPECT_NE(onceTimeValue().substr(0, 5), "23:09");
    // Enter while the refusal stands stores nothing: the field holds 20:..., not the time typed.
    x().key("Return");
    XSession::settle(700ms);
    EXPECT_TRUE(control("Schedule", "Minutes go from 00 to 59.").has_value())
        << "OK took a time the field had refused";
    // A digit that fits takes the message away.
    x().type("3");
    waitUntil(
        [&](const WindowSnapshot &) { return !control("Schedule", "Minutes go from 00 to 59.").has_value(); },
        "the message gone once a digit was taken");
    EXPECT_EQ(onceTimeValue().substr(0, 4), "20:3");
    x().key("Escape");
    waitForWindowGone("Schedule");
}

// A folder of a very long name, chosen by keys, leaves the Schedule narrower than the screen with its
// name shortened (its tip gives it whole) and every control whole, OK among them.
TEST_F(ScheduleInput, AVeryLongFolderNameKeepsTheDialogOnTheScreen)
{
    makeLibrary();
    std::string name;
    while (name.size() < 300)
        name += "Nachrichten aus aller Welt ";
    name.pop_back();
    {
        Zdb db(databaseFile().string());
        db.open();
        db.add_folder(-1, name);
    }
    startProgram();
    clickRow("News");
    x().key("Down");
    // The report gives a row's text only in part.
    waitUntil(
        [&](const WindowSnapshot &s) {
            for (const SnapshotRecord *found : s.all("row", {{"selected", "1"}}))
                if (found->text("text").starts_with("Nachrichten aus aller Welt"))
                    return true;
            return false;
        },
        "the long folder selected by the Down key");
    openSchedule();
    expectWholeLayout("Schedule", "long-folder");
    const SnapshotRecord dialog = waitForWindow("Schedule");
    EXPECT_LE(dialog.rect().width, 1280 / 2 + 200) << "the dialog grew with the name";
    const std::optional<SnapshotRecord> shown = controlWithId("Schedule", kIdSelectedFolderName);
    ASSERT_TRUE(shown.has_value());
    EXPECT_LT(shown->text("label").size(), name.size());
    EXPECT_NE(shown->text("label").find("Nachrichten aus"), std::string::npos) << shown->text("label");
    const std::optional<SnapshotRecord> ok = control("Schedule", "OK");
    ASSERT_TRUE(ok.has_value());
    EXPECT_LE(ok->rect().x + ok->rect().width, 1280);
    x().key("Escape");
    waitForWindowGone("Schedule");
}

} // namespace
} // namespace zandrel::test
