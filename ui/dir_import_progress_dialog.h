#pragma once
// The "Please Wait" window of a folder import: it counts the channel files under a folder, makes a new
// top-level library folder that mirrors the tree, imports every file into its place, and closes by itself
// (ui/logic/dir_import.h does the walk). It has no Cancel and ignores Esc and the close box, so the
// user never stops the import halfway without a clear result; at the end the user is told how many files
// failed and which folders could not be read. Only the program's close stops it (RequestStop): the walk
// ends after the file in hand, every file imported whole or not at all, and the dialog ends by itself.
#include "ui/modal_dialog_tracker.h"

#include <wx/dialog.h>

#include <functional>
#include <string>

class Zdb;
class wxGauge;
class wxStaticText;

class CDirImportProgressDialog : public wxDialog, public CStoppableWork {
public:
    enum : int { kIdText = 1007, kIdProgress = 1019 };

    // db: the user-interface thread's connection. The import starts when the dialog is shown modally;
    // ShowModal answers wxID_OK after an import, wxID_CANCEL when nothing was found.
    CDirImportProgressDialog(Zdb &db, wxWindow *parent, std::string folderPath, std::string folderName);

    // Shows the closing messages ("Nothing to import.", the count of failures); tests answer them.
    using MessageBox = std::function<void(const std::string &text, long style)>;
    void SetMessageBox(MessageBox box) { messageBox_ = std::move(box); }

    std::size_t GetImportedCount() const { return imported_; }
    std::size_t GetFailedCount() const { return failed_; }
    bool WasStopped() const { return stopRequested_; }

    void RequestStop() override { stopRequested_ = true; }

private:
    void Run();
    void Tell(const std::string &text, long style);

    Zdb &db_;
    std::string folderPath_;
    std::string folderName_;
    MessageBox messageBox_;
    bool started_ = false;
    bool stopRequested_ = false;
    std::size_t imported_ = 0;
    std::size_t failed_ = 0;
    wxStaticText *text_ = nullptr;
    wxGauge *progress_ = nullptr;
};
