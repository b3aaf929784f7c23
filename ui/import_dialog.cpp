#include "ui/import_dialog.h"

#include "engine/download_job.h"
#include "engine/thread_pool.h"
#include "foundation/log_file.h"
#include "foundation/ustring.h"
#include "foundation/zk/accessible_name.h"
#include "foundation/zk/clipboard.h"
#include "foundation/zk/dir_dialog.h"
#include "foundation/zk/wx_text.h"
#include "foundation/zk/zk_help_window.h"
#include "foundation/zk/zk_message_event.h"
#include "ui/dialog_builder.h"
#include "ui/dialog_help.h"
#include "ui/logic/help_place.h"
#include "ui/logic/import_messages.h"
#include "ui/logic/import_url.h"
#include "ui/logic/page_turn_keys.h"
#include "ui/res/dialog_resources.h"
#include "ui/res/string_table.h"
#include "ui/svg_icon.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbook.h>

#include <exception>
#include <memory>
#include <utility>

namespace {

// Clipboard text longer than this is no address anyone copied on purpose.
constexpr std::size_t kMaxClipboardUrlBytes = 2048;

// The labels over the pages' fields, which also name the fields for a screen reader.
constexpr const char *kLabelUrl = N_("Enter URL of a feed or an OPML file:");
constexpr const char *kLabelFile = N_("Choose a file to import:");
constexpr const char *kLabelFolder = N_("Choose a folder to import:");
constexpr const char *kLabelNewFolder = N_("Create a folder:");
constexpr const char *kLabelInformation = N_("Link information:");
constexpr const char *kLabelStatus = N_("Status:");

// A label over a field, spaced as a page's part.
DialogCell labelled(const wxString &label, DialogCell field)
{
    using namespace dialog_cells;
    return column({control<wxStaticText>(wxID_ANY, label).border(wxBOTTOM, 4), field.expand()})
        .expand()
        .border(wxALL, 6);
}

// A label over a path field with a "Browse" button beside it.
DialogCell pathChooser(const wxString &label, wxTextCtrl *&path, int pathId, int browseId)
{
    using namespace dialog_cells;
    return labelled(label, row({control(path, pathId).grow().align(wxALIGN_CENTER_VERTICAL),
                                control<wxButton>(browseId, uiText("Browse")).border(wxLEFT, 6)}));
}

// A page's action button, at the right of its row.
DialogCell actionRow(wxButton *&button, int id, const wxString &label)
{
    using namespace dialog_cells;
    return row({helpButton(), stretchSpacer(), control(button, id, label)}).expand().border(wxALL, 6);
}

// A page of the tool book with its parts one above the other.
wxWindow *page(wxWindow *book, DialogCells parts)
{
    auto *page = new wxPanel(book);
    page->SetSizer(buildSizer(page, dialog_cells::column(parts)));
    return page;
}

// The file dialog's filter from the string table, without the empty pair that ends it there.
wxString fileFilter()
{
    std::string filter = loadString(kStrImportFilter);
    while (!filter.empty() && filter.back() == '|')
        filter.pop_back();
    return toWxText(filter);
}

std::string trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

} // namespace

