#pragma once
// "Preferences": confirmations, tray, proxy, headline font and highlighting, the image cache, the
// database and the feed:/rss: protocols. Close checks every field (a refusal is shown next to its field
// and the dialog stays open) and then stores all values with one save, telling the user when that failed;
// Esc and the close box store nothing. The cache, database and protocol buttons act at once.

#include "ui/colour_choice.h"
#include "ui/field_messages.h"
#include "ui/form_controls.h"
#include "ui/logic/prefs_form.h"

#include <functional>
#include <string_view>

#include <wx/dialog.h>

class Zdb;
class wxButton;
class wxCheckBox;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

struct PrefsDialogOptions {
    // Whether the desktop shows tray icons (the tray's isAvailable()): without, "Minimise to tray" is off.
    bool trayAvailable = true;
    // A refresh is running: its jobs write to the database, so Compact waits.
    bool refreshRunning = false;
};

class CPrefsDialog : public wxDialog {
public:
    // Makes the program the handler of a link scheme; registerUrlProtocol unless replaced.
    using ProtocolRegistrar = std::function<bool(std::string_view scheme)>;

    CPrefsDialog(wxWindow *parent, Zdb *db, PrefsDialogOptions options = {});

    void setProtocolRegistrar(ProtocolRegistrar registrar) { registrar_ = std::move(registrar); }

    // The values the controls hold now.
    PrefsFormValues formValues() const;
    // The message shown next to a field, empty when there is none; the dialog's status line (save and
    // protocol results).
    wxString problemText(PrefsField field) const;
    wxString statusText() const;

private:
    void build();
    void updateEnabling();
    void showCacheSize();
    void showDatabaseSize();
    void showStatus(const wxString &text, bool error);

    void onClose(wxCommandEvent &event);
    void onClearCache(wxCommandEvent &event);
    void onCompact(wxCommandEvent &event);
    void onRegister(const char *scheme);

    Zdb *db_;
    PrefsDialogOptions options_;
    ProtocolRegistrar registrar_;

    using Form = FormControls<PrefsFormValues, PrefsEnabling>;
    Form form_;
    FieldMessages<PrefsField> problems_;
    wxStaticText *cacheSize_ = nullptr;
    wxButton *clearCache_ = nullptr;
    wxStaticText *databaseSize_ = nullptr;
    wxStaticText *status_ = nullptr;
};
