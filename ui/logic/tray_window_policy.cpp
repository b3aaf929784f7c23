/*
 * Keeps one flag: minimised sets it when it hides the window into a shown tray, and trayChanged
 * clears it when that tray loses its icon.
 */
#include "ui/logic/tray_window_policy.h"

MinimiseAction TrayWindowPolicy::minimised(bool minimiseToTray, bool trayShowsIcon)
{
    if (!minimiseToTray || !trayShowsIcon)
        return MinimiseAction::minimise;
    hidden_ = true;
    return MinimiseAction::hideToTray;
}

bool TrayWindowPolicy::trayChanged(bool trayShowsIcon)
{
    if (trayShowsIcon || !hidden_)
        return false;
    hidden_ = false;
    return true;
}
