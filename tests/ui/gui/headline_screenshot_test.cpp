// Shows the headline page of a small channel and saves a picture of it, when ZANDREL_SCREENSHOT names
// the PNG file to write (scripts/screenshot-headlines.sh); skipped otherwise.
#include "ui/headline_list_ctrl.h"

#include "tests/ui/gui/gui_pump.h"
#include "tests/ui/logic/headline_fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>

namespace {

using namespace std::chrono_literals;
using zandrel::test::pumpFor;

TEST(HeadlineScreenshot, SavesThePageOfASmallChannel)
{
    const char *target = std::getenv("ZANDREL_SCREENSHOT");
    // An unset or an empty ZANDREL_SCREENSHOT both skip the test before any window is made.
    if (target == nullptr || *target == '\0')
        GTEST_SKIP() << "set ZANDREL_SCREENSHOT to the PNG file to write";

    // There are four items, 2 h, 90 min, 1 h and 10 min old. One is visited, one is locked, and
    // bodies and a title carry tags, a script element, a relative link and a bare ampersand, so
    // one picture covers each case.
    zandrel::test::TempLibrary library;
    const std::time_t now = std::time(nullptr);
    library.addItem("Markets close higher after a quiet week", now - 7200, "https://news.example/markets",
                    "<p>Shares rose on Friday as <b>investors</b> looked ahead to next month's figures.</p>");
    const item_id_t visited =
        library.addItem("City council approves the new bridge", now - 5400, "https://news.example/bridge",
                        "<p>The vote passed <em>9 to 2</em>; building starts in spring.</p>"
                        "<ul><li>Cost: 40 million</li><li>Length: 320 m</li></ul>");
    library.db().set_visited(visited, true);
    const item_id_t locked =
        library.addItem("Weather: rain moving in from the west", now - 3600, "https://news.example/weather",
                        "Expect showers <script>alert('x')</script>by the evening.");
    library.db().set_locked(locked, true);
    library.addItem("A <b>title</b> with markup & an ampersand", now - 600, "https://news.example/title",
                    "<a href=\"/more.html\">Read more</a> on the site.");
    zandrel::test::RecordingObserver observer(&library.db());

    auto *frame = new wxFrame(nullptr, wxID_ANY, "Headlines", wxPoint(0, 0), wxSize(760, 620));
    HeadlinePageModel model;
    // The last field packs three bytes into one value: 255 + (255 << 8) + (204 << 16) = 255 +
    // 65280 + 13369344 = 13434879.
    model.setStyle({"DejaVu Sans, Arial, sans-serif", "small", true, 255u | (255u << 8) | (204u << 16)});
    auto *ctrl = new CHeadlineListCtrl(std::move(model));
    ASSERT_TRUE(ctrl->Create(frame, wxDefaultPosition, frame->GetClientSize()));
    ctrl->Attach(&library.db(), &observer);
    frame->Show();
    ctrl->ShowChannel(library.channel());
    const auto end = std::chrono::steady_clock::now() + 20s;
    // This polls every 20 ms for up to 20 s. The assertion after the loop fails the test on a
    // timeout instead of saving a picture of an unloaded page.
    while (!ctrl->isPageLoaded() && std::chrono::steady_clock::now() < end)
        pumpFor(20ms);
    ASSERT_TRUE(ctrl->isPageLoaded());
    pumpFor(1500ms); // let the engine paint

    // Blit reads the screen itself, so the frame must stay shown and uncovered: whatever lies over
    // the control's screen rectangle is what is saved.
    const wxRect area(ctrl->GetScreenPosition(), ctrl->GetSize());
    wxBitmap shot(area.GetSize());
    {
        // The block ends the memory DC's life before SaveFile, so the bitmap is no longer selected
        // into it when it is written.
        wxMemoryDC memory(shot);
        wxScreenDC screen;
        memory.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
    }
    EXPECT_TRUE(shot.SaveFile(target, wxBITMAP_TYPE_PNG));
    // A top-level window's Destroy is carried out at idle time, which the short pump lets happen
    // before the test returns.
    frame->Destroy();
    pumpFor(50ms);
}

} // namespace
