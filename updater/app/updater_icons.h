#pragma once
// The updater's pictures, drawn rather than loaded, so the program needs no files beside it: the
// program icon and the three row icons of the list (offered, installed, not installed).
#include "updater/updater_dialog_model.h"

#include <wx/bitmap.h>
#include <wx/iconbndl.h>

namespace updater {

// The program icon at a side length in pixels.
wxBitmap drawProgramIcon(int size);
// The program icon at the sizes the window manager asks for.
wxIconBundle programIcons();
// A 16x16 row icon.
wxBitmap drawRowIcon(RowIcon icon);

} // namespace updater
