/*
 * Builds and runs the Schedule dialog. Each control is bound through controls_ to a field of
 * ScheduleFormValues, and the enabling rules come from the ScheduleForm, which is read once from
 * the settings, the selected folder, the database and the current time. Every radio, choice, text
 * or spin change goes to onValuesChanged, which reapplies the enabling and clears messages whose
 * fields have become right. OK runs the form's check. It either shows the refusals, or it writes
 * the values into a copy of the settings and passes that copy to the commit function. The caller's
 * settings change only once that store succeeds.
 */
#include "ui/schedule_dialog.h"

#include "engine/prefs.h"
#include "foundation/help_topics.h"
#include "foundation/zk/accessible_name.h"
#include "foundation/zk/wx_text.h"
#include "model/db/zdb.h"
#include "ui/dialog_builder.h"
#include "ui/dialog_help.h"
#include "ui/res/dialog_resources.h"
#include "ui/res/string_table.h"
#include "ui/time_field.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/dcclient.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <utility>
#include <vector>

namespace {

// The widest a folder's name is shown, in pixels at 96 dpi.
constexpr int kFolderNameWidth = 480;

// LocalDate counts months from 1 but wxDateTime::Month counts from 0, hence the -1: month 3
// becomes wxDateTime::Mar, whose value is 2.
wxDateTime toDateTime(const LocalDate &date, const LocalTime &clock)
{
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(date.day),
                      static_cast<wxDateTime::Month>(date.month - 1), date.year,
                      static_cast<wxDateTime::wxDateTime_t>(clock.hour),
                      static_cast<wxDateTime::wxDateTime_t>(clock.minute),
                      static_cast<wxDateTime::wxDateTime_t>(clock.second));
}

// The inverse of toDateTime's month shift: GetMonth() of Mar (2) gives month 3.
LocalDate dateOf(const wxDateTime &value)
{
    return {value.GetYear(), static_cast<int>(value.GetMonth()) + 1, value.GetDay()};
}

// The parts start at zero, so they hold a defined value before GetTime writes them through its
// pointers.
LocalTime timeOf(const CTimeField &picker)
{
    int hour = 0, minute = 0, second = 0;
    picker.GetTime(&hour, &minute, &second);
    return {hour, minute, second};
}

} // namespace

// The order matters: build() sets the control pointers that nameFields() uses, the values go in
// only once the controls exist, and SetSizeHints sizes the dialog to the filled layout.
CScheduleDialog::CScheduleDialog(wxWindow *parent, ScheduleSettings *settings, folder_id_t selectedFolder,
                                 Zdb &db, const zandrel::platform::Clock &clock)
    : wxDialog(parent, kDlgSchedule.id, uiText(kDlgSchedule.caption)), settings_(settings),
      form_(ScheduleForm::read(*settings, selectedFolder, db, clock.now())), problems_(kProblemColour)
{
    build();
    nameFields();
    setFormValues(form_.initial());
    GetSizer()->SetSizeHints(this);
    CentreOnParent();
}

// This has to run after build(), because the pointers it names are stored there by into().
void CScheduleDialog::nameFields()
{
    // A screen reader names each field by the label before it: the toolkit ties no label to these.
    const auto label = [](const char *text) { return wxControl::RemoveMnemonics(uiText(text)); };
    const std::pair<wxWindow *, const char *> fieldNames[] = {
        {onceDate_, kTextOnceOn},     {onceTime_, kTextAt},  {everyCount_, kTextOnceEvery},
        {everySpin_, kTextOnceEvery}, {everyTime_, kTextAt}, {FindWindow(kIdPause), kTextContinuously}};
    // FindWindow can give null for the pause field, so every entry is checked first; the count
    // edit and its spin button share one label.
    for (const auto &[field, name] : fieldNames)
        if (field != nullptr)
            setAccessibleFieldName(*field, label(name));
    markLayoutAreas(*this);
}

