#pragma once
// The help viewer of both programs: a window of the program's own that shows the installed help document
// (foundation/help_topics.h) and nothing else. A link to another page of the document opens that page; an
// http or https link goes to the user's browser; every other link, and every image or frame a page might
// ask for, is refused. One viewer per program; a later request shows its page in the same window.
//
// The viewer lives in its own toolkit window group, so that it takes input while a modal dialog (whose
// "?" opened it) is up, as a help window beside a dialog does.
#include "foundation/help_topics.h"

#include <wx/frame.h>

#include <filesystem>
#include <functional>
#include <memory>

class AccessibleTextLines;
class wxHtmlWindow;

class ZKHelpWindow : public wxFrame {
public:
    // Shows the page in the program's help window (made on first use, over the program's main window),
    // in front. An unknown page shows the contents.
    static void showPage(std::string_view page);
    static void showContext(std::uint32_t context);
    // The program's help window; null when none is open.
    static ZKHelpWindow *find();

    ~ZKHelpWindow() override;

    // The page shown now.
    const HelpTopic &topic() const { return *topic_; }

private:
    class View;

    ZKHelpWindow(wxWindow *parent, std::filesystem::path folder);
    void load(const HelpTopic &topic);
    void followLink(const wxString &href);

    std::filesystem::path folder_;
    const HelpTopic *topic_ = nullptr;
    View *view_ = nullptr;
    std::unique_ptr<AccessibleTextLines> accessibleText_;
};

// The help of a dialog: its "?" button (by id) and F1 (without modifiers) anywhere in it open the page
// that `page` names at that moment (the import dialog's page changes with its tabs).
void bindDialogHelp(wxWindow &dialog, int buttonId, std::function<std::string_view()> page);
