/*
 * Tracks the modal dialogs that are open as weak references. Enter adds a dialog and calls
 * firstOpened when the list was empty; Exit removes it and calls allClosed once the list is empty.
 * Weak references let prune drop dialogs destroyed without an Exit. After closeAll, Enter refuses
 * every new dialog.
 */
#include "ui/modal_dialog_tracker.h"

#include <algorithm>

CModalDialogTracker::CModalDialogTracker()
{
    Register();
}

void CModalDialogTracker::prune()
{
    std::erase_if(open_, [](const wxWeakRef<wxDialog> &dialog) { return !dialog; });
}

bool CModalDialogTracker::any()
{
    prune();
    return !open_.empty();
}

void CModalDialogTracker::closeAll()
{
    refusing_ = true;
    prune();
    // A copy: ending one may end the ones it opened.
    const std::vector<wxWeakRef<wxDialog>> open = open_;
    // Walks backwards so the most recently opened, innermost dialog is asked first.
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        wxDialog *dialog = *it;
        if (dialog == nullptr)
            continue;
        if (auto *work = dynamic_cast<CStoppableWork *>(dialog))
            work->RequestStop();
        else if (dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
    }
}

int CModalDialogTracker::Enter(wxDialog *dialog)
{
    // Any answer other than wxID_NONE makes ShowModal return it without showing the dialog.
    if (refusing_)
        return wxID_CANCEL;
    prune();
    const bool first = open_.empty();
    open_.emplace_back(dialog);
    if (first && firstOpened_)
        firstOpened_();
    return wxID_NONE;
}

void CModalDialogTracker::Exit(wxDialog *dialog)
{
    const auto found = std::find_if(open_.rbegin(), open_.rend(),
                                    [dialog](const wxWeakRef<wxDialog> &open) { return open == dialog; });
    if (found != open_.rend())
        open_.erase(std::next(found).base());
    // Pruning after the erase keeps dead entries from holding open_ non-empty, which would
    // withhold allClosed.
    prune();
    if (open_.empty() && allClosed_)
        allClosed_();
}
