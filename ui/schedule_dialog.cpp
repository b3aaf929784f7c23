#include "ui/schedule_dialog.h"

#include "engine/prefs.h"
#include "foundation/zk/wx_text.h"
#include "model/db/zdb.h"
#include "ui/res/dialog_resources.h"
#include "ui/res/string_table.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>

namespace {

const wxColour kProblemColour(176, 0, 32);

wxDateTime toDateTime(const LocalDate &date, const LocalTime &clock)
{
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(date.day),
                      static_cast<wxDateTime::Month>(date.month - 1), date.year,
                      static_cast<wxDateTime::wxDateTime_t>(clock.hour),
                      static_cast<wxDateTime::wxDateTime_t>(clock.minute),
                      static_cast<wxDateTime::wxDateTime_t>(clock.second));
}

LocalDate dateOf(const wxDateTime &value)
{
    return {value.GetYear(), static_cast<int>(value.GetMonth()) + 1, value.GetDay()};
}

LocalTime timeOf(const wxTimePickerCtrl &picker)
{
    int hour = 0, minute = 0, second = 0;
    picker.GetTime(&hour, &minute, &second);
    return {hour, minute, second};
}

} // namespace

CScheduleDialog::CScheduleDialog(wxWindow *parent, ScheduleSettings *settings, folder_id_t selectedFolder,
                                 Zdb &db, const zandrel::platform::Clock &clock)
    : wxDialog(parent, kDlgSchedule, kTextSchedule), settings_(settings),
      form_(ScheduleForm::read(*settings, selectedFolder, db, clock.now()))
{
    build();
    setFormValues(form_.initial());
    GetSizer()->SetSizeHints(this);
    CentreOnParent();
}

