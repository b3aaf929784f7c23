/*
 * Exercises ScheduleForm, the logic behind the schedule dialog, with no window. A form is built
 * from stored ScheduleSettings, the schedule's folder, the selected folder and a fixed now. It
 * yields the initial field values, which controls are enabled, and the problem messages, and
 * apply() writes the values back into settings. Problems come from three calls: check() on the
 * values, remainingProblems() to drop shown messages once their field is right, and checkAtOk()
 * which also keeps the refusals reported by the time fields. Start times pass between local date
 * and clock and time_t under a zone pinned by TzGuard, including daylight saving days, and a last
 * test reads folders from a real database.
 */
#include "ui/logic/schedule_form.h"

#include "model/db/zdb.h"
#include "tests/support/temp_home.h"
#include "tests/support/tz_guard.h"

#include <gtest/gtest.h>

namespace {

using zandrel::test::TzGuard;

// Fixed so that the time shown for an unset start time is the same on every run.
constexpr std::time_t kNow = 1'780'000'000; // a fixed "now" for unset times

// Id -1 means no folder, the library root; for any other id a missing name means the folder no
// longer exists, as the deleted folder tests show.
const ScheduleFolder kNoFolder{-1, std::nullopt};
const ScheduleFolder kNews{12, "News"};
const ScheduleFolder kGone{13, std::nullopt};

// Only what, when and folder are set; every other field keeps the ScheduleSettings defaults.
ScheduleSettings stored(int what, int when, folder_id_t folder = -1)
{
    ScheduleSettings settings;
    settings.setWhat(what);
    settings.setWhen(when);
    settings.setFolder(folder);
    return settings;
}

TEST(ScheduleForm, InitialValues)
{
    // Pins the process time zone to UTC so the stored start time splits into the same date and
    // clock on any machine.
    TzGuard zone("UTC0");
    ScheduleSettings settings = stored(1, 1, 12);
    settings.setEvery(2);
    settings.setEveryUnits(3);
    settings.setContPause(45);
    settings.setStartTimeOnce(1'700'000'000); // 2023-11-14 22:13:20 UTC
    const ScheduleForm form(settings, kNews, kNoFolder, kNow);
    const ScheduleFormValues &v = form.initial();
    EXPECT_EQ(v.what, 1);
    EXPECT_EQ(v.when, 1);
    EXPECT_EQ(v.every, 2);
    // The count and the pause are text fields, so their numbers come back as strings.
    EXPECT_EQ(v.everyCount, "3");
    EXPECT_EQ(v.pause, "45");
    EXPECT_EQ(v.onceDate, (LocalDate{2023, 11, 14}));
    EXPECT_EQ(v.onceTime, (LocalTime{22, 13, 20}));
    // An unset time shows now.
    LocalDate nowDate;
    LocalTime nowTime;
    // The expected now is split with the same helper rather than written out, so it matches
    // whatever splitLocalTime gives for kNow.
    splitLocalTime(kNow, nowDate, nowTime);
    EXPECT_EQ(v.everyDate, nowDate);
    EXPECT_EQ(v.everyTime, nowTime);
    EXPECT_EQ(form.scheduleFolderLabel(), "News");
    // The folder button is on because the stored folder exists and has a name.
    EXPECT_TRUE(form.enabling(v).specificFolder);
}

TEST(ScheduleForm, WithoutAStoredFolderTheLibraryIsChosenAndTheFolderButtonIsOff)
{
    const ScheduleForm form(stored(1, 0, -1), kNoFolder, kNoFolder, kNow);
    // The stored what is 1, a folder, but no folder is stored, so the form falls back to 0, the
    // library.
    EXPECT_EQ(form.initial().what, 0);
    EXPECT_EQ(form.scheduleFolderLabel(), "");
    EXPECT_FALSE(form.enabling(form.initial()).specificFolder);
}

TEST(ScheduleForm, EnablingFollowsWhenAndTheUnit)
{
    const ScheduleForm form(stored(0, 0), kNoFolder, kNoFolder, kNow);
    ScheduleFormValues v = form.initial();
    struct Case {
        int when;
        int every;
        ScheduleEnabling expected;
    };
    // When 0 enables a single group, when 1 enables two flags, or one when every is 2, when 2
    // enables a different single one, and -1, no button chosen, enables none.
    const Case cases[] = {
        {0, 0, {false, true, false, false, false}},
        {1, 0, {false, false, true, true, false}},
        {1, 1, {false, false, true, true, false}},
        {1, 2, {false, false, true, false, false}}, // hourly: no time of day
        {2, 0, {false, false, false, false, true}},
        {-1, 0, {false, false, false, false, false}},
    };
    // One value set is reused; every case sets both when and every, so nothing carries over from
    // the case before.
    for (const Case &c : cases) {
        v.when = c.when;
        v.every = c.every;
        EXPECT_EQ(form.enabling(v), c.expected) << c.when << " " << c.every;
    }
}

TEST(ScheduleForm, Checks)
{
    const std::string countMessage = "Enter a whole number from 1 to 1000.";
    const std::string pauseMessage = "Enter a whole number from 1 to 86400.";
    const std::string goneMessage = "This folder no longer exists; choose another.";
    struct Case {
        const char *name;
        ScheduleFolder scheduleFolder;
        ScheduleFolder selectedFolder;
        int what;
        int when;
        const char *count;
        const char *pause;
        std::vector<ScheduleProblem> expected;
    };
    // The count must be a whole number from 1 to 1000 and is checked only when when is 1, and the
    // pause must be from 1 to 86400 and is checked only when when is 2, so bad text passes under
    // other whens. A folder that no longer exists is a problem only when what picks it: 1 for the
    // schedule's folder, 2 for the selected one.
    const Case cases[] = {
        {"valid periodic", kNews, kNews, 1, 1, "1000", "30", {}},
        {"count 0", kNoFolder, kNoFolder, 0, 1, "0", "30", {{ScheduleField::everyCount, countMessage}}},
        {"count 1001", kNoFolder, kNoFolder, 0, 1, "1001", "30", {{ScheduleField::everyCount, countMessage}}},
        {"count not a number",
         kNoFolder,
         kNoFolder,
         0,
         1,
         "12abc",
         "30",
         {{ScheduleField::everyCount, countMessage}}},
        {"count empty", kNoFolder, kNoFolder, 0, 1, "", "30", {{ScheduleField::everyCount, countMessage}}},
        {"count huge",
         kNoFolder,
         kNoFolder,
         0,
         1,
         "99999999999999999999",
         "30",
         {{ScheduleField::everyCount, countMessage}}},
        {"count with blanks", kNoFolder, kNoFolder, 0, 1, " 7 ", "30", {}},
        {"count negative",
         kNoFolder,
         kNoFolder,
         0,
         1,
         "-5",
         "30",
         {{ScheduleField::everyCount, countMessage}}},
        {"bad count, not periodic", kNoFolder, kNoFolder, 0, 0, "0", "x", {}},
        {"pause 0", kNoFolder, kNoFolder, 0, 2, "5", "0", {{ScheduleField::pause, pauseMessage}}},
        {"pause 86401", kNoFolder, kNoFolder, 0, 2, "5", "86401", {{ScheduleField::pause, pauseMessage}}},
        {"pause -1", kNoFolder, kNoFolder, 0, 2, "5", "-1", {{ScheduleField::pause, pauseMessage}}},
        {"pause 1.5", kNoFolder, kNoFolder, 0, 2, "5", "1.5", {{ScheduleField::pause, pauseMessage}}},
        {"deleted schedule folder",
         kGone,
         kNoFolder,
         1,
         0,
         "1",
         "30",
         {{ScheduleField::specificFolder, goneMessage}}},
        {"deleted folder, another target", kGone, kNoFolder, 0, 0, "1", "30", {}},
        {"deleted selected folder",
         kNoFolder,
         kGone,
         2,
         0,
         "1",
         "30",
         {{ScheduleField::selectedFolder, goneMessage}}},
        {"selected library root", kNoFolder, kNoFolder, 2, 0, "1", "30", {}},
        {"never, nothing chosen", kNoFolder, kNoFolder, 0, -1, "0", "0", {}},
    };
    for (const Case &c : cases) {
        // The stored folder id is the case's schedule folder id, so the stored settings and the
        // folder passed in agree.
        const ScheduleForm form(stored(0, 0, c.scheduleFolder.id), c.scheduleFolder, c.selectedFolder, kNow);
        ScheduleFormValues v = form.initial();
        v.what = c.what;
        v.when = c.when;
        v.everyCount = c.count;
        v.pause = c.pause;
        // Compared as whole vectors: the fields and the message texts must match, and no extra
        // problem may appear.
        EXPECT_EQ(form.check(v), c.expected) << c.name;
    }
}

TEST(ScheduleForm, AMessageGoesOnceItsFieldIsRightAndNoneComesBeforeOk)
{
    const std::string countMessage = "Enter a whole number from 1 to 1000.";
    const std::string pauseMessage = "Enter a whole number from 1 to 86400.";
    const ScheduleForm form(stored(0, 1), kNoFolder, kNoFolder, kNow);
    ScheduleFormValues v = form.initial();
    v.when = 1;
    v.everyCount = "0";
    v.pause = "0";
    const std::vector<ScheduleProblem> shown = form.check(v);
    // Both fields are wrong, but only the count shows, because the pause is checked only under
    // when 2 and when is 1 here.
    ASSERT_EQ(shown, (std::vector<ScheduleProblem>{{ScheduleField::everyCount, countMessage}}));

    // remainingProblems only ever removes shown messages. One stays while its field is still wrong
    // or empty, goes once the field is right or no longer in use, and a problem that was never
    // shown is not added.
    const struct {
        const char *what;
        int when;
        const char *count;
        std::vector<ScheduleProblem> remaining;
    } cases[] = {
        {"still out of range", 1, "1001", shown},
        {"corrected", 1, "12", {}},
        {"typed half way", 1, "", shown},
        {"no longer periodic", 0, "0", {}},
        // The pause is wrong too, but its message waits for OK.
        {"continuously", 2, "0", {}},
    };
    for (const auto &c : cases) {
        ScheduleFormValues changed = v;
        changed.when = c.when;
        changed.everyCount = c.count;
        EXPECT_EQ(form.remainingProblems(shown, changed), c.remaining) << c.what;
    }
    // With nothing shown, nothing can remain.
    EXPECT_TRUE(form.remainingProblems({}, v).empty());
    // Two messages: the one whose field is put right goes, the other stays.
    v.when = 2;
    v.pause = "0";
    const std::vector<ScheduleProblem> two = {{ScheduleField::everyCount, countMessage},
                                              {ScheduleField::pause, pauseMessage}};
    v.everyCount = "5";
    // Count 5 is valid, and pause 0 is still wrong under when 2, so only the second message stays.
    EXPECT_EQ(form.remainingProblems(two, v), (std::vector<ScheduleProblem>{two[1]}));
}

// A time field that refused a typed key holds another time than the one typed ("25" leaves "20"): OK
// keeps its message and stores nothing while that field is in use.
TEST(ScheduleForm, OkRefusesWhileATimeFieldInUseStillHoldsARefusedKey)
{
    const ScheduleForm form(stored(0, 0), kNoFolder, kNoFolder, kNow);
    // These stand for refusals the time fields reported; they reach the form only as shown
    // messages.
    const ScheduleProblem hours{ScheduleField::onceTime, "Hours go from 00 to 23."};
    const ScheduleProblem minutes{ScheduleField::everyTime, "Minutes go from 00 to 59."};
    const struct {
        const char *what;
        int when;
        int every;
        std::vector<ScheduleProblem> shown;
        std::vector<ScheduleProblem> atOk;
    } cases[] = {
        {"once, its time refused a key", 0, 0, {hours}, {hours}},
        {"once, the periodic time refused one", 0, 0, {minutes}, {}},
        {"periodic by day, its time refused one", 1, 0, {minutes}, {minutes}},
        {"periodic by hour: its time is not used", 1, 2, {minutes}, {}},
        {"continuously", 2, 0, {hours, minutes}, {}},
        {"no refusal standing", 0, 0, {}, {}},
    };
    for (const auto &c : cases) {
        ScheduleFormValues v = form.initial();
        v.when = c.when;
        v.every = c.every;
        // Valid count and pause, so the time refusals are the only problems that can come up at
        // OK.
        v.everyCount = "1";
        v.pause = "30";
        EXPECT_EQ(form.checkAtOk(v, c.shown), c.atOk) << c.what;
    }
    // The other checks still come first.
    ScheduleFormValues v = form.initial();
    v.when = 1;
    v.everyCount = "0";
    // Count 0 is invalid under when 1; its problem comes before the standing everyTime refusal.
    const std::vector<ScheduleProblem> atOk = form.checkAtOk(v, {minutes});
    ASSERT_EQ(atOk.size(), 2U);
    EXPECT_EQ(atOk[0].field, ScheduleField::everyCount);
    EXPECT_EQ(atOk[1], minutes);
}

TEST(ScheduleForm, TheCountButtonsGoOnFromTheTypedCount)
{
    const struct {
        const char *text;
        std::optional<int> value;
    } cases[] = {
        {"7", 7},
        {" 12 ", 12},
        {"1000", 1000},
        {"0", 1},
        {"-3", 1},
        {"1001", 1000},
        {"99999999999999999999", 1000},
        {"-99999999999999999999", 1},
        {"", std::nullopt},
        {"12abc", std::nullopt},
        {"1.5", std::nullopt},
    };
    // A typed number is clamped into 1 to 1000, even one that overflows either way; text that is
    // not a whole number gives nullopt, so the buttons have no count to step from.
    for (const auto &c : cases)
        EXPECT_EQ(everyCountButtonValue(c.text), c.value) << '"' << c.text << '"';
}

TEST(ScheduleForm, ADeletedScheduleFolderIsShownAsSuch)
{
    // Folder 13 is stored, and kGone reports it as having no name, so it no longer exists.
    const ScheduleForm form(stored(1, 0, 13), kGone, kNoFolder, kNow);
    EXPECT_EQ(form.scheduleFolderLabel(), "(folder no longer exists)");
    EXPECT_FALSE(form.enabling(form.initial()).specificFolder);
    EXPECT_FALSE(form.check(form.initial()).empty()) << "the deleted folder cannot be saved as the target";
}

TEST(ScheduleForm, StoredNeverIsKeptWhenNoButtonIsChosen)
{
    ScheduleSettings settings = stored(0, ScheduleSettings::whenNever);
    const ScheduleForm form(settings, kNoFolder, kNoFolder, kNow);
    // A stored whenNever shows as -1, with no when button chosen.
    EXPECT_EQ(form.initial().when, -1);
    ScheduleSettings result = settings;
    // Applying -1 leaves the stored when as it is; only a chosen button, here 2, overwrites it.
    form.apply(form.initial(), result);
    EXPECT_EQ(result.when(), ScheduleSettings::whenNever);
    ScheduleFormValues v = form.initial();
    v.when = 2;
    form.apply(v, result);
    EXPECT_EQ(result.when(), 2);
}

TEST(ScheduleForm, ApplyWhatAndFolder)
{
    struct Case {
        const char *name;
        folder_id_t storedFolder;
        ScheduleFolder selected;
        int what;
        int expectedWhat;
        folder_id_t expectedFolder;
    };
    // What 2, the selected folder, is stored as what 1 with the selected folder's id, or as what 0
    // with folder -1 when the library root is selected; what 0 keeps the stored folder id.
    const Case cases[] = {
        {"library keeps the stored folder", 12, kNoFolder, 0, 0, 12},
        {"the schedule's folder", 12, kNoFolder, 1, 1, 12},
        {"the selected folder", 12, ScheduleFolder{30, "Sport"}, 2, 1, 30},
        {"the selected library root", 12, kNoFolder, 2, 0, -1},
    };
    for (const Case &c : cases) {
        const ScheduleSettings settings = stored(1, 0, c.storedFolder);
        // The stored folder is given a name so the form treats it as existing.
        const ScheduleForm form(settings, ScheduleFolder{c.storedFolder, "News"}, c.selected, kNow);
        ScheduleFormValues v = form.initial();
        v.what = c.what;
        ScheduleSettings result = settings;
        form.apply(v, result);
        EXPECT_EQ(result.what(), c.expectedWhat) << c.name;
        EXPECT_EQ(result.storedFolder(), c.expectedFolder) << c.name;
    }
}

TEST(ScheduleForm, ApplyNumbersAndKeepsWhatTheDialogDoesNotEdit)
{
    ScheduleSettings settings = stored(0, 1);
    settings.setEveryUnits(4);
    settings.setContPause(30);
    settings.setLastRunTime(1234);
    settings.setOnceDone(false);
    const ScheduleForm form(settings, kNoFolder, kNoFolder, kNow);
    ScheduleFormValues v = form.initial();
    v.every = 1;
    v.everyCount = "250";
    v.pause = "junk"; // not checked (not continuous): the stored pause stays
    ScheduleSettings result = settings;
    form.apply(v, result);
    EXPECT_EQ(result.every(), 1);
    // The count text "250" is parsed and stored as everyUnits.
    EXPECT_EQ(result.everyUnits(), 250u);
    EXPECT_EQ(result.contPause(), 30);
    // The last run time and onceDone are not fields of the dialog and pass through apply
    // untouched.
    EXPECT_EQ(result.lastRunTime(), 1234);
    EXPECT_FALSE(result.onceDone());
}

// Local start times on the two days a year the clock changes, in both hemispheres.
TEST(ScheduleForm, LocalStartTimeAcrossBothDaylightSavingDays)
{
    struct Case {
        const char *zone;
        LocalDate date;
        LocalTime clock;
        std::time_t utc; // the moment expected
    };
    const Case cases[] = {
        // New York 2026: clocks go 02:00 -> 03:00 on 8 March and 02:00 -> 01:00 on 1 November.
        {"EST5EDT,M3.2.0,M11.1.0", {2026, 3, 8}, {1, 30, 0}, 1'772'951'400},  // 06:30 UTC, standard time
        {"EST5EDT,M3.2.0,M11.1.0", {2026, 3, 8}, {3, 30, 0}, 1'772'955'000},  // 07:30 UTC, summer time
        {"EST5EDT,M3.2.0,M11.1.0", {2026, 3, 8}, {2, 30, 0}, 1'772'955'000},  // skipped: the same as 03:30
        {"EST5EDT,M3.2.0,M11.1.0", {2026, 11, 1}, {0, 30, 0}, 1'793'507'400}, // 04:30 UTC
        {"EST5EDT,M3.2.0,M11.1.0", {2026, 11, 1}, {1, 30, 0}, 1'793'511'000}, // twice: the first, 05:30 UTC
        {"EST5EDT,M3.2.0,M11.1.0", {2026, 11, 1}, {2, 30, 0}, 1'793'518'200}, // 07:30 UTC, standard time
        // Auckland 2026: 02:00 -> 03:00 on 27 September, 03:00 -> 02:00 on 5 April.
        {"NZST-12NZDT,M9.5.0,M4.1.0/3", {2026, 9, 27}, {1, 30, 0}, 1'790'429'400},
        {"NZST-12NZDT,M9.5.0,M4.1.0/3", {2026, 9, 27}, {3, 30, 0}, 1'790'433'000},
        {"NZST-12NZDT,M9.5.0,M4.1.0/3", {2026, 4, 5}, {2, 30, 0}, 1'775'309'400}, // twice: the first (summer)
        {"NZST-12NZDT,M9.5.0,M4.1.0/3", {2026, 4, 5}, {3, 30, 0}, 1'775'316'600},
    };
    // Each case pins its own zone, so each conversion follows only the rules of the zone named in
    // its case.
    for (const Case &c : cases) {
        TzGuard zone(c.zone);
        EXPECT_EQ(localTimeOf(c.date, c.clock), c.utc) << c.zone << " " << c.date.month << "/" << c.date.day
                                                       << " " << c.clock.hour << ":" << c.clock.minute;
    }
}

TEST(ScheduleForm, StoredStartTimesSurviveTheDialogUnchanged)
{
    // The second 01:30 of a fall-back night cannot be composed from its wall-clock time; a dialog closed
    // with OK must still keep it, and a time the user changed is composed in local time.
    TzGuard zone("EST5EDT,M3.2.0,M11.1.0");
    const std::time_t secondHalfPast = 1'793'514'600; // 2026-11-01 01:30 EST = 06:30 UTC
    ScheduleSettings settings = stored(0, 0);
    settings.setStartTimeOnce(secondHalfPast);
    settings.setStartTimeEvery(secondHalfPast);
    const ScheduleForm form(settings, kNoFolder, kNoFolder, kNow);
    // The form shows only the wall clock, which alone cannot tell which of the two 01:30s the
    // stored instant was.
    EXPECT_EQ(form.initial().onceTime, (LocalTime{1, 30, 0}));
    ScheduleSettings result = settings;
    // Fields left unchanged keep their stored instants; composing them again from date and clock
    // would give the first 01:30 instead.
    form.apply(form.initial(), result);
    EXPECT_EQ(result.startTimeOnce(), secondHalfPast);
    EXPECT_EQ(result.startTimeEvery(), secondHalfPast);

    ScheduleFormValues v = form.initial();
    v.onceTime = {8, 0, 0};
    v.everyDate = {2026, 3, 8};
    v.everyTime = {9, 15, 0};
    // Only the changed fields are composed again: onceTime keeps its stored date, everyTime takes
    // the new date, and each uses the offset in force at that local time.
    form.apply(v, result);
    EXPECT_EQ(result.startTimeOnce(), 1'793'538'000);  // 08:00 EST = 13:00 UTC
    EXPECT_EQ(result.startTimeEvery(), 1'772'975'700); // 09:15 EDT = 13:15 UTC
}

TEST(ScheduleForm, FoldersAreLookedUpInTheDatabase)
{
    zandrel::test::TempHome home;
    // A real database file in a temporary home; recreate leaves it with no folders or channels.
    Zdb db((home.home() / "zandrel.db").string());
    db.recreate();
    const folder_id_t news = db.add_folder(-1, "News");
    // read looks both ids up in the database: news + 50 is an id no folder holds, and news is the
    // selected folder.
    const ScheduleForm form = ScheduleForm::read(stored(1, 0, news + 50), news, db, kNow);
    EXPECT_EQ(form.scheduleFolderLabel(), "(folder no longer exists)");
    EXPECT_EQ(form.selectedFolderLabel(), "News");
}

// Only plain digits within the inclusive bounds pass, and leading zeros are allowed. A plus sign,
// blanks inside the number and text of blanks only give nullopt, though blanks around a count (" 7
// " in Checks) are accepted.
TEST(ParseNumberInRange, Table)
{
    EXPECT_EQ(parseNumberInRange("1", 1, 10), 1);
    EXPECT_EQ(parseNumberInRange("010", 1, 10), 10);
    EXPECT_EQ(parseNumberInRange("11", 1, 10), std::nullopt);
    EXPECT_EQ(parseNumberInRange("+3", 1, 10), std::nullopt);
    EXPECT_EQ(parseNumberInRange("3 4", 1, 10), std::nullopt);
    EXPECT_EQ(parseNumberInRange(" ", 1, 10), std::nullopt);
}

} // namespace