CImportDialog::CImportDialog(wxWindow *parent, zandrel::platform::PostTarget frame)
    : wxDialog(parent, wxID_ANY, uiText("Add New Channel"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      frame_(std::move(frame)), endpoint_(queueMessageEvents(*this)),
      downloaderMessage_(zandrel::platform::registerMessage(kImportDownloaderMessageName)), urlTimer_(this),
      fetchClock_(this), resizeTimer_(this)
{
    using namespace dialog_cells;
    wxSizer *top = buildSizer(
        this, column({made<wxToolbook>(book_, [this](wxWindow *parent) { return CreateBook(parent); })
                          .grow()
                          .expand()
                          .border(wxALL, 8),
                      row({stretchSpacer(), control<wxButton>(wxID_CANCEL, uiText(kTextClose))})
                          .expand()
                          .border(wxLEFT | wxRIGHT | wxBOTTOM, 8)}));
    // Room for an address; the height is what the pages need. Sized by its content, not as a whole
    // window: the frame the window manager adds later comes on top instead of squashing the pages.
    top->SetMinSize(wxSize(FromDIP(520), -1));
    SetSizerAndFit(top);
    // A screen reader names each field by the label over it: the toolkit ties no label to these.
    // The values of the address page are named by the labels before them too.
    const std::pair<wxWindow *, const char *> fieldLabels[] = {{url_, kLabelUrl},
                                                               {filePath_, kLabelFile},
                                                               {folderPath_, kLabelFolder},
                                                               {newFolderName_, kLabelNewFolder},
                                                               {information_, kLabelInformation},
                                                               {status_, kLabelStatus}};
    for (const auto &[field, label] : fieldLabels)
        setAccessibleName(*field, uiText(label));
    // Each page is named by its title, so that a screen reader tells which page it is in.
    for (size_t page = 0; page < book_->GetPageCount(); ++page)
        setAccessibleName(*book_->GetPage(page), book_->GetPageText(page));

    Bind(wxEVT_TEXT, &CImportDialog::OnUrlText, this, kIdUrl);
    Bind(
        wxEVT_TEXT, [this](wxCommandEvent &) { UpdateButtons(); }, kIdFilePath);
    Bind(
        wxEVT_TEXT, [this](wxCommandEvent &) { UpdateButtons(); }, kIdFolderPath);
    Bind(
        wxEVT_TEXT, [this](wxCommandEvent &) { UpdateButtons(); }, kIdNewFolderName);
    Bind(wxEVT_TIMER, &CImportDialog::OnUrlTimer, this, urlTimer_.GetId());
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent &) { ShowUrlPageState(); }, fetchClock_.GetId());
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent &) { PageResizeStep(pageResize_.next()); }, resizeTimer_.GetId());
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent &) { StopFetch(); }, kIdStopFetch);
    Bind(EVT_ZK_MESSAGE, &CImportDialog::OnMessage, this);
    book_->Bind(wxEVT_TOOLBOOK_PAGE_CHANGED, &CImportDialog::OnPageChanged, this);
    Bind(wxEVT_CHAR_HOOK, &CImportDialog::OnCharHook, this);
    Bind(wxEVT_BUTTON, &CImportDialog::OnBrowseFile, this, kIdBrowseFile);
    Bind(wxEVT_BUTTON, &CImportDialog::OnBrowseFolder, this, kIdBrowseFolder);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent &) { Confirm(kPageUrl); }, kIdAdd);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent &) { Confirm(kPageFile); }, kIdImportFile);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent &) { Confirm(kPageFolder); }, kIdImportFolder);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent &) {
            StopTimers();
            Hide();
        },
        wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &CImportDialog::OnClose, this);
    // The "?" of each page and F1 open the help of the page in front.
    bindDialogHelp(*this, wxID_HELP,
                   [this] { return std::string_view(importDialogHelpPage(GetCurrentPage())); });
    UpdateButtons();
    ShowDefaultButton(kPageUrl);
}

CImportDialog::~CImportDialog()
{
    // No download reply may reach a window that is going.
    endpoint_.close();
    urlTimer_.Stop();
    fetchClock_.Stop();
    resizeTimer_.Stop();
    if (fetchStop_)
        *fetchStop_ = true;
}

wxToolbook *CImportDialog::CreateBook(wxWindow *parent)
{
    auto *book = new wxToolbook(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTBK_HORZ_LAYOUT);
    const wxSize iconSize(24, 24);
    wxWithImages::Images images;
    for (const char *icon : {"IMPORT_URL", "IMPORT_FILE", "IMPORT_FOLDER"})
        images.push_back(loadSvgIcon(icon, iconSize));
    book->SetImages(images);
    book->AddPage(CreateUrlPage(book), uiText("Add URL"), true, 0);
    book->AddPage(CreateFilePage(book), uiText("Add File"), false, 1);
    book->AddPage(CreateFolderPage(book), uiText("Add Folder"), false, 2);
    // The dialog takes the height of the page shown, not of the tallest one.
    book->SetFitToCurrentPage(true);
    return book;
}

