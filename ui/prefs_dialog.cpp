/*
 * Shows and edits the preferences through controls that form_ builds and binds. Each bound control
 * reads and writes one field of PrefsFormValues, and is enabled or shown by one PrefsEnabling
 * rule. The constructor builds the controls, fills them from the stored preferences, shows the
 * cache and database sizes, and applies the rules. After that, updateEnabling recomputes the rules
 * whenever a proxy or highlight choice changes. Close checks every field through checkPrefsForm,
 * marks the refused fields, and saves through Prefs only when nothing was refused. Clear, Compact
 * and the protocol buttons act at once, and the protocol buttons report their result in the status
 * line.
 */
#include "ui/prefs_dialog.h"

#include "engine/image_cache.h"
#include "engine/prefs.h"
#include "foundation/help_topics.h"
#include "foundation/translation.h"
#include "foundation/url_protocol_registration.h"
#include "foundation/zk/accessible_name.h"
#include "foundation/zk/wx_text.h"
#include "model/db/zdb.h"
#include "ui/dialog_builder.h"
#include "ui/dialog_help.h"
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

// A row of a group, and a group in a column: 4 pixels apart.
DialogCell spaced(DialogCell cell)
{
    return cell.border(wxALL, 4);
}

DialogCell groupOf(const wxString &title, DialogCells cells)
{
    return dialog_cells::group(title, cells).expand().border(wxALL, 4);
}

} // namespace

CPrefsDialog::CPrefsDialog(wxWindow *parent, Zdb *db, PrefsDialogOptions options)
    : wxDialog(parent, kDlgPrefs.id, uiText(kDlgPrefs.caption)), db_(db), options_(options),
      registrar_([](std::string_view scheme) {
          // The default registrar names the "feed" scheme "Feed Protocol" and any other scheme
          // "RSS Protocol". setProtocolRegistrar can replace it.
          return zandrel::registerUrlProtocol(scheme, scheme == "feed" ? "Feed Protocol" : "RSS Protocol",
                                              -169);
      }),
      problems_(kProblemColour)
{
    // The controls must exist before form_ can fill them, and the enabling rules then read the
    // values that were filled.
    build();
    // Stored texts come from a file: the controls get them made valid.
    form_.fill(prefsFormFrom(Prefs::instance().preferenceValues()));
    showCacheSize();
    showDatabaseSize();
    updateEnabling();
    // The dialog is sized only after every label holds its real text.
    GetSizer()->SetSizeHints(this);
    CentreOnParent();
}

