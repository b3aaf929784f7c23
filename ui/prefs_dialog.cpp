#include "ui/prefs_dialog.h"

#include "engine/image_cache.h"
#include "engine/prefs.h"
#include "foundation/url_protocol_registration.h"
#include "foundation/zk/wx_text.h"
#include "model/db/zdb.h"
#include "ui/res/dialog_resources.h"
#include "ui/zdb_exception_dialog.h"

#include <fmt/printf.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

const wxColour kProblemColour(176, 0, 32);

wxStaticBoxSizer *group(wxWindow *parent, const char *title)
{
    return new wxStaticBoxSizer(wxVERTICAL, parent, title);
}

wxSizerFlags gap(wxWindow *window)
{
    return wxSizerFlags().Border(wxALL, window->FromDIP(4));
}

} // namespace

CPrefsDialog::CPrefsDialog(wxWindow *parent, Zdb *db, PrefsDialogOptions options)
    : wxDialog(parent, kDlgPrefs, kTextPreferences), db_(db), options_(options),
      registrar_([](std::string_view scheme) {
          return zandrel::registerUrlProtocol(scheme, scheme == "feed" ? "Feed Protocol" : "RSS Protocol",
                                              -169);
      })
{
    build();
    fill(prefsFormFrom(Prefs::instance().preferenceValues()));
    showCacheSize();
    showDatabaseSize();
    updateEnabling();
    GetSizer()->SetSizeHints(this);
    CentreOnParent();
}

