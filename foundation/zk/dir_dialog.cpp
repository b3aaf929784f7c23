/*
 * Runs a modal folder chooser over wxDirDialog. Browse loops until OnSelectionChanged takes a
 * folder or the user cancels. showChooser is the one place the toolkit dialog is shown, so
 * subclasses can replace it.
 */
#include "foundation/zk/dir_dialog.h"

#include <wx/dirdlg.h>

namespace zandrel {

// Example: "/home/ " becomes "/home", and "/ " becomes "/" because a lone slash is kept.
std::string CDirDialog::prepareInitialSelection(std::string selection)
{
    while (!selection.empty() && selection.back() == ' ')
        selection.pop_back();
    if (selection.size() > 1 && selection.back() == '/')
        selection.pop_back();
    return selection;
}

bool CDirDialog::OnSelectionChanged(const std::string &, std::string &)
{
    return true;
}

bool CDirDialog::Browse(wxWindow *parent)
{
    std::string start = prepareInitialSelection(initialSelection_);
    if (start.empty())
        start = rootFolder_;
    const std::string basePrompt = prompt_.empty() ? std::string("Open") : prompt_;
    std::string prompt = basePrompt;
    for (;;) {
        const std::string caption = windowTitle_.empty() ? prompt : windowTitle_;
        const std::optional<std::string> chosen = showChooser(parent, caption, prompt, start);
        if (!chosen)
            return false;
        std::string status;
        if (OnSelectionChanged(*chosen, status)) {
            path_ = *chosen;
            return true;
        }
        // A refused folder becomes the next start, and the prompt falls back to the base text when
        // status is empty or not shown.
        start = *chosen;
        prompt = showStatus_ && !status.empty() ? status : basePrompt;
    }
}

std::optional<std::string> CDirDialog::showChooser(wxWindow *parent, const std::string &caption,
                                                   const std::string &prompt, const std::string &startFolder)
{
    wxDirDialog dialog(parent, wxString::FromUTF8(prompt), wxString::FromUTF8(startFolder),
                       wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    dialog.SetTitle(wxString::FromUTF8(caption));
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return dialog.GetPath().utf8_string();
}

} // namespace zandrel