wxWindow *CImportDialog::CreateUrlPage(wxWindow *book)
{
    using namespace dialog_cells;
    // The status is one short line beside the Stop button; one longer than its room ends in an ellipsis.
    auto statusText = [](wxStaticText *&text, int id) {
        return control(text, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                       wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END)
            .grow()
            .expand();
    };
    wxWindow *urlPage = page(
        book,
        {labelled(uiText(kLabelUrl), control(url_, kIdUrl)),
         control(makeVisibleUrl_, kIdMakeVisibleUrl, uiText("&Make visible")).border(wxLEFT | wxRIGHT, 6),
         grid(2, wxSize(8, 4),
              {control<wxStaticText>(wxID_ANY, uiText(kLabelInformation)),
               // What the document is, or why it cannot be imported: wrapped at its column's width and
               // read whole (ShowInformation).
               control(information_, kIdInformation, wxEmptyString).grow().expand(),
               control<wxStaticText>(wxID_ANY, uiText(kLabelStatus)),
               row({statusText(status_, kIdStatus),
                    control(stopFetch_, kIdStopFetch, uiText("S&top")).border(wxLEFT, 6).centre()})
                   .expand()},
              {1})
             .expand()
             .border(wxALL, 6),
         actionRow(add_, kIdAdd, uiText("&Add"))});
    // A wider dialog wraps the information at its new width.
    urlPage->Bind(wxEVT_SIZE, [this](wxSizeEvent &event) {
        event.Skip();
        ShowInformation();
    });
    return urlPage;
}

wxWindow *CImportDialog::CreateFilePage(wxWindow *book)
{
    using namespace dialog_cells;
    return page(
        book,
        {pathChooser(uiText(kLabelFile), filePath_, kIdFilePath, kIdBrowseFile),
         control(makeVisibleFile_, kIdMakeVisibleFile, uiText("&Make visible")).border(wxLEFT | wxRIGHT, 6),
         stretchSpacer(), actionRow(importFile_, kIdImportFile, uiText("&Import"))});
}

wxWindow *CImportDialog::CreateFolderPage(wxWindow *book)
{
    using namespace dialog_cells;
    return page(book, {pathChooser(uiText(kLabelFolder), folderPath_, kIdFolderPath, kIdBrowseFolder),
                       labelled(uiText(kLabelNewFolder), control(newFolderName_, kIdNewFolderName)),
                       stretchSpacer(), actionRow(importFolder_, kIdImportFolder, uiText("&Import"))});
}

void CImportDialog::ShowFromClipboard()
{
    // New Channel always starts on the address page with its field ready for typing, whatever page was
    // used last: an address typed at once must not land in another page's field.
    SelectPage(kPageUrl);
    Show();
    Raise();
    FocusFirstField(kPageUrl);
    std::string text;
    try {
        zandrel::Clipboard clipboard;
        clipboard.getText(text);
    } catch (const std::exception &) {
        // Another program holds the clipboard: the user sees the dialog, just without a paste.
        RequestUserAttention(wxUSER_ATTENTION_INFO);
        text.clear();
    }
    // Only an address the import takes replaces what the field holds and starts a download.
    if (text.size() <= kMaxClipboardUrlBytes) {
        text = trimmed(makeValidUtf8(text));
        if (isImportableUrl(text))
            SetUrlText(text);
    }
}

void CImportDialog::ShowUrl(const std::string &text)
{
    const std::string handed = trimmed(makeValidUtf8(text.substr(0, kMaxClipboardUrlBytes)));
    // The address page first: its fetch only starts while it is the page shown.
    SelectPage(kPageUrl);
    if (!handed.empty())
        SetUrlText(handed);
    Show();
    Raise();
}

void CImportDialog::ShowFile(const std::string &path)
{
    SelectPage(kPageFile);
    filePath_->ChangeValue(toWxText(makeValidUtf8(path)));
    UpdateButtons();
    Show();
    Raise();
}

int CImportDialog::GetCurrentPage() const
{
    return book_->GetSelection();
}

void CImportDialog::SelectPage(int page)
{
    book_->SetSelection(page);
}

void CImportDialog::SetUrlText(const std::string &text)
{
    url_->ChangeValue(toWxText(text));
    UrlTextChanged();
}

void CImportDialog::OnUrlText(wxCommandEvent &)
{
    UrlTextChanged();
}

void CImportDialog::UrlTextChanged()
{
    // Every change restarts the pause; a text that is no address stops it.
    if (urlPage_.setText(fromWxText(url_->GetValue())) && GetCurrentPage() == kPageUrl)
        urlTimer_.StartOnce(ImportUrlPage::kPauseMilliseconds);
    else
        urlTimer_.Stop();
    ShowUrlPageState();
}

void CImportDialog::OnUrlTimer(wxTimerEvent &)
{
    StartDownload();
}