void CPrefsDialog::build()
{
    auto *columns = new wxBoxSizer(wxHORIZONTAL);
    auto *left = new wxBoxSizer(wxVERTICAL);
    auto *right = new wxBoxSizer(wxVERTICAL);

    wxStaticBoxSizer *confirmations = group(this, kTextConfirmations);
    wxWindow *box = confirmations->GetStaticBox();
    confirmChannel_ = new wxCheckBox(box, kIdConfirmChannelDeletion, kTextChannelDeletion);
    confirmFolder_ = new wxCheckBox(box, kIdConfirmFolderDeletion, kTextFolderDeletion);
    confirmations->Add(confirmChannel_, gap(this));
    confirmations->Add(confirmFolder_, gap(this));
    left->Add(confirmations, wxSizerFlags().Expand().Border(wxALL, FromDIP(4)));

    wxStaticBoxSizer *proxy = group(this, kTextProxySettings);
    box = proxy->GetStaticBox();
    useProxy_ = new wxCheckBox(box, kIdUseProxy, kTextUseProxy);
    proxy->Add(useProxy_, gap(this));
    auto *urlRow = new wxBoxSizer(wxHORIZONTAL);
    proxyUrlLabel_ = new wxStaticText(box, kIdProxyUrlLabel, kTextUrl);
    proxyUrl_ = new wxTextCtrl(box, kIdProxyUrl, wxString(), wxDefaultPosition, wxSize(FromDIP(260), -1));
    urlRow->Add(proxyUrlLabel_, wxSizerFlags().Centre().Border(wxRIGHT, FromDIP(4)));
    urlRow->Add(proxyUrl_, wxSizerFlags(1));
    proxy->Add(urlRow, wxSizerFlags().Expand().Border(wxALL, FromDIP(4)));
    proxyHint_ = new wxStaticText(box, kIdProxyHint, wxString());
    proxyHint_->SetLabelText(kTextProxyHint);
    proxy->Add(proxyHint_, gap(this));
    addProblemLabel(box, proxy, PrefsField::proxyUrl);
    auto *typeRow = new wxBoxSizer(wxHORIZONTAL);
    proxyTypeLabel_ = new wxStaticText(box, kIdProxyTypeLabel, kTextType);
    proxyHttp_ =
        new wxRadioButton(box, kIdProxyHttp, kTextHttp, wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    proxySocks5_ = new wxRadioButton(box, kIdProxySocks5, kTextSocks5);
    typeRow->Add(proxyTypeLabel_, wxSizerFlags().Centre().Border(wxRIGHT, FromDIP(8)));
    typeRow->Add(proxyHttp_, wxSizerFlags().Border(wxRIGHT, FromDIP(8)));
    typeRow->Add(proxySocks5_);
    proxy->Add(typeRow, gap(this));
    left->Add(proxy, wxSizerFlags().Expand().Border(wxALL, FromDIP(4)));

    wxStaticBoxSizer *display = group(this, kTextChannelDisplay);
    box = display->GetStaticBox();
    auto *fontRow = new wxBoxSizer(wxHORIZONTAL);
    font_ = new wxTextCtrl(box, kIdFont, wxString(), wxDefaultPosition, wxSize(FromDIP(200), -1));
    fontSize_ = new wxTextCtrl(box, kIdFontSize);
    fontRow->Add(new wxStaticText(box, wxID_ANY, kTextFont),
                 wxSizerFlags().Centre().Border(wxRIGHT, FromDIP(4)));
    fontRow->Add(font_, wxSizerFlags(1).Border(wxRIGHT, FromDIP(4)));
    fontRow->Add(fontSize_);
    display->Add(fontRow, wxSizerFlags().Expand().Border(wxALL, FromDIP(4)));
    addProblemLabel(box, display, PrefsField::font);
    addProblemLabel(box, display, PrefsField::fontSize);
    auto *hiliteRow = new wxBoxSizer(wxHORIZONTAL);
    hilite_ = new wxCheckBox(box, kIdHiliteNewItems, kTextHiliteNewItems);
    hiliteColour_ = createColourChoice(box, kIdHiliteColour, Prefs::instance().newItemHiliteColor());
    hiliteRow->Add(hilite_, wxSizerFlags().Centre().Border(wxRIGHT, FromDIP(8)));
    hiliteRow->Add(hiliteColour_);
    display->Add(hiliteRow, gap(this));
    left->Add(display, wxSizerFlags().Expand().Border(wxALL, FromDIP(4)));

    wxStaticBoxSizer *cache = group(this, kTextImageCache);
    box = cache->GetStaticBox();
    auto *cacheRow = new wxBoxSizer(wxHORIZONTAL);
    cacheSize_ = new wxStaticText(box, kIdCacheSize, "0 B");
    clearCache_ = new wxButton(box, kIdClearCache, kTextClear);
    cacheRow->Add(new wxStaticText(box, wxID_ANY, kTextSize),
                  wxSizerFlags().Centre().Border(wxRIGHT, FromDIP(4)));
    cacheRow->Add(cacheSize_, wxSizerFlags(1).Centre());
    cacheRow->Add(clearCache_);
    cache->Add(cacheRow, wxSizerFlags().Expand().Border(wxALL, FromDIP(4)));
    right->Add(cache, wxSizerFlags().Expand().Border(wxALL, FromDIP(4)));

    wxStaticBoxSizer *tray = group(this, kTextTray);
    box = tray->GetStaticBox();
    minimiseToTray_ = new wxCheckBox(box, kIdMinimiseToTray, kTextMinimiseToTray);
    trayHint_ = new wxStaticText(box, wxID_ANY, kTextNoTray);
    tray->Add(minimiseToTray_, gap(this));
    tray->Add(trayHint_, gap(this));
    right->Add(tray, wxSizerFlags().Expand().Border(wxALL, FromDIP(4)));

    wxStaticBoxSizer *database = group(this, kTextDatabase);
    box = database->GetStaticBox();
    auto *databaseRow = new wxBoxSizer(wxHORIZONTAL);
    databaseSize_ = new wxStaticText(box, kIdDatabaseSize, "0 B");
    compact_ = new wxButton(box, kIdCompact, kTextCompact);
    databaseRow->Add(new wxStaticText(box, wxID_ANY, kTextSize),
                     wxSizerFlags().Centre().Border(wxRIGHT, FromDIP(4)));
    databaseRow->Add(databaseSize_, wxSizerFlags(1).Centre());
    databaseRow->Add(compact_);
    database->Add(databaseRow, wxSizerFlags().Expand().Border(wxALL, FromDIP(4)));
    compactHint_ = new wxStaticText(box, wxID_ANY, kTextCompactAfterRefresh);
    database->Add(compactHint_, gap(this));
    right->Add(database, wxSizerFlags().Expand().Border(wxALL, FromDIP(4)));

    wxStaticBoxSizer *protocols = group(this, kTextProtocols);
    box = protocols->GetStaticBox();
    protocols->Add(new wxStaticText(box, wxID_ANY, kTextMakeDefaultHandler), gap(this));
    auto *protocolRow = new wxBoxSizer(wxHORIZONTAL);
    protocolRow->Add(new wxButton(box, kIdRegisterFeed, kTextFeedProtocol),
                     wxSizerFlags().Border(wxRIGHT, FromDIP(8)));
    protocolRow->Add(new wxButton(box, kIdRegisterRss, kTextRssProtocol));
    protocols->Add(protocolRow, gap(this));
    right->Add(protocols, wxSizerFlags().Expand().Border(wxALL, FromDIP(4)));

    columns->Add(left, wxSizerFlags(1).Expand());
    columns->Add(right, wxSizerFlags(1).Expand());

    auto *sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(columns, wxSizerFlags(1).Expand().Border(wxALL, FromDIP(4)));
    status_ = new wxStaticText(this, wxID_ANY, wxString());
    sizer->Add(status_, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT, FromDIP(8)));
    auto *buttons = new wxBoxSizer(wxHORIZONTAL);
    auto *close = new wxButton(this, wxID_OK, kTextClose);
    close->SetDefault();
    buttons->AddStretchSpacer();
    buttons->Add(close);
    sizer->Add(buttons, wxSizerFlags().Expand().Border(wxALL, FromDIP(8)));
    SetSizer(sizer);
    // Esc and the close box store nothing. The dialog has no Cancel button for Esc to press, so Esc is
    // taken before the controls see it (the close box ends the dialog with Cancel by itself).
    SetEscapeId(wxID_NONE);
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent &event) {
        if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE)
            EndModal(wxID_CANCEL);
        else
            event.Skip();
    });

    Bind(wxEVT_BUTTON, &CPrefsDialog::onClose, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CPrefsDialog::onClearCache, this, kIdClearCache);
    Bind(wxEVT_BUTTON, &CPrefsDialog::onCompact, this, kIdCompact);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent &) { onRegister("feed"); }, kIdRegisterFeed);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent &) { onRegister("rss"); }, kIdRegisterRss);
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent &) { updateEnabling(); }, kIdUseProxy);
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent &) { updateEnabling(); }, kIdHiliteNewItems);
    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent &) { updateEnabling(); }, kIdProxyHttp);
    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent &) { updateEnabling(); }, kIdProxySocks5);
}