void CScheduleDialog::build()
{
    auto *sizer = new wxBoxSizer(wxVERTICAL);
    const int border = FromDIP(4);

    auto *what = new wxStaticBoxSizer(wxVERTICAL, this, kTextWhatToRefresh);
    wxWindow *box = what->GetStaticBox();
    entireLibrary_ = new wxRadioButton(box, kIdEntireLibrary, kTextEntireLibrary, wxDefaultPosition,
                                       wxDefaultSize, wxRB_GROUP);
    specificFolder_ = new wxRadioButton(box, kIdSpecificFolder, kTextSpecificFolder);
    selectedFolder_ = new wxRadioButton(box, kIdSelectedFolder, kTextSelectedFolder);
    auto *folders = new wxFlexGridSizer(2, border, FromDIP(8));
    folders->Add(entireLibrary_);
    folders->AddSpacer(0);
    auto *scheduleName = new wxStaticText(box, kIdSpecificFolderName, wxString());
    // Folder names keep their "&".
    scheduleName->SetLabelText(toWxText(form_.scheduleFolderLabel()));
    folders->Add(specificFolder_);
    folders->Add(scheduleName, wxSizerFlags().Centre());
    auto *selectedName = new wxStaticText(box, kIdSelectedFolderName, wxString());
    selectedName->SetLabelText(toWxText(form_.selectedFolderLabel()));
    folders->Add(selectedFolder_);
    folders->Add(selectedName, wxSizerFlags().Centre());
    what->Add(folders, wxSizerFlags().Border(wxALL, border));
    sizer->Add(what, wxSizerFlags().Expand().Border(wxALL, FromDIP(8)));
    addProblemLabel(what, ScheduleField::specificFolder);
    addProblemLabel(what, ScheduleField::selectedFolder);

    auto *when = new wxStaticBoxSizer(wxVERTICAL, this, kTextWhenToRefresh);
    box = when->GetStaticBox();
    onceOn_ = new wxRadioButton(box, kIdOnceOn, kTextOnceOn, wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    onceEvery_ = new wxRadioButton(box, kIdOnceEvery, kTextOnceEvery);
    continuously_ = new wxRadioButton(box, kIdContinuously, kTextContinuously);
    // A hidden last button of the group stands for a stored "never": a toolkit radio group always has
    // one button chosen, and none of the three visible ones may be.
    never_ = new wxRadioButton(box, wxID_ANY, wxString());
    never_->Hide();
    auto *grid = new wxFlexGridSizer(2, border, FromDIP(8));

    auto *onceRow = new wxBoxSizer(wxHORIZONTAL);
    onceDate_ = new wxDatePickerCtrl(box, kIdOnceDate, wxDefaultDateTime, wxDefaultPosition, wxDefaultSize,
                                     wxDP_DROPDOWN | wxDP_SHOWCENTURY);
    onceTime_ = new wxTimePickerCtrl(box, kIdOnceTime);
    onceRow->Add(onceDate_, wxSizerFlags().Centre());
    onceRow->Add(new wxStaticText(box, wxID_ANY, kTextAt),
                 wxSizerFlags().Centre().Border(wxLEFT | wxRIGHT, border));
    onceRow->Add(onceTime_, wxSizerFlags().Centre());
    grid->Add(onceOn_, wxSizerFlags().Centre().Left());
    grid->Add(onceRow);

    auto *everyRow = new wxBoxSizer(wxHORIZONTAL);
    everyCount_ = new wxTextCtrl(box, kIdEveryCount);
    everySpin_ = new wxSpinButton(box, kIdEverySpin, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
    everySpin_->SetRange(kMinEveryCount, kMaxEveryCount);
    everyUnit_ = new wxChoice(box, kIdEveryUnit);
    for (int id : {kStrDay, kStrWorkingDay, kStrHour})
        everyUnit_->Append(toWxText(loadString(id)));
    everyTime_ = new wxTimePickerCtrl(box, kIdEveryTime);
    everyRow->Add(everyCount_, wxSizerFlags().Centre());
    everyRow->Add(everySpin_, wxSizerFlags().Centre().Border(wxRIGHT, border));
    everyRow->Add(everyUnit_, wxSizerFlags().Centre());
    everyRow->Add(new wxStaticText(box, wxID_ANY, kTextAt),
                  wxSizerFlags().Centre().Border(wxLEFT | wxRIGHT, border));
    everyRow->Add(everyTime_, wxSizerFlags().Centre());
    grid->Add(onceEvery_, wxSizerFlags().Centre().Left());
    grid->Add(everyRow);

    auto *pauseRow = new wxBoxSizer(wxHORIZONTAL);
    pause_ = new wxTextCtrl(box, kIdPause);
    pauseRow->Add(pause_, wxSizerFlags().Centre());
    pauseRow->Add(new wxStaticText(box, wxID_ANY, kTextSecondsBetweenChannels),
                  wxSizerFlags().Centre().Border(wxLEFT, border));
    grid->Add(continuously_, wxSizerFlags().Centre().Left());
    grid->Add(pauseRow);
    when->Add(grid, wxSizerFlags().Border(wxALL, border));
    addProblemLabel(when, ScheduleField::everyCount);
    addProblemLabel(when, ScheduleField::pause);
    sizer->Add(when, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT, FromDIP(8)));

    status_ = new wxStaticText(this, wxID_ANY, wxString());
    status_->SetForegroundColour(kProblemColour);
    sizer->Add(status_, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxTOP, FromDIP(8)));
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL),
               wxSizerFlags().Expand().Border(wxALL, FromDIP(8)));
    SetSizer(sizer);

    for (int id :
         {kIdEntireLibrary, kIdSpecificFolder, kIdSelectedFolder, kIdOnceOn, kIdOnceEvery, kIdContinuously})
        Bind(
            wxEVT_RADIOBUTTON, [this](wxCommandEvent &) { onValuesChanged(); }, id);
    Bind(
        wxEVT_CHOICE, [this](wxCommandEvent &) { onValuesChanged(); }, kIdEveryUnit);
    Bind(
        wxEVT_TEXT, [this](wxCommandEvent &) { onValuesChanged(); }, kIdPause);
    Bind(
        wxEVT_TEXT,
        [this](wxCommandEvent &) {
            // The -/+ buttons go on from the count as typed.
            if (const auto count = everyCountButtonValue(fromWxText(everyCount_->GetValue())))
                everySpin_->SetValue(*count);
            onValuesChanged();
        },
        kIdEveryCount);
    everySpin_->Bind(wxEVT_SPIN, [this](wxSpinEvent &event) {
        everyCount_->ChangeValue(wxString::Format("%d", event.GetPosition()));
        onValuesChanged();
    });
    Bind(wxEVT_BUTTON, &CScheduleDialog::onOk, this, wxID_OK);
    // The date and time pickers take the keys for their fields, Enter among them: Enter there confirms
    // the dialog like Enter in any other field.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent &event) {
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

void CScheduleDialog::addProblemLabel(wxSizer *sizer, ScheduleField field)
{
    auto *label =
        new wxStaticText(static_cast<wxStaticBoxSizer *>(sizer)->GetStaticBox(), wxID_ANY, wxString());
    label->SetForegroundColour(kProblemColour);
    label->Hide();
    sizer->Add(label, wxSizerFlags().Border(wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(4)));
    problems_[field] = label;
}

