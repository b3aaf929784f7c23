/*
 * Drives the schedule dialog through editSchedule, with ModalAnswer callbacks that act on the
 * dialog while it runs modally, and then reads the Schedule section of the preferences file back.
 * Each test seeds that file, loads it into the Prefs instance and saves it again, so later
 * comparisons are made against the program's own output. The checks cover OK storing the edited
 * values while other keys and sections stay; Cancel, refused numbers and a failed save leaving
 * both file and Prefs unchanged; a deleted target folder being refused; and controls enabled
 * according to the chosen run.
 */
#include "ui/schedule_dialog.h"

#include "engine/prefs.h"
#include "model/db/zdb.h"
#include "platform/private_profile.h"
#include "tests/support/temp_home.h"
#include "tests/ui/gui/dialog_text.h"
#include "tests/ui/gui/modal_answer.h"
#include "ui/res/dialog_resources.h"
#include "ui/time_field.h"

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

using zandrel::test::clickId;
using zandrel::test::ModalAnswer;
using zandrel::test::readFile;
using zandrel::test::writeFile;

using zandrel::test::setText;

// Setting the selection from code sends no choice event, so one is built and processed to make the
// dialog react as it would to a user's pick, such as disabling the time of day.
void chooseUnit(wxDialog &dialog, int index)
{
    auto *choice = static_cast<wxChoice *>(dialog.FindWindow(kIdEveryUnit));
    choice->SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, kIdEveryUnit);
    event.SetEventObject(choice);
    event.SetInt(index);
    choice->GetEventHandler()->ProcessEvent(event);
}

// The cast is unchecked, so the id must name a radio button.
bool chosen(wxDialog &dialog, int id)
{
    return static_cast<wxRadioButton *>(dialog.FindWindow(id))->GetValue();
}

class ScheduleDialogTest : public testing::Test {
protected:
    // The database lives in the temporary home; recreate starts it empty before the two folders
    // are added.
    ScheduleDialogTest() : db((home.home() / "zandrel.db").string())
    {
        db.recreate();
        news = db.add_folder(-1, "News & Views");
        sport = db.add_folder(-1, "Sport");
        ini = home.dataHome() / "Zandrel" / Prefs::fileName;
    }
    // Prefs is one shared instance, so it is reloaded from an empty path after each test so the
    // next test does not start from this test's file.
    ~ScheduleDialogTest() override { Prefs::instance().loadFrom({}); }

    void seed(const std::string &schedule)
    {
        // The Preferences section is there to prove that writing the schedule leaves other
        // sections alone.
        writeFile(ini, "[Preferences]\nFont=Serif\n[Schedule]\n" + schedule);
        Prefs::instance().loadFrom(ini);
        Prefs::instance().save(); // the file as the program writes it
    }
    std::string stored(const char *key) const
    {
        // The default marks a key that is absent, apart from one stored empty.
        return zandrel::platform::getProfileString("Schedule", key, "<missing>", ini);
    }

    zandrel::test::TempHome home;
    Zdb db;
    folder_id_t news = -1;
    folder_id_t sport = -1;
    std::filesystem::path ini;
};

