#pragma once
#include <optional>
#include <string>

class wxWindow;

namespace zandrel {

// The folder picker: a modal chooser of one existing folder, over the toolkit's folder dialog.
//
// The toolkit's chooser has no status line and no hook while the user moves about, so OnSelectionChanged
// judges the folder the user chose: when it refuses, the chooser opens again at that folder, showing the
// status text as its prompt, until the user picks a folder it takes or cancels.
class CDirDialog {
public:
    CDirDialog() = default;
    virtual ~CDirDialog() = default;

    // The caption of the chooser; when empty the prompt is.
    void setWindowTitle(std::string title) { windowTitle_ = std::move(title); }
    // The text that tells the user what to choose; "Open" when empty.
    void setPrompt(std::string prompt) { prompt_ = std::move(prompt); }
    // The folder the chooser starts in when no initial selection is given.
    void setRootFolder(std::string folder) { rootFolder_ = std::move(folder); }
    // The folder selected when the chooser opens.
    void setInitialSelection(std::string folder) { initialSelection_ = std::move(folder); }
    // Whether OnSelectionChanged's status text is shown when it refuses a folder.
    void setShowStatus(bool show) { showStatus_ = show; }

    // Shows the chooser; true when the user chose a folder, whose path is then path().
    bool Browse(wxWindow *parent);
    const std::string &path() const { return path_; }

    // Judges a chosen folder: true takes it. status may be set to tell the user why not. The base takes
    // every folder.
    virtual bool OnSelectionChanged(const std::string &path, std::string &status);

    // The initial selection as the chooser gets it: trailing blanks removed, then one trailing "/" (but the
    // root folder stays "/").
    static std::string prepareInitialSelection(std::string selection);

protected:
    // Shows the toolkit's chooser; the chosen folder, or nothing when cancelled.
    virtual std::optional<std::string> showChooser(wxWindow *parent, const std::string &caption,
                                                   const std::string &prompt, const std::string &startFolder);

private:
    std::string windowTitle_;
    std::string prompt_;
    std::string rootFolder_;
    std::string initialSelection_;
    std::string path_;
    bool showStatus_ = false;
};

} // namespace zandrel