wxStaticText *CPrefsDialog::addProblemLabel(wxWindow *parent, wxSizer *sizer, PrefsField field)
{
    auto *label = new wxStaticText(parent, wxID_ANY, wxString());
    label->SetForegroundColour(kProblemColour);
    label->Hide();
    sizer->Add(label, wxSizerFlags().Border(wxLEFT | wxRIGHT, FromDIP(4)));
    problems_[field] = label;
    return label;
}

void CPrefsDialog::fill(const PrefsFormValues &values)
{
    confirmChannel_->SetValue(values.confirmDeleteChannel);
    confirmFolder_->SetValue(values.confirmDeleteFolder);
    minimiseToTray_->SetValue(values.minimiseToTray);
    useProxy_->SetValue(values.useProxy);
    // Stored texts come from a file: made valid before they reach a control.
    proxyUrl_->ChangeValue(toWxText(values.proxyUrl));
    (values.proxyTypeIndex == 1 ? proxySocks5_ : proxyHttp_)->SetValue(true);
    font_->ChangeValue(toWxText(values.font));
    hilite_->SetValue(values.hiliteNewItems);
    setColourChoiceValue(*hiliteColour_, values.hiliteColor);
    fontSize_->ChangeValue(toWxText(values.fontSize));
}

PrefsFormValues CPrefsDialog::formValues() const
{
    PrefsFormValues values;
    values.confirmDeleteChannel = confirmChannel_->GetValue();
    values.confirmDeleteFolder = confirmFolder_->GetValue();
    values.minimiseToTray = minimiseToTray_->GetValue();
    values.useProxy = useProxy_->GetValue();
    values.proxyUrl = fromWxText(proxyUrl_->GetValue());
    values.proxyTypeIndex = proxySocks5_->GetValue() ? 1 : 0;
    values.font = fromWxText(font_->GetValue());
    values.hiliteNewItems = hilite_->GetValue();
    values.hiliteColor = colourChoiceValue(*hiliteColour_);
    values.fontSize = fromWxText(fontSize_->GetValue());
    return values;
}