// The lambdas make the repeated cell kinds. The sizer is built next, and after that come the
// settings that need the created controls: the colours, the spin range, the refusal handlers and
// the event bindings.
void CScheduleDialog::build()
{
    using namespace dialog_cells;
    using Values = ScheduleFormValues;
    using Rules = ScheduleEnabling;
    // A message under the fields of its group.
    auto problem = [this](ScheduleField field) {
        // Left, right and bottom borders of 4 pixels keep the message inside its group box, under
        // the fields.
        return problems_.label(field).border(wxLEFT | wxRIGHT | wxBOTTOM, 4);
    };
    // A folder's name beside its button; names keep their "&". A long name is shortened in its middle, so
    // that the dialog stays narrower than the screen; its tip and a screen reader give it whole.
    auto folderName = [this](int id, const std::string &name) {
        // FromDIP scales the limit to the screen: at 150% scaling, 480 becomes 720 pixels. When
        // the whole name fits, the label, tip and name stay as they were created.
        return control<wxStaticText>(id, toWxLabelText(name)).centre().then([this, name](wxWindow *label) {
            const wxString whole = toWxText(name);
            const wxString shown =
                wxControl::Ellipsize(whole, wxClientDC(label), wxELLIPSIZE_MIDDLE, FromDIP(kFolderNameWidth));
            if (shown == whole)
                return;
            static_cast<wxStaticText *>(label)->SetLabelText(shown);
            label->SetToolTip(whole);
            setAccessibleName(*label, whole);
        });
    };
    // The first button of the what group, Entire library, is passed as the group's fallback; the
    // other two are plain.
    auto what = [this](int index, int id, const wxString &label, long style = 0) {
        return controls_.radio(&Values::what, index, id, label, style,
                               index == 0 ? Controls::Radio::fallback : Controls::Radio::plain);
    };
    auto when = [this](int index, int id, const wxString &label, long style = 0) {
        return controls_.radio(&Values::when, index, id, label, style).align(wxALIGN_CENTER_VERTICAL);
    };
    // A pointer to a LocalTime member lets one helper bind both onceTime and everyTime, each
    // reading and writing its own field.
    auto time = [this](LocalTime Values::*field, int id) {
        return controls_.bind<CTimeField>(
            control<CTimeField>(id).centre(),
            [field](CTimeField &picker, const Values &values) {
                picker.SetTime((values.*field).hour, (values.*field).minute, (values.*field).second);
            },
            [field](const CTimeField &picker, Values &values) { values.*field = timeOf(picker); });
    };
    auto at = [] {
        return control<wxStaticText>(wxID_ANY, uiText(kTextAt)).centre().border(wxLEFT | wxRIGHT, 4);
    };
    const wxSize gap(8, 4);
    DialogCell onceDate = controls_.bind<wxDatePickerCtrl>(
        control<wxDatePickerCtrl>(kIdOnceDate, wxDefaultDateTime, wxDefaultPosition, wxDefaultSize,
                                  wxDP_DROPDOWN | wxDP_SHOWCENTURY)
            .centre(),
        // At noon, well away from the hours a clock change skips or repeats.
        [](wxDatePickerCtrl &picker, const Values &values) {
            picker.SetValue(toDateTime(values.onceDate, {12, 0, 0}));
        },
        [](const wxDatePickerCtrl &picker, Values &values) { values.onceDate = dateOf(picker.GetValue()); });
    // The units are added in this order, so the choice's entries run day, working day, hour.
    std::vector<wxString> units;
    for (int id : {kStrDay, kStrWorkingDay, kStrHour})
        units.push_back(toWxText(loadString(id)));
    // The count edit, its spin button and the unit choice all take their enabling from this one
    // rule, so they turn on and off together.
    const auto everyCountAndUnit = &Rules::everyCountAndUnit;
    // Each into() call stores a control's pointer in a member, and later code relies on those
    // pointers, so they are only usable once buildSizer has returned.
    SetSizer(buildSizer(
        this,
        column({
            group(
                uiText(kTextWhatToRefresh),
                {grid(2, gap,
                      {problems_.focusFor({ScheduleField::specificFolder, ScheduleField::selectedFolder},
                                          what(0, kIdEntireLibrary, uiText(kTextEntireLibrary), wxRB_GROUP)),
                       spacer(),
                       controls_.enabledBy(&Rules::specificFolder,
                                           what(1, kIdSpecificFolder, uiText(kTextSpecificFolder))),
                       folderName(kIdSpecificFolderName, form_.scheduleFolderLabel()),
                       what(2, kIdSelectedFolder, uiText(kTextSelectedFolder)),
                       folderName(kIdSelectedFolderName, form_.selectedFolderLabel())})
                     .border(wxALL, 4),
                 problem(ScheduleField::specificFolder), problem(ScheduleField::selectedFolder)})
                .expand()
                .border(wxALL, 8),
            group(uiText(kTextWhenToRefresh),
                  {grid(2, gap,
                        {when(0, kIdOnceOn, uiText(kTextOnceOn), wxRB_GROUP),
                         row({controls_.enabledBy(&Rules::onceDateTime, onceDate).into(onceDate_), at(),
                              controls_.enabledBy(&Rules::onceDateTime, time(&Values::onceTime, kIdOnceTime))
                                  .into(onceTime_)}),
                         when(1, kIdOnceEvery, uiText(kTextOnceEvery)),
                         row({problems_
                                  .focusFor(
                                      {ScheduleField::everyCount},
                                      controls_.enabledBy(everyCountAndUnit,
                                                          controls_.edit(&Values::everyCount, kIdEveryCount)))
                                  .centre()
                                  .into(everyCount_),
                              controls_
                                  .enabledBy(everyCountAndUnit,
                                             control<wxSpinButton>(kIdEverySpin, wxDefaultPosition,
                                                                   wxDefaultSize, wxSP_VERTICAL))
                                  .centre()
                                  .border(wxRIGHT, 4)
                                  .into(everySpin_),
                              controls_
                                  .enabledBy(everyCountAndUnit,
                                             controls_.choice(&Values::every, kIdEveryUnit, units))
                                  .centre(),
                              at(),
                              controls_.enabledBy(&Rules::everyTime, time(&Values::everyTime, kIdEveryTime))
                                  .into(everyTime_)}),
                         when(2, kIdContinuously, uiText(kTextContinuously)),
                         row({problems_
                                  .focusFor({ScheduleField::pause},
                                            controls_.enabledBy(&Rules::pause,
                                                                controls_.edit(&Values::pause, kIdPause)))
                                  .centre(),
                              control<wxStaticText>(wxID_ANY, uiText(kTextSecondsBetweenChannels))
                                  .centre()
                                  .border(wxLEFT, 4)})})
                       .border(wxALL, 4),
                   // A hidden last button of the group stands for a stored "never": a toolkit radio group
                   // always has one button chosen, and none of the three visible ones may be. Hidden, it
                   // takes no room.
                   controls_.radio(&Values::when, -1, wxID_ANY, wxString(), 0, Controls::Radio::fallback)
                       .then([](wxWindow *never) { never->Hide(); }),
                   problem(ScheduleField::onceTime), problem(ScheduleField::everyCount),
                   problem(ScheduleField::everyTime), problem(ScheduleField::pause)})
                .expand()
                .border(wxLEFT | wxRIGHT, 8),
            control(status_, wxID_ANY, wxString()).expand().border(wxLEFT | wxRIGHT | wxTOP, 8),
            madeSizer([this](wxWindow *) {
                // The OK and Cancel buttons of the standard sizer, with the dialog's help button
                // added by withHelpButton.
                return withHelpButton(this, CreateStdDialogButtonSizer(wxOK | wxCANCEL));
            })
                .expand()
                .border(wxALL, 8),
        })));
    // The problem colour is adjusted against the background of the status line's parent.
    status_->SetForegroundColour(readableProblemColour(kProblemColour, *status_->GetParent()));
    // This must come after buildSizer, because everySpin_ is only set there; the range matches the
    // limits the form checks the count against.
    everySpin_->SetRange(kMinEveryCount, kMaxEveryCount);
    bindHelpPage(*this, help_page::kSchedule);
    // A time field says at once, next to itself, why it refused a key.
    for (auto [field, timeField] :
         {std::pair{ScheduleField::onceTime, onceTime_}, std::pair{ScheduleField::everyTime, everyTime_}})
        timeField->setRefusalHandler([this, field = field](const std::string &message) {
            // The refused field's message is replaced by the new one, and the messages of every
            // other field stay. An empty message only removes that field's message: with
            // everyCount and onceTime shown, an empty message for onceTime leaves only everyCount.
            std::vector<ScheduleProblem> problems;
            for (const ScheduleProblem &shown : shownProblems_)
                if (shown.field != field)
                    problems.push_back(shown);
            if (!message.empty())
                problems.push_back({field, message});
            // An unchanged list skips the relayout, which would otherwise run on every key.
            if (problems == shownProblems_)
                return;
            showProblems(problems);
            // A message line adds or removes height, so the size hints are recomputed before
            // laying the dialog out again.
            GetSizer()->SetSizeHints(this);
            Layout();
        });

    // A change of any choice button can enable or disable fields and fix a shown problem.
    for (int id :
         {kIdEntireLibrary, kIdSpecificFolder, kIdSelectedFolder, kIdOnceOn, kIdOnceEvery, kIdContinuously})
        Bind(
            wxEVT_RADIOBUTTON, [this](wxCommandEvent &) { onValuesChanged(); }, id);
    Bind(
        wxEVT_CHOICE, [this](wxCommandEvent &) { onValuesChanged(); }, kIdEveryUnit);
    Bind(
        wxEVT_TEXT, [this](wxCommandEvent &) { onValuesChanged(); }, kIdPause);
    // When the typed count is not a number the spin button takes, the spin button keeps its
    // position and the enabling is still updated.
    Bind(
        wxEVT_TEXT,
        [this](wxCommandEvent &) {
            // The -/+ buttons go on from the count as typed.
            if (const auto count = everyCountButtonValue(fromWxText(everyCount_->GetValue())))
                everySpin_->SetValue(*count);
            onValuesChanged();
        },
        kIdEveryCount);
    // ChangeValue sends no wxEVT_TEXT, so the count handler above does not run; that handler would
    // set the spin button back, and onValuesChanged is therefore called here directly.
    everySpin_->Bind(wxEVT_SPIN, [this](wxSpinEvent &event) {
        everyCount_->ChangeValue(wxString::Format("%d", event.GetPosition()));
        onValuesChanged();
    });
    // OK goes through onOk rather than the default handler, so the dialog can stay open on a
    // refusal or a failed store.
    Bind(wxEVT_BUTTON, &CScheduleDialog::onOk, this, wxID_OK);
    // The date and time pickers take the keys for their fields, Enter among them: Enter there confirms
    // the dialog like Enter in any other field.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent &event) {
        // Only a plain Enter in a picker presses OK. Other keys, and Enter with a modifier, are
        // skipped on to normal handling.
        const bool enter = event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER;
        wxWindow *focus = FindFocus();
        const bool inPicker =
            focus != nullptr && (onceDate_->IsDescendant(focus) || onceTime_->IsDescendant(focus) ||
                                 everyTime_->IsDescendant(focus));
        if (enter && inPicker && event.GetModifiers() == wxMOD_NONE)
            EmulateButtonClickIfPresent(wxID_OK);
        else
            event.Skip();
    });
}

