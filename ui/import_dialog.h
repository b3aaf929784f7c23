#pragma once
// The modeless "Add New Channel" dialog: three pages (an address, a file, a folder of channel files) in
// a tool book. The frame creates it once and shows it again for each use; between uses it is hidden with
// its entries kept.
//
// The address page fetches what the user typed two seconds after the last key, on the thread pool, and
// tells what the document is before the user commits (ui/logic/import_url_page.h holds its rules). A
// page's action button takes a snapshot of the page's entries, hides the dialog and posts
// WM_IMPORT_REQUEST to the frame, which reads the snapshot back through the getters.
#include "foundation/stepped_resize.h"
#include "platform/post_target.h"
#include "ui/logic/import_url_page.h"

#include <wx/bookctrl.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class ZKMessageEvent;
class wxButton;
class wxCheckBox;
class wxStaticText;
class wxTextCtrl;
class wxToolbook;

namespace zandrel {
class ThreadPool;
}

class CImportDialog : public wxDialog {
public:
    enum Page { kPageUrl = 0, kPageFile = 1, kPageFolder = 2 };

    // Control ids.
    enum : int {
        kIdUrl = 1005,
        kIdFolderPath = 1009,
        kIdFilePath = 1028,
        kIdBrowseFile = 1029,
        kIdAdd = 1030,
        kIdImportFile = 1031,
        kIdMakeVisibleUrl = 1032,
        kIdMakeVisibleFile = 1033,
        kIdBrowseFolder = 1035,
        kIdImportFolder = 1036,
        kIdNewFolderName = 1044,
        kIdStatus = 1047,
        kIdInformation = 1049,
        kIdStopFetch = 1050,
    };

    // What the user confirmed, as it was when the action button was pressed.
    struct Request {
        int page = kPageUrl;
        bool makeVisible = false;
        std::string url;  // the normalised, checked address that was fetched
        std::string body; // the document fetched for it
        std::string filePath;
        std::string folderPath;
        std::string newFolderName;
    };

    // frame: where WM_IMPORT_REQUEST goes. The window is created at once and stays hidden.
    CImportDialog(wxWindow *parent, zandrel::platform::PostTarget frame);
    ~CImportDialog() override;

    // The pool the test downloads run on; the program's pool unless set.
    void SetThreadPool(zandrel::ThreadPool *pool) { pool_ = pool; }

    // Shows the dialog; text on the clipboard that is an importable address goes into the address
    // field and is fetched after the pause. A clipboard that cannot be read asks for attention once.
    void ShowFromClipboard();
    // Shows the dialog with a handed-over address (command line, second start) in the address field;
    // it is fetched after the pause when it is importable.
    void ShowUrl(const std::string &text);
    // Shows the dialog on its file page with the path of a handed-over file; nothing is imported until
    // the user confirms.
    void ShowFile(const std::string &path);

    int GetPage() const { return request_.page; }
    bool GetMakeVisible() const { return request_.page != kPageFolder && request_.makeVisible; }
    void GetDocument(std::string &url, std::string &body) const
    {
        url = request_.url;
        body = request_.body;
    }
    std::string GetFilePath() const { return request_.filePath; }
    std::string GetFolderPath() const { return request_.folderPath; }
    std::string GetNewFolderName() const { return request_.newFolderName; }

    // The address page's state, for the tests.
    const ImportUrlPage &GetUrlPage() const { return urlPage_; }
    int GetCurrentPage() const;
    void SelectPage(int page);
    bool IsFetchPending() const { return urlTimer_.IsRunning(); }

private:
    wxToolbook *CreateBook(wxWindow *parent);
    wxWindow *CreateUrlPage(wxWindow *book);
    wxWindow *CreateFilePage(wxWindow *book);
    wxWindow *CreateFolderPage(wxWindow *book);
    void SetUrlText(const std::string &text);
    void UrlTextChanged();
    void StartDownload();
    void ShowUrlPageState();
    // The document's information (a refusal's reason), wrapped at the width its column has now.
    void ShowInformation();
    void StopFetch();
    // The dialog takes each page's height in steps.
    void StartPageResize();
    void PageResizeStep(int step);
    void UpdateButtons();
    void ShowDefaultButton(int page);
    void FocusFirstField(int page);
    void Confirm(int page);
    void StopTimers();

    void OnUrlText(wxCommandEvent &event);
    void OnUrlTimer(wxTimerEvent &event);
    void OnMessage(ZKMessageEvent &event);
    void OnPageChanged(wxBookCtrlEvent &event);
    void OnCharHook(wxKeyEvent &event);
    void OnBrowseFile(wxCommandEvent &event);
    void OnBrowseFolder(wxCommandEvent &event);
    void OnClose(wxCloseEvent &event);

    zandrel::platform::PostTarget frame_;
    zandrel::platform::PostEndpoint endpoint_;
    std::uint32_t downloaderMessage_;
    zandrel::ThreadPool *pool_ = nullptr;
    ImportUrlPage urlPage_;
    Request request_;
    wxTimer urlTimer_;
    // While a document is fetched: each second the status tells how long it has taken and what came.
    wxTimer fetchClock_;
    std::chrono::steady_clock::time_point fetchStarted_;
    std::shared_ptr<std::atomic<bool>> fetchStop_;
    std::shared_ptr<std::atomic<std::uint64_t>> fetchReceived_;
    wxTimer resizeTimer_;
    SteppedResize pageResize_;

    wxToolbook *book_ = nullptr;
    wxTextCtrl *url_ = nullptr;
    wxCheckBox *makeVisibleUrl_ = nullptr;
    wxButton *add_ = nullptr;
    wxStaticText *information_ = nullptr;
    wxStaticText *status_ = nullptr;
    // The information as last shown and the width it was wrapped at.
    wxString informationShown_;
    int informationWidth_ = -1;
    wxButton *stopFetch_ = nullptr;
    wxTextCtrl *filePath_ = nullptr;
    wxCheckBox *makeVisibleFile_ = nullptr;
    wxButton *importFile_ = nullptr;
    wxTextCtrl *folderPath_ = nullptr;
    wxTextCtrl *newFolderName_ = nullptr;
    wxButton *importFolder_ = nullptr;
};