void CPrefsDialog::build()
{
    using namespace dialog_cells;
    using Values = PrefsFormValues;
    using Rules = PrefsEnabling;
    // A message under its field, and a field that takes the focus when it is refused.
    auto problem = [this](PrefsField field) { return problems_.label(field).border(wxLEFT | wxRIGHT, 4); };
    // Ties a field to the control that focusFirst focuses when that field is refused.
    auto refusable = [this](PrefsField field, DialogCell cell) { return problems_.focusFor({field}, cell); };
    // Wraps a cell so that the proxyControls rule enables or disables it.
    auto proxy = [this](DialogCell cell) { return form_.enabledBy(&Rules::proxyControls, cell); };
    // "Size:", the size and the button that makes it smaller.
    auto sizeRow = [](wxStaticText *&size, int sizeId, DialogCell button) {
        // Builds a row of the "Size:" label, a growing size text and the button. Both the image
        // cache and the database groups use it.
        return spaced(row({control<wxStaticText>(wxID_ANY, uiText(kTextSize)).centre().border(wxRIGHT, 4),
                           control(size, sizeId, "0 B").grow().centre(), button})
                          .expand());
    };
    // The colour choice starts with the stored highlight colour. Its two lambdas copy between the
    // control and values.hiliteColor, and the colourButton rule governs whether it is enabled.
    DialogCell hiliteColour = form_.enabledBy(
        &Rules::colourButton, form_.bind<ColourChoiceCtrl>(
                                  made([](wxWindow *parent) {
                                      return createColourChoice(parent, kIdHiliteColour,
                                                                Prefs::instance().newItemHiliteColor());
                                  }),
                                  [](ColourChoiceCtrl &colour, const Values &values) {
                                      setColourChoiceValue(colour, values.hiliteColor);
                                  },
                                  [](const ColourChoiceCtrl &colour, Values &values) {
                                      values.hiliteColor = colourChoiceValue(colour);
                                  }));
    // The left column holds confirmations, proxy settings (a checkbox, an address with its hint
    // and problem line, and an HTTP/SOCKS5 radio pair stored as index 0 or 1) and the channel
    // display font and highlighting.
    DialogCell left = column({
        groupOf(uiText(kTextConfirmations),
                {spaced(form_.check(&Values::confirmDeleteChannel, kIdConfirmChannelDeletion,
                                    uiText(kTextChannelDeletion))),
                 spaced(form_.check(&Values::confirmDeleteFolder, kIdConfirmFolderDeletion,
                                    uiText(kTextFolderDeletion)))}),
        groupOf(uiText(kTextProxySettings),
                {spaced(form_.check(&Values::useProxy, kIdUseProxy, uiText(kTextUseProxy))),
                 spaced(row({proxy(control<wxStaticText>(kIdProxyUrlLabel, uiText(kTextUrl)))
                                 .centre()
                                 .border(wxRIGHT, 4),
                             proxy(refusable(PrefsField::proxyUrl, form_.edit(&Values::proxyUrl, kIdProxyUrl,
                                                                              FromDIP(wxSize(260, -1)))))
                                 .grow()})
                            .expand()),
                 spaced(proxy(control<wxStaticText>(kIdProxyHint, toWxLabelText(translate(kTextProxyHint))))),
                 problem(PrefsField::proxyUrl),
                 spaced(row({proxy(control<wxStaticText>(kIdProxyTypeLabel, uiText(kTextType)))
                                 .centre()
                                 .border(wxRIGHT, 8),
                             proxy(form_.radio(&Values::proxyTypeIndex, 0, kIdProxyHttp, uiText(kTextHttp),
                                               wxRB_GROUP, Form::Radio::fallback))
                                 .border(wxRIGHT, 8),
                             proxy(form_.radio(&Values::proxyTypeIndex, 1, kIdProxySocks5,
                                               uiText(kTextSocks5)))}))}),
        groupOf(
            uiText(kTextChannelDisplay),
            {spaced(row({control<wxStaticText>(wxID_ANY, uiText(kTextFont)).centre().border(wxRIGHT, 4),
                         refusable(PrefsField::font,
                                   form_.edit(&Values::font, kIdFont, FromDIP(wxSize(200, -1))))
                             .grow()
                             .border(wxRIGHT, 4),
                         refusable(PrefsField::fontSize, form_.edit(&Values::fontSize, kIdFontSize))})
                        .expand()),
             problem(PrefsField::font), problem(PrefsField::fontSize),
             spaced(row({form_.check(&Values::hiliteNewItems, kIdHiliteNewItems, uiText(kTextHiliteNewItems))
                             .centre()
                             .border(wxRIGHT, 8),
                         hiliteColour}))}),
    });
    // The right column holds the image cache, tray, database and protocol groups. The tray and
    // compact hints appear only when their shownBy rules allow.
    DialogCell right = column({
        groupOf(uiText(kTextImageCache),
                {sizeRow(cacheSize_, kIdCacheSize,
                         form_.enabledBy(&Rules::clearCache,
                                         control(clearCache_, kIdClearCache, uiText(kTextClear))))}),
        groupOf(
            uiText(kTextTray),
            {spaced(form_.enabledBy(
                 &Rules::minimiseToTray,
                 form_.check(&Values::minimiseToTray, kIdMinimiseToTray, uiText(kTextMinimiseToTray)))),
             spaced(form_.shownBy(&Rules::trayHint, control<wxStaticText>(wxID_ANY, uiText(kTextNoTray))))}),
        groupOf(
            uiText(kTextDatabase),
            {sizeRow(databaseSize_, kIdDatabaseSize,
                     form_.enabledBy(&Rules::compact, control<wxButton>(kIdCompact, uiText(kTextCompact)))),
             spaced(form_.shownBy(&Rules::compactHint,
                                  control<wxStaticText>(wxID_ANY, uiText(kTextCompactAfterRefresh))))}),
        groupOf(uiText(kTextProtocols),
                {spaced(control<wxStaticText>(wxID_ANY, uiText(kTextMakeDefaultHandler))),
                 spaced(row({control<wxButton>(kIdRegisterFeed, uiText(kTextFeedProtocol)).border(wxRIGHT, 8),
                             control<wxButton>(kIdRegisterRss, uiText(kTextRssProtocol))}))}),
    });
    // Two columns side by side, then the status line, then Help and the default Close button
    // (wxID_OK) at opposite ends.
    SetSizer(buildSizer(
        this, column({
                  row({left.grow().expand(), right.grow().expand()}).grow().expand().border(wxALL, 4),
                  control(status_, wxID_ANY, wxString()).expand().border(wxLEFT | wxRIGHT, 8),
                  row({helpButton(), stretchSpacer(), defaultButton(wxID_OK, uiText(kTextClose))})
                      .expand()
                      .border(wxALL, 8),
              })));
    // Esc and the close box store nothing. The dialog has no Cancel button for Esc to press, so Esc is
    // taken before the controls see it (the close box ends the dialog with Cancel by itself).
    SetEscapeId(wxID_NONE);
    // Only a bare Esc ends the dialog. Esc with modifiers, and every other key, passes on to the
    // controls.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent &event) {
        if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE)
            EndModal(wxID_CANCEL);
        else
            event.Skip();
    });

    bindHelpPage(*this, help_page::kPreferences);
    // A screen reader names each field: the toolkit ties no label to these.
    const std::pair<int, const char *> fieldNames[] = {{kIdProxyUrl, kTextProxyAddressName},
                                                       {kIdFont, kTextFontName},
                                                       {kIdFontSize, kTextFontSizeName},
                                                       {kIdHiliteColour, kTextHiliteColourName}};
    // A field that FindWindow does not find is skipped.
    for (const auto &[id, name] : fieldNames)
        if (wxWindow *field = FindWindow(id))
            setAccessibleName(*field, uiText(name));
    markLayoutAreas(*this);
    // Close is wxID_OK, so it goes through the field checks in onClose rather than ending the
    // dialog directly.
    Bind(wxEVT_BUTTON, &CPrefsDialog::onClose, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CPrefsDialog::onClearCache, this, kIdClearCache);
    Bind(wxEVT_BUTTON, &CPrefsDialog::onCompact, this, kIdCompact);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent &) { onRegister("feed"); }, kIdRegisterFeed);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent &) { onRegister("rss"); }, kIdRegisterRss);
    // Only these checkboxes and radio buttons re-run the rules. Typing in a text field does not.
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent &) { updateEnabling(); }, kIdUseProxy);
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent &) { updateEnabling(); }, kIdHiliteNewItems);
    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent &) { updateEnabling(); }, kIdProxyHttp);
    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent &) { updateEnabling(); }, kIdProxySocks5);
}

