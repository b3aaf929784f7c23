#pragma once
// Runs an event or message handler's work so that nothing it throws reaches the toolkit's main loop: a
// database error shows the database error dialog and the program goes on; running out of memory shows
// "Out of memory."; any other exception is logged and shown. True when the work ended normally.
#include <functional>

class wxWindow;
struct FrameDialogs;

bool guardedCall(wxWindow *owner, const FrameDialogs &dialogs, const char *where,
                 const std::function<void()> &work);