TEST_F(ScheduleDialogTest, EveryControlChangedAndOkStoresExactlyTheNewValues)
{
    // The seed targets the News folder with a one-time run and unset start times; LastRunTime and
    // OnceDone are not edited by the dialog and must come back unchanged.
    seed("What=1\nWhen=0\nEvery=0\nEveryUnits=1\nStartTimeOnce=-1\nStartTimeEvery=-1\nFolder=" +
         std::to_string(news) + "\nLastRunTime=1234\nOnceDone=0\nContPause=30\n");
    const std::time_t before = std::time(nullptr);
    std::string scheduleFolderShown;
    ModalAnswer answer([&](wxDialog &dialog) {
        scheduleFolderShown = static_cast<wxStaticText *>(dialog.FindWindow(kIdSpecificFolderName))
                                  ->GetLabelText()
                                  .utf8_string();
        EXPECT_TRUE(chosen(dialog, kIdSpecificFolder));
        EXPECT_TRUE(chosen(dialog, kIdOnceOn));
        // editSchedule is given the Sport folder as the selected one, so choosing the selected
        // folder makes Sport the stored target.
        clickId(dialog, kIdSelectedFolder);
        static_cast<wxDatePickerCtrl *>(dialog.FindWindow(kIdOnceDate))
            ->SetValue(wxDateTime(3, wxDateTime::Feb, 2027));
        // The id names the time field's inner control, and its parent is the CTimeField itself.
        static_cast<CTimeField *>(dialog.FindWindow(kIdOnceTime)->GetParent())->SetTime(4, 5, 6);
        clickId(dialog, kIdOnceEvery);
        EXPECT_FALSE(chosen(dialog, kIdOnceOn));
        setText(dialog, kIdEveryCount, "12");
        // Traced: the count 12 ends up in EveryUnits and the unit index 1 in Every, as the checks
        // below show.
        chooseUnit(dialog, 1);
        static_cast<CTimeField *>(dialog.FindWindow(kIdEveryTime)->GetParent())->SetTime(7, 45, 0);
        setText(dialog, kIdPause, "90");
        clickId(dialog, wxID_OK);
    });
    // True means OK ended the dialog and the schedule was stored.
    EXPECT_TRUE(editSchedule(nullptr, db, sport));
    EXPECT_EQ(scheduleFolderShown, "News & Views");

    EXPECT_EQ(stored("What"), "1");
    EXPECT_EQ(stored("Folder"), std::to_string(sport));
    EXPECT_EQ(stored("When"), "1");
    EXPECT_EQ(stored("Every"), "1");
    EXPECT_EQ(stored("EveryUnits"), "12");
    EXPECT_EQ(stored("StartTimeOnce"), std::to_string(localTimeOf({2027, 2, 3}, {4, 5, 6})));
    // The time of day on the day the picker showed (today, as the stored time was unset).
    const std::time_t every = std::stoll(stored("StartTimeEvery"));
    LocalDate date, today;
    LocalTime clock, now;
    splitLocalTime(every, date, clock);
    splitLocalTime(before, today, now);
    EXPECT_EQ(clock, (LocalTime{7, 45, 0}));
    EXPECT_EQ(date, today);
    EXPECT_EQ(stored("ContPause"), "90");
    // What the dialog does not edit stays.
    EXPECT_EQ(stored("LastRunTime"), "1234");
    EXPECT_EQ(stored("OnceDone"), "0");
    EXPECT_EQ(zandrel::platform::getProfileString("Preferences", "Font", "", ini), "Serif");
    // The in-memory settings must match the file after the save.
    EXPECT_EQ(Prefs::instance().schedule().everyUnits(), 12u);
}

TEST_F(ScheduleDialogTest, CancelLeavesTheFileByteForByte)
{
    // Edits are made before Cancel so that an accidental write would show up in the byte
    // comparison.
    seed("What=0\nWhen=2\nContPause=45\n");
    const std::string before = readFile(ini);
    const ScheduleSettings settingsBefore = Prefs::instance().schedule();
    ModalAnswer answer([](wxDialog &dialog) {
        clickId(dialog, kIdOnceEvery);
        setText(dialog, kIdEveryCount, "5");
        clickId(dialog, wxID_CANCEL);
    });
    EXPECT_FALSE(editSchedule(nullptr, db, -1));
    EXPECT_EQ(readFile(ini), before);
    EXPECT_EQ(Prefs::instance().schedule(), settingsBefore);
}

TEST_F(ScheduleDialogTest, RefusedNumbersKeepTheDialogOpenAndTheFileUntouched)
{
    seed("What=0\nWhen=1\nEveryUnits=3\nContPause=30\n");
    const std::string before = readFile(ini);
    std::vector<wxString> seen;
    bool stayedOpen = true;
    ModalAnswer answer([&](wxDialog &shown) {
        auto &dialog = static_cast<CScheduleDialog &>(shown);
        // Zero, a value past 1000 and a word are each refused with the same range text.
        for (const char *count : {"0", "1001", "ten"}) {
            setText(dialog, kIdEveryCount, count);
            clickId(dialog, wxID_OK);
            // A refused OK must not end the modal loop.
            stayedOpen = stayedOpen && dialog.IsModal();
            seen.push_back(dialog.problemText(ScheduleField::everyCount));
        }
        clickId(dialog, kIdContinuously);
        setText(dialog, kIdPause, "-4");
        clickId(dialog, wxID_OK);
        stayedOpen = stayedOpen && dialog.IsModal();
        seen.push_back(dialog.problemText(ScheduleField::pause));
        // With the continuous run chosen the every count is no longer checked, so its problem text
        // clears to empty.
        seen.push_back(dialog.problemText(ScheduleField::everyCount)); // no longer checked
        clickId(dialog, wxID_CANCEL);
    });
    EXPECT_FALSE(editSchedule(nullptr, db, -1));
    EXPECT_TRUE(stayedOpen);
    const wxString count = "Enter a whole number from 1 to 1000.";
    EXPECT_EQ(seen,
              (std::vector<wxString>{count, count, count, "Enter a whole number from 1 to 86400.", ""}));
    EXPECT_EQ(readFile(ini), before);
}

