#include "updater/app/updater_dialog.h"

#include "foundation/help_topics.h"
#include "foundation/translation.h"
#include "foundation/zk/zk_help_window.h"

#include "updater/app/about_dialog.h"
#include "updater/app/cust_draw_list_ctrl.h"
#include "updater/app/update_progress_dialog.h"
#include "updater/app/updater_icons.h"
#include "updater/updater_strings.h"
#include "updater/updater_texts.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace updater {
namespace {

wxString text(int id)
{
    return wxString::FromUTF8(loadString(id));
}

constexpr int kDescriptionHeight = 120;

} // namespace

CUpdaterDlg::CUpdaterDlg(UpdateSettings settings)
    : wxDialog(nullptr, wxID_ANY, text(kStrAppName), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxMINIMIZE_BOX),
      session_(std::move(settings), *this), timer_(this, IdTickTimer), collapseTimer_(this, IdCollapseTimer)
{
    SetIcons(programIcons());
    createControls();
    setupList();
    Centre();
    progressWindow_ = new CUpdateProgressDialog(this, [this] { onCancel(); });
    progressWindow_->SetText(loadString(kStrCheckingDots));
    progressWindow_->SetRange(100);
    progressWindow_->SetPos(0);

    Bind(
        wxEVT_TIMER, [this](wxTimerEvent &) { onTimer(); }, IdTickTimer);
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent &) { collapseStep(collapse_.next()); }, IdCollapseTimer);
    install_->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { onInstall(); });
    cancel_->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { onCancel(); });
    // The close box and Escape act as the Cancel button, whose text says what it does.
    SetEscapeId(wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent &event) {
        if (event.CanVeto())
            event.Veto();
        // While a bus client holds the automation object the close box only hides the window; the run is
        // stopped when the last holder lets go.
        if (automationHeld_ && !ignoreHolders_) {
            hiddenForHolder_ = true;
            progressWindow_->Hide();
            Hide();
            return;
        }
        onCancel();
    });
    // The list takes Enter and Esc for itself: with it focused (after a click on a row) they still press
    // the default button and close, as everywhere else in the window.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent &event) {
        wxWindow *focus = FindFocus();
        const bool inList = focus != nullptr && (focus == list_ || list_->IsDescendant(focus));
        if (inList && event.GetModifiers() == wxMOD_NONE) {
            const int key = event.GetKeyCode();
            wxWindow *fallback = GetDefaultItem();
            if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && fallback != nullptr &&
                EmulateButtonClickIfPresent(fallback->GetId()))
                return;
            if (key == WXK_ESCAPE && EmulateButtonClickIfPresent(wxID_CANCEL))
                return;
        }
        event.Skip();
    });
    // The list tells a screen reader of the change from the same events: they go on to it.
    list_->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent &event) {
        event.Skip();
        onRowSelected(event);
    });
    list_->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent &event) {
        event.Skip();
        onRowDeselected();
    });
    Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent &) { onContextMenu(); });
    Bind(
        wxEVT_MENU, [this](wxCommandEvent &) { showAbout(); }, IdAbout);
    bindDialogHelp(*this, IdHelp, [] { return std::string_view(help_page::kUpdater); });
}

CUpdaterDlg::~CUpdaterDlg()
{
    timer_.Stop();
    collapseTimer_.Stop();
}

