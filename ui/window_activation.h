#pragma once
// Brings a top-level window to the user: restored when it was iconized, shown when it was hidden (in the
// tray, say), and raised. A desktop's startup or activation token handed over by a later start goes to
// GTK first, so that the window manager lets the window take the focus rather than only flag it.
#include <string>

class wxTopLevelWindow;

void presentWindow(wxTopLevelWindow &window, const std::string &activationToken);
