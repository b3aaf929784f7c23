#pragma once
// What the program's windows show, written to a text file for tests that drive the real program through
// the X server: every top-level window with its controls (class, label, screen rectangle, best size,
// enabled, shown, focus, default button; for a multi-line text box whether its scroll bars show, whether
// they are overlays and how far it is scrolled sideways), the rows a list or tree shows, the status bar's
// panes, the menu bar's titles, the buttons of tool bars (ours and the toolkit's), and the toolkit's own
// windows (popup menus, native dialogs). A test reads it the way a screen reader would and then clicks and
// types through the X server.
//
// It runs only when the environment variable ZANDREL_WINDOW_REPORT names the file to write; the program is
// otherwise unchanged. The file is rewritten (atomically) a few times a second while its content changes.
#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/timer.h>

#include <memory>
#include <string>
#include <vector>

// One part of a custom-drawn control that a user can click: a tool bar's button, or a row of a list.
struct ZKReportedPart {
    long long id = 0;
    std::string text;  // UTF-8: the part's tip or label
    wxRect screenRect; // in root window coordinates
    bool enabled = true;
    bool row = false; // a row of a list (written as a "row" record)
    bool selected = false;
    std::string detail; // what else a row shows
};

// A custom-drawn control names its clickable parts.
class IZKReportable {
public:
    virtual ~IZKReportable() = default;
    virtual std::vector<ZKReportedPart> ReportParts() const = 0;
};

class ZKWindowReporter : public wxEvtHandler {
public:
    // A reporter writing to the file ZANDREL_WINDOW_REPORT names, or null when that variable is not set. The
    // variable is removed from the environment, so programs started from here do not inherit it.
    static std::unique_ptr<ZKWindowReporter> fromEnvironment();

    explicit ZKWindowReporter(std::string path);
    ~ZKWindowReporter() override;

    // The text of the windows as they are now.
    static std::string snapshot();

private:
    void onTimer(wxTimerEvent &event);

    std::string path_;
    std::string last_;
    wxTimer timer_;
};
