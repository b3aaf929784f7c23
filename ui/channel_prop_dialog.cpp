#include "ui/channel_prop_dialog.h"

#include "foundation/log_file.h"
#include "foundation/zk/wx_text.h"
#include "ui/edit_chn_data_dialog.h"
#include "ui/logic/channel_properties_form.h"
#include "ui/source_view_dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <exception>

namespace {

wxStaticText *addLabel(wxWindow *parent, wxSizer *sizer, const char *text)
{
    auto *label = new wxStaticText(parent, wxID_ANY, text);
    sizer->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
    return label;
}

wxStaticText *makeErrorLabel(wxWindow *parent, int id)
{
    auto *label = new wxStaticText(parent, id, wxEmptyString);
    label->SetForegroundColour(*wxRED);
    label->Hide();
    return label;
}

// The field and its error line below it, as one cell of the grid.
wxSizer *withError(wxWindow *field, wxStaticText *error)
{
    auto *column = new wxBoxSizer(wxVERTICAL);
    column->Add(field, 0, wxEXPAND);
    column->Add(error, 0, wxTOP, 2);
    return column;
}

} // namespace

CChannelPropDialog::CChannelPropDialog(ZdbChannel *channel, wxWindow *parent)
    : wxDialog(parent, wxID_ANY, "Channel Properties", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      channel_(channel), titleAtOpening_(channel->get_name())
{
    CreateControls();
    FillControls();
    Bind(wxEVT_TEXT, &CChannelPropDialog::OnTitleChanged, this, kIdTitle);
    Bind(wxEVT_CHECKBOX, &CChannelPropDialog::OnIgnore, this, kIdIgnore);
    Bind(wxEVT_BUTTON, &CChannelPropDialog::OnEditData, this, kIdEditData);
    Bind(wxEVT_BUTTON, &CChannelPropDialog::OnViewSource, this, kIdViewSource);
    Bind(wxEVT_BUTTON, &CChannelPropDialog::OnOK, this, wxID_OK);
}

void CChannelPropDialog::CreateControls()
{
    auto *grid = new wxFlexGridSizer(2, wxSize(8, 6));
    grid->AddGrowableCol(1, 1);
    grid->AddGrowableRow(4, 1);

    addLabel(this, grid, "Channel Title:");
    title_ = new wxTextCtrl(this, kIdTitle);
    grid->Add(title_, 0, wxEXPAND);

    addLabel(this, grid, "Link:");
    address_ = new wxTextCtrl(this, kIdAddress);
    addressError_ = makeErrorLabel(this, kIdAddressError);
    grid->Add(withError(address_, addressError_), 0, wxEXPAND);

    addLabel(this, grid, "Type:");
    type_ = new wxStaticText(this, kIdType, wxEmptyString);
    grid->Add(type_, 0, wxALIGN_CENTER_VERTICAL);

    addLabel(this, grid, "Last updated:");
    updated_ = new wxStaticText(this, kIdUpdated, wxEmptyString);
    grid->Add(updated_, 0, wxALIGN_CENTER_VERTICAL);

    addLabel(this, grid, "Description:");
    description_ = new wxTextCtrl(this, kIdDescription, wxEmptyString, wxDefaultPosition, wxSize(360, 72),
                                  wxTE_MULTILINE | wxTE_READONLY);
    grid->Add(description_, 1, wxEXPAND);

    addLabel(this, grid, "Interval, s:");
    auto *intervalRow = new wxBoxSizer(wxHORIZONTAL);
    interval_ = new wxStaticText(this, kIdInterval, wxEmptyString);
    ignore_ = new wxCheckBox(this, kIdIgnore, "&Ignore");
    intervalRow->Add(interval_, 1, wxALIGN_CENTER_VERTICAL);
    intervalRow->Add(ignore_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
    grid->Add(intervalRow, 0, wxEXPAND);

    addLabel(this, grid, "Keep in history for:");
    auto *keepRow = new wxBoxSizer(wxHORIZONTAL);
    keepDays_ = new wxTextCtrl(this, kIdKeepDays);
    keepRow->Add(keepDays_, 0, wxALIGN_CENTER_VERTICAL);
    keepRow->Add(new wxStaticText(this, wxID_ANY, "day(s)"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
    keepDaysError_ = makeErrorLabel(this, kIdKeepDaysError);
    auto *keepColumn = new wxBoxSizer(wxVERTICAL);
    keepColumn->Add(keepRow);
    keepColumn->Add(keepDaysError_, 0, wxTOP, 2);
    grid->Add(keepColumn, 0, wxEXPAND);

    grid->AddSpacer(0);
    protected_ = new wxCheckBox(this, kIdProtected, "&Protected");
    grid->Add(protected_);

    auto *buttons = new wxBoxSizer(wxHORIZONTAL);
    editData_ = new wxButton(this, kIdEditData, "Edit Data...");
    buttons->Add(editData_);
    buttons->Add(new wxButton(this, kIdViewSource, "View &Source"), 0, wxLEFT, 6);
    buttons->AddStretchSpacer();
    auto *ok = new wxButton(this, wxID_OK);
    // Enter in the fields confirms.
    ok->SetDefault();
    buttons->Add(ok, 0, wxLEFT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL), 0, wxLEFT, 6);

    definitionError_ = makeErrorLabel(this, kIdDefinitionError);

    auto *top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND | wxALL, 10);
    top->Add(definitionError_, 0, wxLEFT | wxRIGHT, 10);
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
}

void CChannelPropDialog::FillControls()
{
    const ChannelPropertiesView view = ChannelPropertiesView::of(*channel_);
    // ChangeValue sends no change event: filling the title must not tick "Protected".
    title_->ChangeValue(toWxText(view.title));
    address_->ChangeValue(toWxText(view.address));
    type_->SetLabelText(toWxText(view.typeText));
    updated_->SetLabelText(toWxText(view.updatedText));
    description_->ChangeValue(toWxText(view.description));
    interval_->SetLabelText(toWxText(view.intervalText));
    keepDays_->ChangeValue(toWxText(view.keepDaysText));
    protected_->SetValue(view.protectedTitle);
    ignore_->SetValue(view.ignoreInterval);
    ignore_->Enable(view.ignoreEnabled);
    interval_->Enable(ChannelPropertiesView::intervalEnabled(view.ignoreInterval));
    editData_->Show(view.editDataVisible);
    editData_->Enable(view.editDataVisible);
    Layout();
}

bool CChannelPropDialog::IsTitleChanged() const
{
    return channel_->get_name() != titleAtOpening_;
}

void CChannelPropDialog::OnTitleChanged(wxCommandEvent &)
{
    // A title the user types is not to be overwritten by the next refresh.
    protected_->SetValue(true);
}

void CChannelPropDialog::OnIgnore(wxCommandEvent &)
{
    interval_->Enable(ChannelPropertiesView::intervalEnabled(ignore_->GetValue()));
}

void CChannelPropDialog::OnEditData(wxCommandEvent &)
{
    try {
        const std::string text = definitionToEdit(*channel_, definition_);
        std::optional<std::string> edited;
        if (editor_) {
            edited = editor_(text);
        } else {
            CEditChnDataDialog dialog(text, this);
            if (dialog.ShowModal() == wxID_OK)
                edited = dialog.GetText();
        }
        // An editor confirmed without a change leaves the stored definition as it is (its bytes may
        // be in the charset its declaration names).
        if (edited && *edited != text)
            definition_ = std::move(edited);
    } catch (const std::exception &e) {
        LogFile::instance()->logError("CChannelPropDialog::OnEditData(): %s", e.what());
    }
}

void CChannelPropDialog::OnViewSource(wxCommandEvent &)
{
    try {
        CSourceViewDialog dialog(channel_->get_name(), channel_->get_raw(), this);
        dialog.ShowModal();
    } catch (const std::exception &e) {
        LogFile::instance()->logError("CChannelPropDialog::OnViewSource(): %s", e.what());
    }
}

void CChannelPropDialog::OnOK(wxCommandEvent &)
{
    ChannelPropertiesInput input;
    input.title = fromWxText(title_->GetValue());
    input.address = fromWxText(address_->GetValue());
    input.protectedTitle = protected_->GetValue();
    input.ignoreInterval = ignore_->GetValue();
    input.keepDaysText = fromWxText(keepDays_->GetValue());
    input.definition = definition_;
    const ChannelPropertiesCheck check = checkChannelProperties(*channel_, input);

    addressError_->Hide();
    keepDaysError_->Hide();
    definitionError_->Hide();
    if (!check.accepted()) {
        for (const ChannelPropertiesError &error : check.errors) {
            wxStaticText *label = error.field == ChannelPropertiesField::Address    ? addressError_
                                  : error.field == ChannelPropertiesField::KeepDays ? keepDaysError_
                                                                                    : definitionError_;
            label->SetLabelText(toWxText(error.text));
            label->Show();
        }
        const ChannelPropertiesField first = check.errors.front().field;
        if (first == ChannelPropertiesField::Address)
            address_->SetFocus();
        else if (first == ChannelPropertiesField::KeepDays)
            keepDays_->SetFocus();
        GetSizer()->Fit(this);
        Layout();
        return;
    }
    edit_ = check.edit;
    edit_.apply_to(*channel_);
    EndModal(wxID_OK);
}
