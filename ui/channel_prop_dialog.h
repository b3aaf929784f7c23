#pragma once
// The "Channel Properties" dialog: one channel's title, address, title protection, interval, history
// and, for a scraped channel, its definition; "View Source" shows the last downloaded document.
//
// The dialog works on the caller's record. OK checks the entries (ui/logic/channel_properties_form.h): a
// refused entry is named next to its field and the dialog stays open; accepted entries become a change
// set of only what the user changed, applied to the record, which the caller stores with
// Zdb::update_properties.
#include "model/db/zdb_channel.h"
#include "model/db/zdb_channel_edit.h"
#include "ui/field_messages.h"
#include "ui/logic/channel_properties_form.h"

#include <wx/dialog.h>

#include <functional>
#include <optional>
#include <string>

class wxCheckBox;
class wxStaticText;
class wxTextCtrl;
class wxButton;

class CChannelPropDialog : public wxDialog {
public:
    // Control ids, as the dialog's tests and the help refer to them.
    enum : int {
        kIdAddress = 1005,
        kIdTitle = 1023,
        kIdType = 1024,
        kIdUpdated = 1025,
        kIdEditData = 1042,
        kIdDescription = 1045,
        kIdProtected = 1090,
        kIdViewSource = 1107,
        kIdInterval = 1110,
        kIdIgnore = 1111,
        kIdKeepDays = 1114,
        kIdAddressError = 1205,
        kIdKeepDaysError = 1214,
        kIdDefinitionError = 1242,
    };

    CChannelPropDialog(ZdbChannel *channel, wxWindow *parent);

    // After OK: true when the record's name now differs from the name it had at opening.
    bool IsTitleChanged() const;
    // After OK: what the user changed (already applied to the record).
    const ZdbChannelEdit &GetEdit() const { return edit_; }
    // The definition confirmed in "Edit Data...", when there is one.
    const std::optional<std::string> &GetPendingDefinition() const { return definition_; }

    // "Edit Data..." shows its editor modally; tests answer it through this hook instead (given the text,
    // return the edited one or nothing for Cancel).
    using DefinitionEditor = std::function<std::optional<std::string>(const std::string &text)>;
    void SetDefinitionEditor(DefinitionEditor editor) { editor_ = std::move(editor); }

private:
    void CreateControls();
    void FillControls();
    void OnTitleChanged(wxCommandEvent &event);
    void OnIgnore(wxCommandEvent &event);
    void OnEditData(wxCommandEvent &event);
    void OnViewSource(wxCommandEvent &event);
    void OnOK(wxCommandEvent &event);

    ZdbChannel *channel_;
    std::string titleAtOpening_;
    std::optional<std::string> definition_;
    ZdbChannelEdit edit_;
    DefinitionEditor editor_;

    wxTextCtrl *address_ = nullptr;
    wxTextCtrl *title_ = nullptr;
    wxStaticText *type_ = nullptr;
    wxStaticText *updated_ = nullptr;
    wxTextCtrl *description_ = nullptr;
    wxCheckBox *protected_ = nullptr;
    wxStaticText *interval_ = nullptr;
    wxCheckBox *ignore_ = nullptr;
    wxTextCtrl *keepDays_ = nullptr;
    wxButton *editData_ = nullptr;
    FieldMessages<ChannelPropertiesField> errors_;
};
