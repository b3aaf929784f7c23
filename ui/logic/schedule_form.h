#pragma once
// The Schedule dialog without its window: the values its controls start with, which controls are
// enabled, the checks before OK (each refusal names its field and says what is wrong; the dialog stays
// open) and how the values go into the schedule.

#include "engine/schedule_settings.h"
#include "model/db/zdb_ids.h"
#include "ui/logic/field_problem.h"

#include <ctime>
#include <optional>
#include <string>
#include <vector>

class Zdb;

struct LocalDate {
    int year = 1970;
    int month = 1; // 1..12
    int day = 1;

    bool operator==(const LocalDate &) const = default;
};

struct LocalTime {
    int hour = 0;
    int minute = 0;
    int second = 0;

    bool operator==(const LocalTime &) const = default;
};

// The local date and time of a moment.
void splitLocalTime(std::time_t time, LocalDate &date, LocalTime &clock);
// The moment of a local date and time, daylight saving decided by the C library: a time that a
// spring-forward day skips counts as the same time after the change (02:30 becomes 03:30), a time that
// a fall-back day shows twice as the first of the two. -1 when it cannot be converted.
std::time_t localTimeOf(const LocalDate &date, const LocalTime &clock);

// A folder the dialog names: its id, and its name when the folder exists.
struct ScheduleFolder {
    folder_id_t id = -1;
    std::optional<std::string> name;

    bool exists() const { return name.has_value(); }
};

// The values of the dialog's controls.
struct ScheduleFormValues {
    int what = 0;  // 0 entire library, 1 the schedule's folder, 2 the selected folder
    int when = -1; // 0 once on, 1 once every, 2 continuously; -1 none chosen (a stored "never")
    int every = 0; // 0 day, 1 working day, 2 hour
    LocalDate onceDate;
    LocalTime onceTime;
    LocalDate everyDate; // the day the time of day was set on; only the time counts
    LocalTime everyTime;
    std::string everyCount; // the texts as typed
    std::string pause;

    bool operator==(const ScheduleFormValues &) const = default;
};

// onceTime and everyTime: the time fields, which refuse a key as it is typed (ui/logic/time_field_text.h).
enum class ScheduleField { specificFolder, selectedFolder, everyCount, pause, onceTime, everyTime };

using ScheduleProblem = FieldProblemOf<ScheduleField>;

struct ScheduleEnabling {
    bool specificFolder = false; // the radio button
    bool onceDateTime = false;
    bool everyCountAndUnit = false;
    bool everyTime = false;
    bool pause = false;

    bool operator==(const ScheduleEnabling &) const = default;
};

inline constexpr int kMinEveryCount = 1;
inline constexpr int kMaxEveryCount = 1000;
inline constexpr int kMinPause = 1;
inline constexpr int kMaxPause = 86400;

class ScheduleForm {
public:
    // now fills the date and time pickers of times that are not set.
    ScheduleForm(const ScheduleSettings &settings, ScheduleFolder scheduleFolder,
                 ScheduleFolder selectedFolder, std::time_t now);
    // Looks the two folders up in the database.
    static ScheduleForm read(const ScheduleSettings &settings, folder_id_t selectedFolder, Zdb &db,
                             std::time_t now);

    const ScheduleFormValues &initial() const { return initial_; }
    // The texts beside the two folder radio buttons: the folder's name, the note that the schedule's
    // folder is gone, or nothing when there is no folder.
    std::string scheduleFolderLabel() const;
    std::string selectedFolderLabel() const;

    ScheduleEnabling enabling(const ScheduleFormValues &values) const;
    // Every refusal, one per field: a target folder that no longer exists, and the count (when the
    // schedule runs periodically) and the pause (when it runs continuously) out of range or not a number.
    std::vector<ScheduleProblem> check(const ScheduleFormValues &values) const;
    // Writes checked values into the settings: what, folder, when (a "never" stays when no button is
    // chosen), every, the count, both start times (unchanged pickers keep the stored moment exactly) and the
    // pause. A count or pause that the check skipped (its button not chosen) and that is no number in range
    // leaves the stored value. The last run and the once-done flag are not touched.
    void apply(const ScheduleFormValues &values, ScheduleSettings &settings) const;
    // The refusals still standing after the user changed the values: of those shown, the ones whose field
    // is still wrong. None is added before the next OK.
    std::vector<ScheduleProblem> remainingProblems(const std::vector<ScheduleProblem> &shown,
                                                   const ScheduleFormValues &values) const;
    // The refusals OK meets: those of check(), and a time field's refusal of a typed key that still stands
    // while that field is in use. Such a field holds a time other than the one typed (a refused "25"
    // leaves "20"), which OK must not store in its place.
    std::vector<ScheduleProblem> checkAtOk(const ScheduleFormValues &values,
                                           const std::vector<ScheduleProblem> &shown) const;

private:
    ScheduleSettings stored_;
    ScheduleFolder scheduleFolder_;
    ScheduleFolder selectedFolder_;
    ScheduleFormValues initial_;
};

// A whole decimal number within [min, max] (blanks around it allowed); nothing otherwise.
std::optional<long> parseNumberInRange(const std::string &text, long min, long max);

// Where the -/+ buttons beside the count field stand for the count as typed, so that they go on from
// it: the number held within the count's range, nothing when the text is no whole number.
std::optional<int> everyCountButtonValue(const std::string &text);