// The spin button is bound to no field, so it is set from the count here, and only when the count
// is one it can take.
void CScheduleDialog::setFormValues(const ScheduleFormValues &values)
{
    controls_.fill(values);
    if (const auto count = everyCountButtonValue(values.everyCount))
        everySpin_->SetValue(*count);
    UpdateControls();
}

// The controls edit only part of the values; the rest comes from the initial values.
ScheduleFormValues CScheduleDialog::formValues() const
{
    // Only the time of day of the periodic run is edited; it keeps the day it was set on.
    return controls_.read(form_.initial());
}

void CScheduleDialog::UpdateControls()
{
    // The enabling rules are recomputed from the current control values each time, not updated
    // step by step.
    controls_.apply(form_.enabling(formValues()));
}

wxString CScheduleDialog::problemText(ScheduleField field) const
{
    return problems_.text(field);
}

wxString CScheduleDialog::statusText() const
{
    return status_->GetLabelText();
}

void CScheduleDialog::showProblems(const std::vector<ScheduleProblem> &problems)
{
    // The list is kept, so that later changes and the OK check can compare against the messages
    // now shown.
    shownProblems_ = problems;
    problems_.showOnly(problems);
}

void CScheduleDialog::onValuesChanged()
{
    // The enabling is updated on every change, even when no message is shown.
    UpdateControls();
    // A message goes as soon as its field is right; new ones wait for OK.
    if (shownProblems_.empty())
        return;
    // For the shown messages, the form works out which still hold for the current values; only
    // those stay.
    const std::vector<ScheduleProblem> remaining = form_.remainingProblems(shownProblems_, formValues());
    // An unchanged list means no relayout.
    if (remaining == shownProblems_)
        return;
    showProblems(remaining);
    GetSizer()->SetSizeHints(this);
    Layout();
}

