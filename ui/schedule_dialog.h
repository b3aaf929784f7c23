#pragma once
// "Schedule": edits a copy of the schedule (what to refresh, and when). OK checks the fields (a refusal
// is shown next to its field, until the field is right, and the dialog stays open), writes them into the
// copy and, when the dialog was given a way to store it, stores it, staying open when that fails; Cancel
// writes nothing. Enter in any field, the time pickers' included, presses OK.

#include "platform/clock.h"
#include "ui/field_messages.h"
#include "ui/form_controls.h"
#include "ui/logic/schedule_form.h"

#include <functional>

#include <wx/dialog.h>

class CTimeField;
class Zdb;
class wxDatePickerCtrl;
class wxSpinButton;
class wxStaticText;
class wxTextCtrl;

class CScheduleDialog : public wxDialog {
public:
    // Stores the schedule the user confirmed; false when it could not be stored.
    using Commit = std::function<bool(const ScheduleSettings &)>;

    // settings: the caller's copy, written on OK. selectedFolder: the library tree's folder (-1 the root).
    CScheduleDialog(wxWindow *parent, ScheduleSettings *settings, folder_id_t selectedFolder, Zdb &db,
                    const zandrel::platform::Clock &clock = zandrel::platform::SystemClock::instance());

    void setCommit(Commit commit) { commit_ = std::move(commit); }

    // The values the controls hold now.
    ScheduleFormValues formValues() const;
    // Puts values into the controls (as the user would set them).
    void setFormValues(const ScheduleFormValues &values);
    // The enabling rules for the current values.
    void UpdateControls();
    wxString problemText(ScheduleField field) const;
    wxString statusText() const;

private:
    void build();
    // Names the fields for a screen reader.
    void nameFields();
    void showProblems(const std::vector<ScheduleProblem> &problems);
    void onValuesChanged();
    void onOk(wxCommandEvent &event);

    ScheduleSettings *settings_;
    ScheduleForm form_;
    Commit commit_;

    using Controls = FormControls<ScheduleFormValues, ScheduleEnabling>;
    Controls controls_;
    wxDatePickerCtrl *onceDate_ = nullptr;
    CTimeField *onceTime_ = nullptr;
    wxTextCtrl *everyCount_ = nullptr;
    wxSpinButton *everySpin_ = nullptr;
    CTimeField *everyTime_ = nullptr;
    wxStaticText *status_ = nullptr;
    FieldMessages<ScheduleField> problems_;
    std::vector<ScheduleProblem> shownProblems_;
};

// The Edit Schedule command: the preferences' schedule in the dialog, stored in the preferences on OK.
// True when the user confirmed and it was stored.
bool editSchedule(wxWindow *parent, Zdb &db, folder_id_t selectedFolder);
