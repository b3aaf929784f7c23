#pragma once
// Runs an event or message handler's work so that nothing it throws reaches the toolkit's main loop: a
// database error shows the database error dialog and the program goes on; running out of memory shows
// "Out of memory."; any other exception is logged and shown. True when the work ended normally.
#include <functional>

class wxWindow;
class ZdbException;
struct FrameDialogs;

bool guardedCall(wxWindow *owner, const FrameDialogs &dialogs, const char *where,
                 const std::function<void()> &work);

// A database error met in the window's work or reported by work that ran elsewhere (a refresh): logged
// once per place and code, and told in plain words once per kind (DatabaseErrorNotice).
void tellDatabaseError(wxWindow *owner, const FrameDialogs &dialogs, const char *where,
                       const ZdbException &error);
