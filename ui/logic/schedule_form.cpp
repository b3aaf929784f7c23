/*
 * Turns stored ScheduleSettings into the dialog's starting values, judges edited values and writes
 * them back. The constructor records the stored settings, both folders (read looks them up) and
 * the initial values. apply compares the pickers with those initial values to decide whether to
 * compose a new moment. check gives the refusals, remainingProblems narrows the shown ones as the
 * user edits, and checkAtOk adds standing time-field refusals. Number texts go through
 * parseWholeNumber, either strictly or clamped for the -/+ buttons.
 */
#include "ui/logic/schedule_form.h"

#include "foundation/translation.h"
#include "foundation/ustring.h"
#include "model/db/zdb.h"
#include "ui/res/dialog_resources.h"

#include <algorithm>
#include <charconv>

#include <fmt/printf.h>

void splitLocalTime(std::time_t time, LocalDate &date, LocalTime &clock)
{
    std::tm local{};
    // On failure date and clock keep whatever they held before.
    if (localtime_r(&time, &local) == nullptr)
        return;
    date = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
    clock = {local.tm_hour, local.tm_min, local.tm_sec};
}

std::time_t localTimeOf(const LocalDate &date, const LocalTime &clock)
{
    std::tm local{};
    local.tm_year = date.year - 1900;
    local.tm_mon = date.month - 1;
    local.tm_mday = date.day;
    local.tm_hour = clock.hour;
    local.tm_min = clock.minute;
    local.tm_sec = clock.second;
    // -1 lets mktime decide whether daylight saving applies on that date.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

namespace {

enum class Parsed { number, tooLarge, tooSmall, none };

// A whole decimal number, blanks around it allowed; one too long for a long says which way it overflows.
Parsed parseWholeNumber(const std::string &text, long &value)
{
    // Only spaces count as blanks: a tab at either end leaves the text no number.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return Parsed::none;
    const auto last = text.find_last_not_of(' ');
    const char *begin = text.data() + first;
    const char *end = text.data() + last + 1;
    // On overflow from_chars still consumes every digit, so at reaches end and the sign gives the
    // direction: twenty 9s is tooLarge, the same with '-' tooSmall. A leading '+' is no number.
    const auto [at, error] = std::from_chars(begin, end, value);
    if (at != end)
        return Parsed::none;
    if (error == std::errc::result_out_of_range)
        return *begin == '-' ? Parsed::tooSmall : Parsed::tooLarge;
    return error == std::errc() ? Parsed::number : Parsed::none;
}

} // namespace

std::optional<long> parseNumberInRange(const std::string &text, long min, long max)
{
    long value = 0;
    // A number outside the range, such as "0" with min 1, gives nothing, like a text that is no
    // number.
    if (parseWholeNumber(text, value) != Parsed::number || value < min || value > max)
        return std::nullopt;
    return value;
}

std::optional<int> everyCountButtonValue(const std::string &text)
{
    long value = 0;
    switch (parseWholeNumber(text, value)) {
    case Parsed::number:
        // "0" gives 1, "2500" gives 1000 and " 7 " gives 7.
        return static_cast<int>(std::clamp<long>(value, kMinEveryCount, kMaxEveryCount));
    case Parsed::tooLarge:
        return kMaxEveryCount;
    case Parsed::tooSmall:
        return kMinEveryCount;
    case Parsed::none:
        break;
    }
    return std::nullopt;
}

namespace {

ScheduleFolder lookUp(Zdb &db, folder_id_t fid)
{
    // Id -1 means no folder and is not looked up. A folder the database does not find keeps its id
    // but no name, so exists() reports it gone.
    ScheduleFolder folder{fid, std::nullopt};
    ZdbFolder record;
    if (fid != -1 && db.get_folder(fid, record))
        folder.name = record.get_name();
    return folder;
}

} // namespace

ScheduleForm::ScheduleForm(const ScheduleSettings &settings, ScheduleFolder scheduleFolder,
                           ScheduleFolder selectedFolder, std::time_t now)
    : stored_(settings), scheduleFolder_(std::move(scheduleFolder)),
      selectedFolder_(std::move(selectedFolder))
{
    ScheduleFormValues &values = initial_;
    // Without a stored folder the library button is chosen, whatever what() holds.
    values.what = settings.storedFolder() == -1 ? 0 : settings.what();
    const int when = settings.when();
    // A stored when outside once..continuously (a "never") shows no button chosen.
    values.when =
        when >= ScheduleSettings::whenOnce && when <= ScheduleSettings::whenContinuously ? when : -1;
    values.every = settings.every();
    // Unset start times (-1) show now in the pickers; since nothing is stored to keep, apply
    // composes the moment from the pickers.
    splitLocalTime(settings.startTimeOnce() != -1 ? settings.startTimeOnce() : now, values.onceDate,
                   values.onceTime);
    splitLocalTime(settings.startTimeEvery() != -1 ? settings.startTimeEvery() : now, values.everyDate,
                   values.everyTime);
    values.everyCount = std::to_string(settings.everyUnits());
    values.pause = std::to_string(settings.contPause());
}

ScheduleForm ScheduleForm::read(const ScheduleSettings &settings, folder_id_t selectedFolder, Zdb &db,
                                std::time_t now)
{
    return ScheduleForm(settings, lookUp(db, settings.storedFolder()), lookUp(db, selectedFolder), now);
}

std::string ScheduleForm::scheduleFolderLabel() const
{
    if (scheduleFolder_.id == -1)
        return {};
    return scheduleFolder_.exists() ? makeValidUtf8(*scheduleFolder_.name) : translate(kTextFolderGone);
}

std::string ScheduleForm::selectedFolderLabel() const
{
    if (selectedFolder_.id == -1)
        return {};
    return selectedFolder_.exists() ? makeValidUtf8(*selectedFolder_.name) : translate(kTextFolderGone);
}

ScheduleEnabling ScheduleForm::enabling(const ScheduleFormValues &values) const
{
    ScheduleEnabling enabling;
    enabling.specificFolder = scheduleFolder_.exists();
    enabling.onceDateTime = values.when == ScheduleSettings::whenOnce;
    enabling.everyCountAndUnit = values.when == ScheduleSettings::whenPeriodically;
    // Hourly runs have no time of day, so the time picker stays disabled for every == hour.
    enabling.everyTime = enabling.everyCountAndUnit && values.every != ScheduleSettings::everyHour;
    enabling.pause = values.when == ScheduleSettings::whenContinuously;
    return enabling;
}

std::vector<ScheduleProblem> ScheduleForm::check(const ScheduleFormValues &values) const
{
    std::vector<ScheduleProblem> problems;
    // The selected folder is refused only when one was selected and has gone; with none selected,
    // apply targets the library.
    if (values.what == 1 && !scheduleFolder_.exists())
        problems.push_back({ScheduleField::specificFolder, translate(kTextFolderNoLongerExists)});
    if (values.what == 2 && selectedFolder_.id != -1 && !selectedFolder_.exists())
        problems.push_back({ScheduleField::selectedFolder, translate(kTextFolderNoLongerExists)});
    // The count and the pause are checked only when their button is chosen.
    if (values.when == ScheduleSettings::whenPeriodically &&
        !parseNumberInRange(values.everyCount, kMinEveryCount, kMaxEveryCount))
        problems.push_back({ScheduleField::everyCount,
                            fmt::sprintf(translate(kTextWholeNumber), kMinEveryCount, kMaxEveryCount)});
    if (values.when == ScheduleSettings::whenContinuously &&
        !parseNumberInRange(values.pause, kMinPause, kMaxPause))
        problems.push_back(
            {ScheduleField::pause, fmt::sprintf(translate(kTextWholeNumber), kMinPause, kMaxPause)});
    return problems;
}

void ScheduleForm::apply(const ScheduleFormValues &values, ScheduleSettings &settings) const
{
    // The selected folder becomes the schedule's folder; with none selected, -1 is stored as the
    // folder and the library is targeted.
    if (values.what == 2) {
        settings.setFolder(selectedFolder_.id);
        settings.setWhat(selectedFolder_.id != -1 ? ScheduleSettings::whatFolder
                                                  : ScheduleSettings::whatLibrary);
    } else {
        // Choice 1 keeps the stored folder as it is.
        settings.setWhat(values.what == 1 ? ScheduleSettings::whatFolder : ScheduleSettings::whatLibrary);
    }
    // No button chosen leaves the stored when, so a "never" stays.
    if (values.when != -1)
        settings.setWhen(values.when);
    settings.setEvery(values.every);
    if (const auto count = parseNumberInRange(values.everyCount, kMinEveryCount, kMaxEveryCount))
        settings.setEveryUnits(static_cast<unsigned>(*count));
    // A picker left as it was keeps the stored moment: composing it again would pick the first of the two
    // moments a fall-back hour shows twice.
    const bool onceKept = values.onceDate == initial_.onceDate && values.onceTime == initial_.onceTime &&
                          stored_.startTimeOnce() != -1;
    settings.setStartTimeOnce(onceKept ? stored_.startTimeOnce()
                                       : localTimeOf(values.onceDate, values.onceTime));
    const bool everyKept = values.everyDate == initial_.everyDate && values.everyTime == initial_.everyTime &&
                           stored_.startTimeEvery() != -1;
    settings.setStartTimeEvery(everyKept ? stored_.startTimeEvery()
                                         : localTimeOf(values.everyDate, values.everyTime));
    if (const auto pause = parseNumberInRange(values.pause, kMinPause, kMaxPause))
        settings.setContPause(*pause);
}

std::vector<ScheduleProblem> ScheduleForm::remainingProblems(const std::vector<ScheduleProblem> &shown,
                                                             const ScheduleFormValues &values) const
{
    // A shown refusal is kept only if check still reports its field, now with the current message.
    // check never reports the time fields, so their refusals are always dropped here.
    const std::vector<ScheduleProblem> now = check(values);
    std::vector<ScheduleProblem> remaining;
    for (const ScheduleProblem &problem : shown) {
        const auto same = std::find_if(now.begin(), now.end(), [&](const ScheduleProblem &current) {
            return current.field == problem.field;
        });
        if (same != now.end())
            remaining.push_back(*same);
    }
    return remaining;
}

std::vector<ScheduleProblem> ScheduleForm::checkAtOk(const ScheduleFormValues &values,
                                                     const std::vector<ScheduleProblem> &shown) const
{
    std::vector<ScheduleProblem> problems = check(values);
    const ScheduleEnabling inUse = enabling(values);
    for (const ScheduleProblem &problem : shown) {
        // Time-field refusals come only from refused keys, never from check, so they are taken
        // from shown; one whose field is now disabled is dropped.
        const bool standing = (problem.field == ScheduleField::onceTime && inUse.onceDateTime) ||
                              (problem.field == ScheduleField::everyTime && inUse.everyTime);
        if (standing)
            problems.push_back(problem);
    }
    return problems;
}
