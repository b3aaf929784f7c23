// Not a check: with ZANDREL_TICKER_SCREENSHOT set to a file name, shows the ticker with a few headlines,
// the pointer on one of them, and saves a picture of the screen around it as PNG
// (scripts/screenshot-ticker.sh). Skipped otherwise.
#include "tests/ui/gui/gui_pump.h"
#include "ui/mini_ticker.h"
#include "ui/ticker_manager.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/uiaction.h>

#include <cstdlib>

namespace {

using namespace std::chrono_literals;

TEST(TickerScreenshot, SavesAPictureOfTheTicker)
{
    const char *file = std::getenv("ZANDREL_TICKER_SCREENSHOT");
    if (file == nullptr || *file == '\0')
        GTEST_SKIP() << "set ZANDREL_TICKER_SCREENSHOT to a PNG file name";

    TickerSettings settings;
    settings.setRect({40, 40, 640, 70});
    TickerManager manager;
    manager.start(settings);
    ASSERT_TRUE(manager.isRunning());
    manager.addItems({
        TickerItem(1, 1, "Markets rally as central bank holds rates", "https://news.example/1", false),
        TickerItem(1, 2, "Storm season starts early on the east coast", "https://news.example/2", true),
        TickerItem(2, 3, "City opens its new river bridge to traffic", "https://news.example/3", false),
        TickerItem(3, 4, "Local team wins the cup after extra time", "https://news.example/4", false),
    });
    zandrel::test::pumpFor(1500ms);

    // Rest the pointer on the second headline on the strip: it lights up and the strip stops.
    CMiniTicker *ticker = manager.ticker();
    const TickerDisplayItem &second = ticker->GetStrip().shown().at(1);
    wxUIActionSimulator().MouseMove(ticker->ClientToScreen(
        wxPoint(second.textRect.left + 30, (second.textRect.top + second.textRect.bottom) / 2)));
    zandrel::test::pumpFor(500ms);

    const wxRect area = ticker->GetScreenRect().Inflate(20);
    wxBitmap picture(area.GetSize());
    {
        wxScreenDC screen;
        wxMemoryDC memory(picture);
        memory.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
    }
    wxImage::AddHandler(new wxPNGHandler);
    ASSERT_TRUE(picture.ConvertToImage().SaveFile(file, wxBITMAP_TYPE_PNG));
}

} // namespace
