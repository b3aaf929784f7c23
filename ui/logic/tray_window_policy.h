#pragma once
// Whether minimising the main window hides it into the tray, and when a hidden window must come back.
// A window is hidden only while a tray really shows the icon: with no tray (or one that went away) a
// hidden window could never be found again.

enum class MinimiseAction {
    // The window is minimised as usual.
    minimise,
    // The window is hidden; the tray icon brings it back.
    hideToTray,
};

class TrayWindowPolicy {
public:
    // The user minimised the window, with the "Minimise to tray" preference and whether a tray shows the
    // icon now.
    MinimiseAction minimised(bool minimiseToTray, bool trayShowsIcon);
    // The window was shown again (tray command, second start, or by the program).
    void shown() { hidden_ = false; }
    // The tray appeared or went away. True when the window must be shown now: it was hidden into a tray
    // that no longer shows the icon.
    bool trayChanged(bool trayShowsIcon);

    bool hiddenInTray() const { return hidden_; }

private:
    bool hidden_ = false;
};