TEST_F(ScheduleDialogTest, StoredNeverStaysWhenNoButtonIsChosen)
{
    // The value 3 matches none of the three run buttons.
    seed("When=3\n");
    ModalAnswer answer([](wxDialog &dialog) {
        EXPECT_FALSE(chosen(dialog, kIdOnceOn));
        EXPECT_FALSE(chosen(dialog, kIdOnceEvery));
        EXPECT_FALSE(chosen(dialog, kIdContinuously));
        clickId(dialog, wxID_OK);
    });
    EXPECT_TRUE(editSchedule(nullptr, db, -1));
    // OK with no button chosen must keep the stored value rather than rewrite it.
    EXPECT_EQ(stored("When"), "3");
}

TEST_F(ScheduleDialogTest, ADeletedScheduleFolderCannotStayTheTarget)
{
    // Only two folders exist, so this id names none.
    seed("What=1\nWhen=0\nFolder=" + std::to_string(sport + 100) + "\n");
    std::string label;
    wxString problem;
    bool radioEnabled = true;
    ModalAnswer answer([&](wxDialog &shown) {
        auto &dialog = static_cast<CScheduleDialog &>(shown);
        label = static_cast<wxStaticText *>(dialog.FindWindow(kIdSpecificFolderName))
                    ->GetLabelText()
                    .utf8_string();
        radioEnabled = dialog.FindWindow(kIdSpecificFolder)->IsEnabled();
        clickId(dialog, wxID_OK);
        // The placeholder label and disabled button are not enough: OK must still refuse the
        // missing folder.
        problem = dialog.problemText(ScheduleField::specificFolder);
        clickId(dialog, kIdEntireLibrary);
        // After choosing the whole library, OK goes through and What is stored as 0.
        clickId(dialog, wxID_OK);
    });
    EXPECT_TRUE(editSchedule(nullptr, db, -1));
    EXPECT_EQ(label, "(folder no longer exists)");
    EXPECT_FALSE(radioEnabled);
    EXPECT_EQ(problem, kTextFolderNoLongerExists);
    EXPECT_EQ(stored("What"), "0");
}

TEST_F(ScheduleDialogTest, EnablingFollowsTheChosenRun)
{
    seed("What=0\nWhen=0\n");
    ScheduleSettings settings = Prefs::instance().schedule();
    // Built directly rather than shown modally, since only enabling is checked and no answer is
    // needed.
    CScheduleDialog dialog(nullptr, &settings, -1, db);
    EXPECT_FALSE(dialog.FindWindow(kIdSpecificFolder)->IsEnabled()); // no stored folder
    EXPECT_TRUE(dialog.FindWindow(kIdOnceDate)->IsEnabled());
    EXPECT_FALSE(dialog.FindWindow(kIdEveryCount)->IsEnabled());
    EXPECT_FALSE(dialog.FindWindow(kIdPause)->IsEnabled());
    clickId(dialog, kIdOnceEvery);
    EXPECT_FALSE(dialog.FindWindow(kIdOnceTime)->IsEnabled());
    EXPECT_TRUE(dialog.FindWindow(kIdEverySpin)->IsEnabled());
    EXPECT_TRUE(dialog.FindWindow(kIdEveryTime)->IsEnabled());
    // Unit index 2 is hourly, which has no time of day.
    chooseUnit(dialog, 2); // hourly: no time of day
    EXPECT_FALSE(dialog.FindWindow(kIdEveryTime)->IsEnabled());
    EXPECT_TRUE(dialog.FindWindow(kIdEveryUnit)->IsEnabled());
    clickId(dialog, kIdContinuously);
    EXPECT_TRUE(dialog.FindWindow(kIdPause)->IsEnabled());
    EXPECT_FALSE(dialog.FindWindow(kIdEveryUnit)->IsEnabled());
}

TEST_F(ScheduleDialogTest, AFailedSaveIsToldAndTheDialogStaysOpen)
{
    seed("When=0\n");
    const ScheduleSettings settingsBefore = Prefs::instance().schedule();
    std::filesystem::remove(ini);
    std::filesystem::create_directory(ini); // the rewrite cannot rename over a folder
    wxString status;
    bool stayedOpen = false;
    ModalAnswer answer([&](wxDialog &shown) {
        clickId(shown, kIdContinuously);
        clickId(shown, wxID_OK);
        // A failed save keeps the dialog open and tells it in the status text.
        stayedOpen = shown.IsModal();
        status = static_cast<CScheduleDialog &>(shown).statusText();
        clickId(shown, wxID_CANCEL);
    });
    // Cancel after the failed save gives false, and Prefs keeps its earlier settings.
    EXPECT_FALSE(editSchedule(nullptr, db, -1));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(status, kTextScheduleNotSaved);
    EXPECT_EQ(Prefs::instance().schedule(), settingsBefore);
}

} // namespace