void CScheduleDialog::onOk(wxCommandEvent &)
{
    const ScheduleFormValues values = formValues();
    // The check also gets the shown messages, so the form can compare what it finds now with what
    // is already on screen.
    const std::vector<ScheduleProblem> problems = form_.checkAtOk(values, shownProblems_);
    // This is called even with an empty list, so the messages of an earlier refused OK go away on
    // success.
    showProblems(problems);
    if (!problems.empty()) {
        // The focus moves to the first refused field, and the dialog stays open.
        problems_.focusFirst(problems);
        GetSizer()->SetSizeHints(this);
        Layout();
        return;
    }
    // The edits go into a copy first: if the store fails, the caller's settings stay untouched and
    // the dialog stays open with a status message.
    ScheduleSettings edited = *settings_;
    form_.apply(values, edited);
    // Without a commit function nothing is stored, and OK only writes the caller's settings.
    if (commit_ && !commit_(edited)) {
        status_->SetLabelText(uiText(kTextScheduleNotSaved));
        GetSizer()->SetSizeHints(this);
        Layout();
        return;
    }
    *settings_ = edited;
    EndModal(wxID_OK);
}

bool editSchedule(wxWindow *parent, Zdb &db, folder_id_t selectedFolder)
{
    // The dialog edits this copy of the preferences' schedule; on Cancel neither the copy nor the
    // preferences change.
    ScheduleSettings copy = Prefs::instance().schedule();
    // The clock is left out, so the form is read with the system clock's current time.
    CScheduleDialog dialog(parent, &copy, selectedFolder, db);
    dialog.setCommit(
        [](const ScheduleSettings &settings) { return Prefs::instance().setSchedule(settings); });
    return dialog.ShowModal() == wxID_OK;
}