PrefsFormValues CPrefsDialog::formValues() const
{
    // Reads the current state of every bound control.
    return form_.read({});
}

wxString CPrefsDialog::problemText(PrefsField field) const
{
    return problems_.text(field);
}

wxString CPrefsDialog::statusText() const
{
    return status_->GetLabelText();
}

void CPrefsDialog::updateEnabling()
{
    // The rules depend on the form's values, the cache's total size, tray availability, a running
    // refresh and whether a database was given.
    form_.apply(prefsEnabling(formValues(), ImageCache::instance().totalSize(), options_.trayAvailable,
                              options_.refreshRunning, db_ != nullptr));
    // Hints shown or hidden by the rules change the layout.
    Layout();
}

void CPrefsDialog::showCacheSize()
{
    const std::uint64_t size = ImageCache::instance().totalSize();
    cacheSize_->SetLabelText(formatByteSize(size));
    // An empty cache leaves Clear disabled.
    clearCache_->Enable(size != 0);
}

void CPrefsDialog::showDatabaseSize()
{
    // Without a database the size label keeps its initial text.
    if (db_ != nullptr)
        databaseSize_->SetLabelText(formatByteSize(db_->file_size()));
}

void CPrefsDialog::showStatus(const wxString &text, bool error)
{
    // An error is shown in the problem colour, adjusted against the parent. Otherwise the text
    // goes back to the dialog's colour, so an earlier error colour does not stay.
    status_->SetForegroundColour(error ? readableProblemColour(kProblemColour, *status_->GetParent())
                                       : GetForegroundColour());
    status_->SetLabelText(text);
    Layout();
}

void CPrefsDialog::onClose(wxCommandEvent &)
{
    const PrefsFormValues values = formValues();
    const std::vector<FieldProblem> problems = checkPrefsForm(values);
    // Shows exactly the problems found now, which may be none.
    problems_.showOnly(problems);
    if (!problems.empty()) {
        problems_.focusFirst(problems);
        // The problem lines change the dialog's height, so it is fitted again before it stays
        // open.
        GetSizer()->SetSizeHints(this);
        Layout();
        return;
    }
    // All values are saved with one call, and a failure keeps the dialog open with a status
    // message.
    if (!Prefs::instance().setPreferenceValues(preferenceValuesFrom(values))) {
        showStatus(uiText(kTextPrefsNotSaved), true);
        GetSizer()->SetSizeHints(this);
        return;
    }
    EndModal(wxID_OK);
}

void CPrefsDialog::onClearCache(wxCommandEvent &)
{
    // Clear is disabled during clearing. showCacheSize enables it again only if the cache is still
    // not empty.
    clearCache_->Disable();
    ImageCache::instance().clear();
    showCacheSize();
}

void CPrefsDialog::onCompact(wxCommandEvent &)
{
    if (db_ == nullptr)
        return;
    try {
        // If vacuum throws, the exception is shown and the old size stays on screen.
        db_->vacuum();
    } catch (const ZdbException &e) {
        showZdbException(this, e);
        return;
    }
    showDatabaseSize();
}

void CPrefsDialog::onRegister(const char *scheme)
{
    // An empty registrar counts as a failure.
    const bool registered = registrar_ && registrar_(scheme);
    const std::string name = std::string(scheme) + ":";
    // The scheme name with its colon, for example "feed:", is put into the translated message. The
    // message is shown as an error when registration failed.
    showStatus(toWxText(fmt::sprintf(
                   translate(registered ? kTextProtocolRegistered : kTextProtocolNotRegistered), name)),
               !registered);
}
