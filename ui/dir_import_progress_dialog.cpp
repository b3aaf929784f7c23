/*
 * Runs a folder import inside a modal progress window that cannot be cancelled. The constructor
 * builds a label and a hidden gauge, and defers Run until after the init-dialog event. Run scans
 * and then imports, throttling label and gauge updates through a Pacer and pumping messages so the
 * window keeps repainting. Both walks poll the stopRequested_ flag that RequestStop sets. At the
 * end Run reports through Tell and ends the modal loop.
 */
#include "ui/dir_import_progress_dialog.h"

#include "foundation/log_file.h"
#include "foundation/message_pump.h"
#include "foundation/zk/wx_text.h"
#include "model/db/zdb_exception.h"
#include "ui/frame_dialogs.h"
#include "ui/logic/dir_import.h"
#include "ui/res/string_table.h"
#include "ui/zdb_exception_dialog.h"

#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <fmt/printf.h>

#include <chrono>

namespace {

// The window is repainted at most this often while files go by.
constexpr std::chrono::milliseconds kPumpInterval{50};

// Answers true at most once per kPumpInterval; last_ starts at the clock's epoch, so the first
// call is due.
class Pacer {
public:
    bool due()
    {
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ < kPumpInterval)
            return false;
        last_ = now;
        return true;
    }

private:
    std::chrono::steady_clock::time_point last_{};
};

} // namespace

CDirImportProgressDialog::CDirImportProgressDialog(Zdb &db, wxWindow *parent, std::string folderPath,
                                                   std::string folderName)
    : wxDialog(parent, wxID_ANY, toWxText(loadString(kStrPleaseWait)), wxDefaultPosition, wxDefaultSize,
               wxCAPTION),
      db_(db), folderPath_(std::move(folderPath)), folderName_(std::move(folderName))
{
    text_ = new wxStaticText(this, kIdText, wxEmptyString, wxDefaultPosition, wxSize(380, -1),
                             wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_MIDDLE);
    // The range of 100 is replaced by the file count in Run before the gauge shows.
    progress_ = new wxGauge(this, kIdProgress, 100, wxDefaultPosition, wxSize(380, -1));
    auto *sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(text_, 0, wxEXPAND | wxALL, 12);
    // The bar shows only once the files are counted; its room is kept meanwhile, so that the window,
    // sized when it first shows, has it.
    sizer->Add(progress_,
               wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxBOTTOM, 12).ReserveSpaceEvenIfHidden());
    // The fit includes the room reserved for the still-visible gauge, which is hidden right after.
    SetSizerAndFit(sizer);
    progress_->Hide();

    // No way out halfway: Esc, a cancel command and the close box do nothing while the walk runs.
    SetEscapeId(wxID_NONE);
    // Swallows wxID_CANCEL button events so they cannot end the modal loop.
    Bind(
        wxEVT_BUTTON, [](wxCommandEvent &) {}, wxID_CANCEL);
    Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent &event) {
        if (event.GetKeyCode() != WXK_ESCAPE)
            event.Skip();
    });
    Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent &event) {
        // Only a close that can be vetoed is refused; a forced close passes on.
        if (event.CanVeto())
            event.Veto();
        else
            event.Skip();
    });
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent &event) {
        event.Skip();
        // started_ keeps Run to a single start even if the init event comes again.
        if (!started_) {
            started_ = true;
            // CallAfter defers Run until the modal loop is running, so the EndModal at its end has
            // a loop to end.
            CallAfter(&CDirImportProgressDialog::Run);
        }
    });
}

void CDirImportProgressDialog::Tell(const std::string &text, long style)
{
    if (messageBox_)
        messageBox_(text, style);
    else
        // A toolkit-drawn box, which a close of the program ends (a native one would wait for the user).
        showProgramMessage(this, text, loadString(kStrAppTitle), style | wxOK);
}

void CDirImportProgressDialog::Run()
{
    // Stays wxID_CANCEL for a stopped scan, an empty scan, or a non-database exception.
    int result = wxID_CANCEL;
    try {
        const std::string scanFormat = loadString(kStrScanningFolders);
        Pacer pacer;
        const auto stopped = [this] { return stopRequested_; };
        const DirImportScan scan = DirImport::scan(
            folderPath_,
            [&](std::size_t found) {
                // Between due ticks the count is dropped; at most one label update and message
                // pump happens every 50 ms.
                if (!pacer.due())
                    return;
                text_->SetLabelText(toWxText(fmt::sprintf(scanFormat, static_cast<unsigned>(found))));
                zandrel::pumpMessages();
            },
            stopped);

        if (scan.stopped) {
            // The program closes: nothing was imported yet.
        } else if (scan.fileCount == 0) {
            std::string text = loadString(kStrNothingToImport);
            if (!scan.skippedFolders.empty())
                text += "\n" + fmt::sprintf(loadString(kStrFolderImportSkipped),
                                            static_cast<unsigned>(scan.skippedFolders.size()));
            Tell(text, wxICON_INFORMATION);
        } else {
            // The gauge takes an int, so counts above INT32_MAX are clamped, as is n below.
            progress_->SetRange(static_cast<int>(std::min<std::size_t>(scan.fileCount, INT32_MAX)));
            progress_->SetValue(0);
            progress_->Show();
            // Layout is needed after Show so that the gauge takes its reserved room.
            Layout();
            const DirImportResult done = DirImport::import(
                db_, scan, folderName_,
                [&](const std::filesystem::path &file, std::size_t n) {
                    // The last file (n == fileCount) always updates, so the bar ends full even
                    // when the pacer is not due.
                    if (!pacer.due() && n != scan.fileCount)
                        return;
                    text_->SetLabelText(toWxText(file.filename().string()));
                    progress_->SetValue(static_cast<int>(std::min<std::size_t>(n, INT32_MAX)));
                    zandrel::pumpMessages();
                },
                stopped);
            imported_ = done.imported;
            failed_ = done.failedFiles.size();
            // Any import that ran counts as OK, even a stopped or partly failed one.
            result = wxID_OK;
            if (done.stopped) {
                if (LogFile *log = LogFile::instance())
                    log->log("CDirImportProgressDialog::Run(): stopped after %u of %u file(s)",
                             static_cast<unsigned>(imported_ + failed_),
                             static_cast<unsigned>(scan.fileCount));
            }

            std::string summary;
            if (failed_ != 0)
                summary = folderImportFailureText(scan, done);
            if (!scan.skippedFolders.empty()) {
                if (!summary.empty())
                    summary += "\n";
                summary += fmt::sprintf(loadString(kStrFolderImportSkipped),
                                        static_cast<unsigned>(scan.skippedFolders.size()));
            }
            // A stopped import shows no summary, since the program is closing.
            if (!summary.empty() && !done.stopped)
                Tell(summary, wxICON_WARNING);
        }
    } catch (const ZdbException &e) {
        // The library folders themselves could not be made: what was made stays, and the user is told.
        LogFile::instance()->logError("CDirImportProgressDialog::Run(): %s", e.what());
        // With a test hook the plain message goes to it; otherwise the database-error dialog
        // shows.
        if (messageBox_)
            Tell(e.what(), wxICON_ERROR);
        else
            showZdbException(this, e);
        // Folders made before the failure stay; the caller shows the library again.
        result = wxID_OK;
    } catch (const std::exception &e) {
        LogFile::instance()->logError("CDirImportProgressDialog::Run(): %s", e.what());
        // Any other exception is reported as out of memory, and the result stays wxID_CANCEL.
        Tell(loadString(kStrOutOfMemory), wxICON_ERROR);
    }
    EndModal(result);
}