void CImportDialog::StartDownload()
{
    try {
        const std::optional<std::string> url = urlPage_.startDownload();
        if (url) {
            zandrel::ThreadPool &pool = pool_ != nullptr ? *pool_ : zandrel::ThreadPool::instance();
            // An earlier fetch still under way is of no use any more.
            if (fetchStop_)
                *fetchStop_ = true;
            fetchStop_ = std::make_shared<std::atomic<bool>>(false);
            fetchReceived_ = std::make_shared<std::atomic<std::uint64_t>>(0);
            auto job = std::make_unique<zandrel::DownloadJob>(*url, endpoint_.target(), downloaderMessage_);
            job->setStopFlag(fetchStop_);
            job->setReceivedCount(fetchReceived_);
            const std::uint32_t jobId = pool.queue(std::move(job));
            urlPage_.downloadQueued(jobId);
            fetchStarted_ = std::chrono::steady_clock::now();
            fetchClock_.Start(1000);
        }
    } catch (const std::exception &e) {
        LogFile::instance()->logError("CImportDialog::StartDownload(): %s", e.what());
        // Shown like a failed download.
        urlPage_.downloadQueued(0);
        urlPage_.downloadFinished(0, {});
    }
    ShowUrlPageState();
}

void CImportDialog::OnMessage(ZKMessageEvent &event)
{
    zandrel::platform::Message &message = event.message();
    if (message.id != downloaderMessage_)
        return;
    // The job belongs to the dialog now; it goes at the end of this handler.
    const std::unique_ptr<zandrel::DownloadJob> job = message.takePayload<zandrel::DownloadJob>();
    if (!job)
        return;
    try {
        // A reply for an address the user has since changed is dropped by the page.
        ChannelFailure failure;
        failure.download = job->result();
        failure.httpStatus = job->responseCode();
        failure.transferError = job->errorText();
        urlPage_.downloadFinished(job->jobId(), job->body(), failure);
    } catch (const std::exception &e) {
        LogFile::instance()->logError("CImportDialog::OnMessage(): %s", e.what());
    }
    ShowUrlPageState();
}

void CImportDialog::ShowUrlPageState()
{
    unsigned elapsed = 0;
    std::uint64_t received = 0;
    if (urlPage_.downloading()) {
        elapsed = static_cast<unsigned>(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - fetchStarted_)
                .count());
        received = fetchReceived_ ? fetchReceived_->load() : 0;
    } else {
        fetchClock_.Stop();
    }
    status_->SetLabelText(toWxText(urlPage_.statusText(elapsed, received)));
    ShowInformation();
    UpdateButtons();
}

void CImportDialog::ShowInformation()
{
    // Nothing to lay out while the dialog is being built.
    if (information_ == nullptr || book_ == nullptr || GetSizer() == nullptr)
        return;
    const wxString text = toWxText(urlPage_.informationText());
    // From the text's left edge to the page's right margin (the grid's border).
    const int width = information_->GetParent()->GetClientSize().x - information_->GetPosition().x - 6;
    if (text == informationShown_ && width == informationWidth_)
        return;
    informationShown_ = text;
    informationWidth_ = width;
    information_->SetLabelText(text);
    if (width > 0)
        information_->Wrap(width);
    // The dialog takes the height of the lines (in steps while it shows).
    StartPageResize();
}

void CImportDialog::StopFetch()
{
    if (!urlPage_.stopDownload())
        return;
    if (fetchStop_)
        *fetchStop_ = true;
    ShowUrlPageState();
    url_->SetFocus();
}

void CImportDialog::StartPageResize()
{
    // What is left of an earlier change goes at once; the new page's height comes in steps.
    PageResizeStep(pageResize_.finish());
    // The book measured the page shown before; the new one may want another height.
    book_->InvalidateBestSize();
    const int before = GetClientSize().y;
    const int wanted = GetSizer()->ComputeFittingClientSize(this).y;
    if (wanted == before || !IsShown()) {
        GetSizer()->SetSizeHints(this);
        return;
    }
    pageResize_.start(wanted - before);
    resizeTimer_.Start(SteppedResize::kStepMs);
}

void CImportDialog::PageResizeStep(int step)
{
    if (step != 0) {
        // The size hints move with each step: GTK holds the window to them.
        const wxSize client(GetClientSize().x, GetClientSize().y + step);
        SetMinClientSize(wxSize(GetMinClientSize().x, client.y));
        SetClientSize(client);
        Layout();
    }
    if (!pageResize_.running()) {
        resizeTimer_.Stop();
        GetSizer()->SetSizeHints(this);
    }
}

