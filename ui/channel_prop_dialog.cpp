/*
 * Builds and runs the channel properties dialog. The constructor lays out the controls, fills them
 * from a ChannelPropertiesView of the channel, and only then binds the handlers. Typing a title
 * ticks Protected, and Ignore switches the interval label on or off. Edit Data keeps a confirmed
 * definition in definition_ without touching the record, and View Source only displays. OK gathers
 * the entries and any pending definition into a ChannelPropertiesInput for checkChannelProperties:
 * refused entries show their messages and the dialog stays open, while an accepted check's edit is
 * stored in edit_, applied to the channel, and the dialog closes with wxID_OK.
 */
#include "ui/channel_prop_dialog.h"

#include "foundation/help_topics.h"
#include "foundation/log_file.h"
#include "foundation/zk/accessible_name.h"
#include "foundation/zk/wx_text.h"
#include "ui/dialog_builder.h"
#include "ui/dialog_help.h"
#include "ui/edit_chn_data_dialog.h"
#include "ui/logic/channel_properties_form.h"
#include "ui/source_view_dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <exception>
#include <utility>

namespace {

// A field's name, right-aligned before it.
DialogCell fieldLabel(const wxString &text)
{
    // Vertical centring lines the label up with the single-line control beside it in the same grid
    // row.
    return dialog_cells::control<wxStaticText>(wxID_ANY, text).align(wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
}

} // namespace

// The channel must not be null, since it is dereferenced at once; its name is taken now so
// IsTitleChanged can compare against it after OK has applied the edit.
CChannelPropDialog::CChannelPropDialog(ZdbChannel *channel, wxWindow *parent)
    : wxDialog(parent, wxID_ANY, uiText("Channel Properties"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      channel_(channel), titleAtOpening_(channel->get_name()), errors_(*wxRED)
{
    // CreateControls must come first: its control cells set the member pointers, which start as
    // null, and FillControls dereferences them.
    CreateControls();
    FillControls();
    // Each handler is tied to one control id, so only the title field's text events tick
    // Protected; text events from the address and keep-days fields are not handled.
    Bind(wxEVT_TEXT, &CChannelPropDialog::OnTitleChanged, this, kIdTitle);
    Bind(wxEVT_CHECKBOX, &CChannelPropDialog::OnIgnore, this, kIdIgnore);
    Bind(wxEVT_BUTTON, &CChannelPropDialog::OnEditData, this, kIdEditData);
    Bind(wxEVT_BUTTON, &CChannelPropDialog::OnViewSource, this, kIdViewSource);
    // The dialog's own OK handling is replaced: this handler ends the modal loop itself, and only
    // when the check accepts.
    Bind(wxEVT_BUTTON, &CChannelPropDialog::OnOK, this, wxID_OK);
}

void CChannelPropDialog::CreateControls()
{
    using namespace dialog_cells;
    // A message under its field.
    auto error = [this](ChannelPropertiesField field, int id) {
        return errors_.label(field, id).border(wxTOP, 2);
    };
    // Set by its control cell below, so it is valid once buildSizer has returned.
    wxButton *ok = nullptr;
    // The grid pairs each label with its field in two columns; spacer() fills the label cell of
    // the last row, so Protected lines up under the fields.
    SetSizerAndFit(buildSizer(
        this,
        column({
            grid(2, wxSize(8, 6),
                 {fieldLabel(uiText("Channel Title:")), control(title_, kIdTitle).expand(),
                  fieldLabel(uiText("Link:")),
                  column({control(address_, kIdAddress).expand(),
                          error(ChannelPropertiesField::Address, kIdAddressError)})
                      .expand(),
                  fieldLabel(uiText("Type:")),
                  control(type_, kIdType, wxEmptyString).align(wxALIGN_CENTER_VERTICAL),
                  fieldLabel(uiText("Last updated:")),
                  control(updated_, kIdUpdated, wxEmptyString).align(wxALIGN_CENTER_VERTICAL),
                  fieldLabel(uiText("Description:")),
                  control(description_, kIdDescription, wxEmptyString, wxDefaultPosition, wxSize(360, 72),
                          wxTE_MULTILINE | wxTE_READONLY)
                      .grow()
                      .expand(),
                  fieldLabel(uiText("Interval, s:")),
                  row({control(interval_, kIdInterval, wxEmptyString).grow().align(wxALIGN_CENTER_VERTICAL),
                       control(ignore_, kIdIgnore, uiText("&Ignore"))
                           .align(wxALIGN_CENTER_VERTICAL)
                           .border(wxLEFT, 8)})
                      .expand(),
                  fieldLabel(uiText("Keep in history for:")),
                  column({row({control(keepDays_, kIdKeepDays).align(wxALIGN_CENTER_VERTICAL),
                               control<wxStaticText>(wxID_ANY, uiText("day(s)"))
                                   .align(wxALIGN_CENTER_VERTICAL)
                                   .border(wxLEFT, 6)}),
                          error(ChannelPropertiesField::KeepDays, kIdKeepDaysError)})
                      .expand(),
                  spacer(), control(protected_, kIdProtected, uiText("&Protected"))},
                 {1}, {4})
                .grow()
                .expand()
                .border(wxALL, 10),
            errors_.label(ChannelPropertiesField::Definition, kIdDefinitionError)
                .border(wxLEFT | wxRIGHT, 10),
            row({helpButton().border(wxRIGHT, 6), control(editData_, kIdEditData, uiText("Edit Data...")),
                 control<wxButton>(kIdViewSource, uiText("View &Source")).border(wxLEFT, 6), stretchSpacer(),
                 control(ok, wxID_OK).border(wxLEFT, 6), control<wxButton>(wxID_CANCEL).border(wxLEFT, 6)})
                .expand()
                .border(wxALL, 10),
        })));
    // Enter in the fields confirms.
    ok->SetDefault();
    bindHelpPage(*this, help_page::kChannelProperties);
    // A screen reader names each field by the label before it: the toolkit ties no label to these.
    const std::pair<wxWindow *, const char *> fieldNames[] = {{title_, "Channel Title:"},
                                                              {address_, "Link:"},
                                                              {description_, "Description:"},
                                                              {keepDays_, "Keep in history for:"}};
    for (const auto &[field, name] : fieldNames)
        setAccessibleName(*field, uiText(name));
    markLayoutAreas(*this);
}

void CChannelPropDialog::FillControls()
{
    // The view does all the formatting of the record's values into text; this method only copies
    // them into the controls.
    const ChannelPropertiesView view = ChannelPropertiesView::of(*channel_);
    // ChangeValue sends no change event: filling the title must not tick "Protected".
    title_->ChangeValue(toWxText(view.title));
    address_->ChangeValue(toWxText(view.address));
    // SetLabelText shows the text literally, so an "&" in a value is not taken as a mnemonic.
    type_->SetLabelText(toWxText(view.typeText));
    updated_->SetLabelText(toWxText(view.updatedText));
    description_->ChangeValue(toWxText(view.description));
    interval_->SetLabelText(toWxText(view.intervalText));
    keepDays_->ChangeValue(toWxText(view.keepDaysText));
    protected_->SetValue(view.protectedTitle);
    ignore_->SetValue(view.ignoreInterval);
    ignore_->Enable(view.ignoreEnabled);
    // The interval label follows the Ignore box through the same rule that OnIgnore applies on
    // each click.
    interval_->Enable(ChannelPropertiesView::intervalEnabled(view.ignoreInterval));
    // Hidden and disabled together, so the button can take neither a click nor the focus when the
    // channel has nothing to edit.
    editData_->Show(view.editDataVisible);
    editData_->Enable(view.editDataVisible);
    // Reflows the dialog, since the button may just have been hidden.
    Layout();
}

bool CChannelPropDialog::IsTitleChanged() const
{
    // Reads the record, not the field, so it reflects the edit that OK applied; a typed title that
    // was refused or cancelled leaves this false.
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
        // The text to edit is built from the record and from any definition already confirmed in
        // this dialog.
        const std::string text = definitionToEdit(*channel_, definition_);
        std::optional<std::string> edited;
        // A hook, once set, replaces the modal editor; on either path, an empty optional means
        // Cancel.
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
        // A failure is only logged: the dialog stays open and definition_ keeps its previous
        // value.
        LogFile::instance()->logError("CChannelPropDialog::OnEditData(): %s", e.what());
    }
}

void CChannelPropDialog::OnViewSource(wxCommandEvent &)
{
    try {
        // Shows the channel's raw text under its name; the record is not changed here.
        CSourceViewDialog dialog(channel_->get_name(), channel_->get_raw(), this);
        dialog.ShowModal();
    } catch (const std::exception &e) {
        LogFile::instance()->logError("CChannelPropDialog::OnViewSource(): %s", e.what());
    }
}

void CChannelPropDialog::OnOK(wxCommandEvent &)
{
    // Entries are read straight from the controls; an empty definition_ tells the check that no
    // new definition was confirmed.
    ChannelPropertiesInput input;
    input.title = fromWxText(title_->GetValue());
    input.address = fromWxText(address_->GetValue());
    input.protectedTitle = protected_->GetValue();
    input.ignoreInterval = ignore_->GetValue();
    input.keepDaysText = fromWxText(keepDays_->GetValue());
    input.definition = definition_;
    const ChannelPropertiesCheck check = checkChannelProperties(*channel_, input);

    // Messages are redone on each OK: those for the errors found are shown, and those for fields
    // now accepted go away.
    errors_.showOnly(check.errors, &ChannelPropertiesError::text);
    if (!check.accepted()) {
        // Focus moves to the field of the first error; a definition error has no field to focus,
        // so the focus stays where it is.
        const ChannelPropertiesField first = check.errors.front().field;
        if (first == ChannelPropertiesField::Address)
            address_->SetFocus();
        else if (first == ChannelPropertiesField::KeepDays)
            keepDays_->SetFocus();
        // Shown or hidden messages change the needed height, so the dialog is refitted and then
        // laid out in its new size.
        GetSizer()->Fit(this);
        Layout();
        return;
    }
    // Kept so the caller can store the same change set through GetEdit after the modal loop.
    edit_ = check.edit;
    // The record changes only here, after the check has accepted.
    edit_.apply_to(*channel_);
    EndModal(wxID_OK);
}