wxString CPrefsDialog::problemText(PrefsField field) const
{
    const wxStaticText *label = problems_.at(field);
    return label->IsShown() ? label->GetLabelText() : wxString();
}

wxString CPrefsDialog::statusText() const
{
    return status_->GetLabelText();
}

void CPrefsDialog::updateEnabling()
{
    const PrefsEnabling enabling =
        prefsEnabling(formValues(), ImageCache::instance().totalSize(), options_.trayAvailable,
                      options_.refreshRunning, db_ != nullptr);
    for (wxWindow *control : std::initializer_list<wxWindow *>{proxyUrlLabel_, proxyUrl_, proxyHint_,
                                                               proxyTypeLabel_, proxyHttp_, proxySocks5_})
        control->Enable(enabling.proxyControls);
    hiliteColour_->Enable(enabling.colourButton);
    clearCache_->Enable(enabling.clearCache);
    minimiseToTray_->Enable(enabling.minimiseToTray);
    trayHint_->Show(enabling.trayHint);
    compact_->Enable(enabling.compact);
    compactHint_->Show(enabling.compactHint);
    Layout();
}

void CPrefsDialog::showCacheSize()
{
    const std::uint64_t size = ImageCache::instance().totalSize();
    cacheSize_->SetLabelText(formatByteSize(size));
    clearCache_->Enable(size != 0);
}

void CPrefsDialog::showDatabaseSize()
{
    if (db_ != nullptr)
        databaseSize_->SetLabelText(formatByteSize(db_->file_size()));
}

void CPrefsDialog::showStatus(const wxString &text, bool error)
{
    status_->SetForegroundColour(error ? kProblemColour : GetForegroundColour());
    status_->SetLabelText(text);
    Layout();
}

void CPrefsDialog::onClose(wxCommandEvent &)
{
    const PrefsFormValues values = formValues();
    const std::vector<FieldProblem> problems = checkPrefsForm(values);
    for (auto &[field, label] : problems_)
        label->Hide();
    for (const FieldProblem &problem : problems) {
        wxStaticText *label = problems_.at(problem.field);
        label->SetLabelText(toWxText(problem.message));
        label->Show();
    }
    if (!problems.empty()) {
        const PrefsField first = problems.front().field;
        (first == PrefsField::proxyUrl ? proxyUrl_
         : first == PrefsField::font   ? font_
                                       : fontSize_)
            ->SetFocus();
        GetSizer()->SetSizeHints(this);
        Layout();
        return;
    }
    if (!Prefs::instance().setPreferenceValues(preferenceValuesFrom(values))) {
        showStatus(kTextPrefsNotSaved, true);
        GetSizer()->SetSizeHints(this);
        return;
    }
    EndModal(wxID_OK);
}

void CPrefsDialog::onClearCache(wxCommandEvent &)
{
    clearCache_->Disable();
    ImageCache::instance().clear();
    showCacheSize();
}

void CPrefsDialog::onCompact(wxCommandEvent &)
{
    if (db_ == nullptr)
        return;
    try {
        db_->vacuum();
    } catch (const ZdbException &e) {
        showZdbException(this, e);
        return;
    }
    showDatabaseSize();
}

void CPrefsDialog::onRegister(const char *scheme)
{
    const bool registered = registrar_ && registrar_(scheme);
    const std::string name = std::string(scheme) + ":";
    showStatus(
        toWxText(fmt::sprintf(registered ? kTextProtocolRegistered : kTextProtocolNotRegistered, name)),
        !registered);
}