void CImportDialog::UpdateButtons()
{
    add_->Enable(urlPage_.canAdd());
    stopFetch_->Enable(urlPage_.downloading());
    importFile_->Enable(import_pages::canImportFile(fromWxText(filePath_->GetValue())));
    importFolder_->Enable(import_pages::canImportFolder(fromWxText(folderPath_->GetValue()),
                                                        fromWxText(newFolderName_->GetValue())));
}

void CImportDialog::ShowDefaultButton(int page)
{
    // Enter in a page's fields presses that page's action button.
    wxButton *const actions[] = {add_, importFile_, importFolder_};
    if (page >= kPageUrl && page <= kPageFolder)
        actions[page]->SetDefault();
}

void CImportDialog::FocusFirstField(int page)
{
    // The page buttons take no focus, and the field that had it went with the page it was on: without
    // this no control would have the keyboard (not even Esc would reach the dialog).
    wxTextCtrl *const fields[] = {url_, filePath_, folderPath_};
    if (page >= kPageUrl && page <= kPageFolder && IsShown())
        fields[page]->SetFocus();
}

void CImportDialog::OnPageChanged(wxBookCtrlEvent &event)
{
    event.Skip();
    ShowDefaultButton(event.GetSelection());
    FocusFirstField(event.GetSelection());
    StartPageResize();
    // Leaving the address page stops a pending fetch; coming back fetches a valid address again.
    if (event.GetSelection() != kPageUrl)
        urlTimer_.Stop();
    else if (urlPage_.address())
        UrlTextChanged();
}

void CImportDialog::OnCharHook(wxKeyEvent &event)
{
    // The page buttons take no focus: the keyboard turns the pages with Ctrl+Page Down / Page Up.
    PageTurnKey key = PageTurnKey::Other;
    switch (event.GetKeyCode()) {
    case WXK_TAB:
        key = PageTurnKey::Tab;
        break;
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN:
        key = PageTurnKey::PageDown;
        break;
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP:
        key = PageTurnKey::PageUp;
        break;
    default:
        break;
    }
    const std::optional<int> page =
        pageAfterKey(key, {event.RawControlDown(), event.ShiftDown(), event.AltDown()}, GetCurrentPage(),
                     static_cast<int>(book_->GetPageCount()));
    if (!page) {
        event.Skip();
        return;
    }
    SelectPage(*page);
}

void CImportDialog::OnBrowseFile(wxCommandEvent &)
{
    wxFileDialog dialog(this, wxFileSelectorPromptStr, wxEmptyString, wxEmptyString, fileFilter(),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return;
    filePath_->ChangeValue(dialog.GetPath());
    UpdateButtons();
}

void CImportDialog::OnBrowseFolder(wxCommandEvent &)
{
    zandrel::CDirDialog dialog;
    dialog.setWindowTitle(loadString(kStrChooseChannelFolder));
    dialog.setPrompt(loadString(kStrSelectChannelDirectory));
    if (!dialog.Browse(this))
        return;
    folderPath_->ChangeValue(toWxText(dialog.path()));
    newFolderName_->ChangeValue(toWxText(import_pages::folderNameFromPath(dialog.path())));
    UpdateButtons();
    newFolderName_->SetFocus();
    newFolderName_->SelectAll();
    newFolderName_->ShowPosition(0);
}

void CImportDialog::Confirm(int page)
{
    Request request;
    request.page = page;
    if (page == kPageUrl) {
        if (!urlPage_.canAdd())
            return;
        request.makeVisible = makeVisibleUrl_->GetValue();
        request.url = urlPage_.fetchedUrl();
        request.body = urlPage_.body();
    } else if (page == kPageFile) {
        request.makeVisible = makeVisibleFile_->GetValue();
        request.filePath = fromWxText(filePath_->GetValue());
        if (!import_pages::canImportFile(request.filePath))
            return;
    } else {
        request.folderPath = fromWxText(folderPath_->GetValue());
        request.newFolderName = fromWxText(newFolderName_->GetValue());
        if (!import_pages::canImportFolder(request.folderPath, request.newFolderName))
            return;
    }
    request_ = std::move(request);
    StopTimers();
    Hide();
    frame_.post(WM_IMPORT_REQUEST);
}

void CImportDialog::StopTimers()
{
    urlTimer_.Stop();
}

void CImportDialog::OnClose(wxCloseEvent &event)
{
    // The dialog lives as long as the frame; closing only hides it.
    if (event.CanVeto()) {
        event.Veto();
        StopTimers();
        Hide();
        return;
    }
    event.Skip();
}