void CScheduleDialog::setFormValues(const ScheduleFormValues &values)
{
    (values.what == 2   ? selectedFolder_
     : values.what == 1 ? specificFolder_
                        : entireLibrary_)
        ->SetValue(true);
    wxRadioButton *const when[] = {onceOn_, onceEvery_, continuously_};
    (values.when >= 0 && values.when <= 2 ? when[values.when] : never_)->SetValue(true);
    everyUnit_->SetSelection(values.every >= 0 && values.every <= 2 ? values.every : 0);
    // At noon, well away from the hours a clock change skips or repeats.
    onceDate_->SetValue(toDateTime(values.onceDate, {12, 0, 0}));
    onceTime_->SetTime(values.onceTime.hour, values.onceTime.minute, values.onceTime.second);
    everyTime_->SetTime(values.everyTime.hour, values.everyTime.minute, values.everyTime.second);
    everyCount_->ChangeValue(toWxText(values.everyCount));
    if (const auto count = everyCountButtonValue(values.everyCount))
        everySpin_->SetValue(*count);
    pause_->ChangeValue(toWxText(values.pause));
    UpdateControls();
}

ScheduleFormValues CScheduleDialog::formValues() const
{
    ScheduleFormValues values = form_.initial();
    values.what = selectedFolder_->GetValue() ? 2 : specificFolder_->GetValue() ? 1 : 0;
    values.when = onceOn_->GetValue() ? 0 : onceEvery_->GetValue() ? 1 : continuously_->GetValue() ? 2 : -1;
    values.every = everyUnit_->GetSelection();
    values.onceDate = dateOf(onceDate_->GetValue());
    values.onceTime = timeOf(*onceTime_);
    // Only the time of day of the periodic run is edited; it keeps the day it was set on.
    values.everyTime = timeOf(*everyTime_);
    values.everyCount = fromWxText(everyCount_->GetValue());
    values.pause = fromWxText(pause_->GetValue());
    return values;
}

void CScheduleDialog::UpdateControls()
{
    const ScheduleEnabling enabling = form_.enabling(formValues());
    specificFolder_->Enable(enabling.specificFolder);
    onceDate_->Enable(enabling.onceDateTime);
    onceTime_->Enable(enabling.onceDateTime);
    everyCount_->Enable(enabling.everyCountAndUnit);
    everySpin_->Enable(enabling.everyCountAndUnit);
    everyUnit_->Enable(enabling.everyCountAndUnit);
    everyTime_->Enable(enabling.everyTime);
    pause_->Enable(enabling.pause);
}

wxString CScheduleDialog::problemText(ScheduleField field) const
{
    const wxStaticText *label = problems_.at(field);
    return label->IsShown() ? label->GetLabelText() : wxString();
}

wxString CScheduleDialog::statusText() const
{
    return status_->GetLabelText();
}

void CScheduleDialog::showProblems(const std::vector<ScheduleProblem> &problems)
{
    shownProblems_ = problems;
    for (auto &[field, label] : problems_)
        label->Hide();
    for (const ScheduleProblem &problem : problems) {
        wxStaticText *label = problems_.at(problem.field);
        label->SetLabelText(toWxText(problem.message));
        label->Show();
    }
}

void CScheduleDialog::onValuesChanged()
{
    UpdateControls();
    // A message goes as soon as its field is right; new ones wait for OK.
    if (shownProblems_.empty())
        return;
    const std::vector<ScheduleProblem> remaining = form_.remainingProblems(shownProblems_, formValues());
    if (remaining == shownProblems_)
        return;
    showProblems(remaining);
    GetSizer()->SetSizeHints(this);
    Layout();
}

void CScheduleDialog::onOk(wxCommandEvent &)
{
    const ScheduleFormValues values = formValues();
    const std::vector<ScheduleProblem> problems = form_.check(values);
    showProblems(problems);
    if (!problems.empty()) {
        switch (problems.front().field) {
        case ScheduleField::everyCount:
            everyCount_->SetFocus();
            break;
        case ScheduleField::pause:
            pause_->SetFocus();
            break;
        default:
            entireLibrary_->SetFocus();
        }
        GetSizer()->SetSizeHints(this);
        Layout();
        return;
    }
    ScheduleSettings edited = *settings_;
    form_.apply(values, edited);
    if (commit_ && !commit_(edited)) {
        status_->SetLabelText(kTextScheduleNotSaved);
        GetSizer()->SetSizeHints(this);
        Layout();
        return;
    }
    *settings_ = edited;
    EndModal(wxID_OK);
}

bool editSchedule(wxWindow *parent, Zdb &db, folder_id_t selectedFolder)
{
    ScheduleSettings copy = Prefs::instance().schedule();
    CScheduleDialog dialog(parent, &copy, selectedFolder, db);
    dialog.setCommit(
        [](const ScheduleSettings &settings) { return Prefs::instance().setSchedule(settings); });
    return dialog.ShowModal() == wxID_OK;
}
