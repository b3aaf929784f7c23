#include "ui/frame_dialogs.h"

#include "foundation/data_folder.h"
#include "foundation/ustring.h"
#include "foundation/zk/wx_text.h"
#include "model/db/zdb.h"
#include "model/db/zdb_exception.h"
#include "ui/progress_dialog.h"
#include "ui/res/string_table.h"
#include "ui/zdb_exception_dialog.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
// The generic message box needs the declarations above first.
#include <wx/generic/msgdlgg.h>
#include <wx/weakref.h>

#include <gtk/gtk.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

// The kit's progress dialog, a child window of the frame that the toolkit destroys with it.
class OwnedProgressDialog : public IProgDlg {
public:
    explicit OwnedProgressDialog(wxWindow *parent) : dialog_(new CProgressDialog())
    {
        if (!dialog_->Create(parent))
            throw std::runtime_error("Cannot create the progress dialog");
    }
    ~OwnedProgressDialog() override
    {
        if (dialog_)
            dialog_->Destroy();
    }

    void Show() override { dialog_->Show(); }
    void Hide() override { dialog_->Hide(); }
    void SetRange(unsigned total) override { dialog_->SetRange(total); }
    void SetPos(unsigned position) override { dialog_->SetPos(position); }
    void Step() override { dialog_->Step(); }
    void SetText(int kind) override { dialog_->SetText(kind); }

private:
    wxWeakRef<CProgressDialog> dialog_;
};

// The question at start comes right after the main window was shown. Opened before the window manager
// has put that window on the screen, it would end up below it and wait there unseen; so it waits for the
// window's map (a moment; at most two seconds), handling only the toolkit's own events meanwhile.
void waitUntilMapped(wxWindow *owner)
{
    if (owner == nullptr || !owner->IsShown() || wxTheApp == nullptr)
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline) {
        GdkWindow *window = gtk_widget_get_window(owner->GetHandle());
        if (window != nullptr && (gdk_window_get_state(window) & GDK_WINDOW_STATE_WITHDRAWN) == 0)
            return;
        wxTheApp->SafeYieldFor(nullptr, wxEVT_CATEGORY_UI);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string databasePath()
{
    try {
        return zandrel::makeDataFilePath(Zdb::file_name()).string();
    } catch (const std::exception &) {
        return Zdb::file_name();
    }
}

} // namespace

FrameDialogs defaultFrameDialogs()
{
    FrameDialogs dialogs;
    dialogs.makeProgress = [](wxWindow *parent) { return std::make_unique<OwnedProgressDialog>(parent); };
    dialogs.showDatabaseError = [](wxWindow *owner, const ZdbException &error) {
        // The detail went to the log; the user reads what happened, the file and what to do.
        showProgramMessage(owner, DatabaseErrorNotice::text(error.get_code(), databasePath()),
                           loadString(kStrAppTitle), wxOK | wxICON_ERROR);
    };
    dialogs.askStartUpProblem = askStartUpProblem;
    return dialogs;
}

bool askStartUpProblem(wxWindow *owner, const StartUpProblem &problem)
{
    waitUntilMapped(owner);
    wxGenericMessageDialog dialog(owner, wxString::FromUTF8(makeValidUtf8(problem.message)),
                                  wxString::FromUTF8(loadString(kStrAppTitle)),
                                  (problem.offersNewLibrary ? wxYES_NO | wxNO_DEFAULT : wxOK) | wxICON_ERROR);
    if (problem.offersNewLibrary)
        dialog.SetYesNoLabels(uiText(kStartNewLibraryLabel), uiText(kQuitLabel));
    else
        dialog.SetOKLabel(uiText(kQuitLabel));
    return dialog.ShowModal() == wxID_YES;
}

int showProgramMessage(wxWindow *owner, const std::string &text, const std::string &caption, long style)
{
    wxGenericMessageDialog dialog(owner, wxString::FromUTF8(makeValidUtf8(text)),
                                  wxString::FromUTF8(makeValidUtf8(caption)), style);
    // The generic box makes OK its default whatever the style asks: a question whose OK destroys data
    // gets Cancel as the button that Enter presses and that has the focus.
    if ((style & wxCANCEL_DEFAULT) != 0) {
        dialog.Bind(wxEVT_SHOW, [&dialog](wxShowEvent &event) {
            event.Skip();
            if (auto *cancel = dynamic_cast<wxButton *>(dialog.FindWindow(wxID_CANCEL));
                cancel != nullptr && event.IsShown()) {
                cancel->SetDefault();
                cancel->SetFocus();
            }
        });
    }
    const int answer = dialog.ShowModal();
    return answer;
}
