#pragma once
// Opens and closes the real main window in a display test as the program does: created, shown, and left
// to load its library (or fail to) before the test goes on.
#include "tests/ui/gui/gui_pump.h"
#include "ui/main_frame.h"
#include "ui/menu_builder.h"
#include "ui/res/command_ids.h"

#include <gtest/gtest.h>
#include <wx/weakref.h>

#include <chrono>

namespace zandrel::test {

// Use with ASSERT_NO_FATAL_FAILURE.
inline void openMainFrame(wxWeakRef<CMainFrame> &frame, CMainFrame::Options options)
{
    frame = new CMainFrame(std::move(options));
    ASSERT_TRUE(frame->Create());
    frame->Show();
    ASSERT_TRUE(pumpUntil([&] { return !frame || frame->isLibraryLoaded() || frame->loadFailed(); },
                          std::chrono::seconds(10)));
    // The panes take their widths once the window has settled in its place.
    ASSERT_TRUE(pumpUntil([&] { return !frame || frame->isPlaced(); }, std::chrono::seconds(10)));
}

inline void closeMainFrame(wxWeakRef<CMainFrame> &frame)
{
    if (frame) {
        frame->Close(true);
        pumpUntil([&] { return !frame; }, std::chrono::seconds(10));
    }
}

// A menu command sent to the window as the menu would.
inline void sendCommand(CMainFrame &frame, int id)
{
    wxCommandEvent event(wxEVT_MENU, wxIdForCommand(id));
    frame.ProcessWindowEvent(event);
}

} // namespace zandrel::test