void CUpdaterDlg::createControls()
{
    auto *column = new wxBoxSizer(wxVERTICAL);

    auto *head = new wxBoxSizer(wxHORIZONTAL);
    head->Add(new wxStaticBitmap(this, IdIcon, drawProgramIcon(48)), 0, wxRIGHT, 12);
    auto *lines = new wxBoxSizer(wxVERTICAL);
    title_ = new wxStaticText(this, IdTitle, text(kStrChecking));
    title_->SetFont(title_->GetFont().Bold());
    lines->Add(title_, 0, wxBOTTOM, 6);
    detail_ = new wxStaticText(this, IdDetail, text(kStrPleaseWait));
    // Room for two lines: the texts never need more.
    detail_->SetMinSize(wxSize(-1, 2 * detail_->GetCharHeight()));
    lines->Add(detail_, 0, wxEXPAND);
    head->Add(lines, 1, wxALIGN_CENTER_VERTICAL);
    column->Add(head, 0, wxEXPAND | wxALL, 12);

    list_ = new CCustDrawListCtrl(this, IdList);
    list_->SetMinSize(wxSize(520, 140));
    column->Add(list_, 0, wxEXPAND | wxLEFT | wxRIGHT, 12);

    // One area below the list: the description of the selected row while the updates are offered, the
    // phase and the progress bar while they install, and the reason of a failure at the end (nothing
    // after a success). The window takes the height of what it shows (mirror()).
    auto *lower = new wxBoxSizer(wxVERTICAL);
    description_ = new wxTextCtrl(this, IdDescription, wxString(), wxDefaultPosition,
                                  wxSize(-1, kDescriptionHeight), wxTE_MULTILINE | wxTE_READONLY | wxVSCROLL);
    description_->SetFont(wxFont(wxFontInfo().Family(wxFONTFAMILY_TELETYPE)));
    lower->Add(description_, 1, wxEXPAND);
    collapseSpacer_ = lower->Add(0, 0);
    phase_ = new wxStaticText(this, IdPhase, wxString());
    lower->Add(phase_, 0, wxEXPAND | wxTOP, 4);
    progress_ = new wxGauge(this, IdProgress, 100);
    lower->Add(progress_, 0, wxEXPAND | wxTOP, 8);
    phase_->Hide();
    progress_->Hide();
    column->Add(lower, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 12);

    auto *buttons = new wxBoxSizer(wxHORIZONTAL);
    auto *help = new wxButton(this, IdHelp, "?", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    help->SetToolTip(wxString::FromUTF8(translate(N_("Help"))));
    buttons->Add(help);
    buttons->AddStretchSpacer();
    install_ = new wxButton(this, wxID_OK, text(kStrNoItems));
    install_->Disable();
    install_->SetDefault();
    buttons->Add(install_, 0, wxRIGHT, 8);
    cancel_ = new wxButton(this, wxID_CANCEL, text(kStrQuit));
    buttons->Add(cancel_);
    column->Add(buttons, 0, wxEXPAND | wxALL, 12);

    SetSizerAndFit(column);
}

void CUpdaterDlg::setupList()
{
    list_->AppendColumn(text(kStrColumnName), wxLIST_FORMAT_LEFT, 250);
    list_->AppendColumn(text(kStrColumnVersion), wxLIST_FORMAT_LEFT, 90);
    list_->AppendColumn(text(kStrColumnSize), wxLIST_FORMAT_LEFT,
                        std::max(60, list_->GetClientSize().x - 340));
    list_->SetRowHighlight(true, wxColour(237, 243, 254));
    auto *images = new wxImageList(16, 16, true, 3);
    for (RowIcon icon : {RowIcon::Pending, RowIcon::Updated, RowIcon::Failed})
        images->Add(drawRowIcon(icon));
    list_->AssignImageList(images, wxIMAGE_LIST_SMALL);
    list_->tellScreenReaders();
}

void CUpdaterDlg::fillList()
{
    rows_ = updateRows(session_.packages(), session_.state(), session_.installTracker().phaseCount() > 0);
    list_->DeleteAllItems();
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        const long row = list_->InsertItem(long(r), wxString::FromUTF8(rows_[r].title), int(rows_[r].icon));
        list_->SetItem(row, 1, wxString::FromUTF8(rows_[r].version));
        list_->SetItem(row, 2, wxString::FromUTF8(rows_[r].size));
    }
    list_->refreshRowColours();
    list_->tellScreenReaders();
}

void CUpdaterDlg::updateListIcons()
{
    rows_ = updateRows(session_.packages(), session_.state(), true);
    for (std::size_t r = 0; r < rows_.size() && long(r) < list_->GetItemCount(); ++r)
        list_->SetItemImage(long(r), int(rows_[r].icon));
}

void CUpdaterDlg::onContextMenu()
{
    const std::string about = loadString(kStrAboutMenu);
    if (about.empty())
        return;
    wxMenu menu;
    menu.Append(IdAbout, wxString::FromUTF8(about));
    PopupMenu(&menu);
}

void CUpdaterDlg::showAbout()
{
    CAboutDlg about(this);
    about.ShowModal();
}

} // namespace updater
