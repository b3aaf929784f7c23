/*
 * Tests PngImageList, which holds images cut from a strip or rendered from SVG along with darkened
 * and lightened copies, and ZKToolBar, which builds buttons from a table of command ids, SVG
 * documents and tips and sends wxEVT_TOOL commands. The list tests read pixels of each copy, check
 * SVG rendering at a display scale and the errors on bad input. The tool bar fixture shows two
 * buttons around a separator and records every command the frame receives. Tests click with a
 * simulated mouse, drive enabling through an update-UI handler and read the drawing back through
 * Render into a memory bitmap.
 */
#include "foundation/zk/zk_tool_bar.h"

#include "tests/ui/gui/gui_pump.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <array>
#include <vector>

using namespace std::chrono_literals;
using zandrel::test::pumpFor;
using zandrel::test::pumpUntil;

namespace {

// Opaque black left half, opaque white right half, nothing in between.
constexpr std::string_view kHalves =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">)"
    R"(<rect x="0" y="0" width="12" height="24" fill="#000000"/>)"
    R"(<rect x="12" y="0" width="12" height="12" fill="#ffffff"/></svg>)";
constexpr std::string_view kRed =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24"><rect width="24" height="24" fill="#ff0000"/></svg>)";

// Command ids of the two buttons; the separator row in the table uses 0.
constexpr int kStop = 7001;
constexpr int kUpdate = 7002;

TEST(PngImageList, CopiesAreBlendedTowardBlackAndWhiteAndKeepAlpha)
{
    wxImage strip(2, 1);
    strip.SetRGB(0, 0, 255, 0, 128);
    strip.SetRGB(1, 0, 10, 20, 30);
    strip.InitAlpha();
    strip.SetAlpha(0, 0, 255);
    strip.SetAlpha(1, 0, 0);
    PngImageList list;
    // A 2-pixel strip cut into 1-pixel images gives two images.
    list.loadFromImage(strip, 1);
    ASSERT_TRUE(list.hasImages());
    EXPECT_EQ(list.imageCount(), 2);
    EXPECT_EQ(list.imageWidth(), 1);

    const auto pixel = [&list](int index, StateImage look) {
        const wxImage image = list.bitmap(index, look).ConvertToImage();
        return std::array<int, 4>{image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0),
                                  image.HasAlpha() ? image.GetAlpha(0, 0) : 255};
    };
    EXPECT_EQ(pixel(0, StateImage::normal), (std::array<int, 4>{255, 0, 128, 255}));
    // The expected values fit darkening that scales each channel by about 0.37 (255 to 95, 128 to
    // 48) and lightening that moves about 0.62 of the way to white (0 to 159, 128 to 207), with
    // alpha unchanged.
    EXPECT_EQ(pixel(0, StateImage::darkened), (std::array<int, 4>{95, 0, 48, 255}));
    EXPECT_EQ(pixel(0, StateImage::lightened), (std::array<int, 4>{255, 159, 207, 255}));
    EXPECT_EQ(pixel(1, StateImage::darkened)[3], 0) << "a transparent pixel stays transparent";
    EXPECT_EQ(pixel(1, StateImage::lightened)[3], 0);
    // Index 2 is past the two images and gives an invalid bitmap rather than throwing.
    EXPECT_FALSE(list.bitmap(2, StateImage::normal).IsOk());
}

TEST(PngImageList, SvgImagesAreRenderedWithTheDisplaysPixelsAndKeepTheirLogicalSize)
{
    PngImageList list;
    const std::array<std::string_view, 1> documents{kHalves};
    // At display scale 2 each image is rendered at 48 x 48 device pixels while the list reports 24
    // as its width.
    list.loadFromSvg(documents, wxSize(24, 24), 2.0);
    EXPECT_EQ(list.imageWidth(), 24);
    EXPECT_EQ(list.scale(), 2.0);
    for (const StateImage look : {StateImage::normal, StateImage::darkened, StateImage::lightened}) {
        const wxBitmap bitmap = list.bitmap(0, look);
        EXPECT_EQ(bitmap.GetSize(), wxSize(48, 48)) << "every device pixel of a scale-2 display";
        EXPECT_EQ(bitmap.GetScaleFactor(), 2.0);
        EXPECT_EQ(bitmap.GetLogicalSize(), wxSize(24, 24)) << "drawn in the space of a 24-pixel image";
    }
    // The edge between black and white lies between device pixels 23 and 24: sharp, not a blown-up blur.
    const wxImage image = list.bitmap(0, StateImage::normal).ConvertToImage();
    // Device pixel 23 covers logical 11.5 to 12, still black; device pixel 24 starts logical 12,
    // the first white column.
    EXPECT_EQ(image.GetRed(23, 5), 0);
    EXPECT_EQ(image.GetRed(24, 5), 255);

    // Scale 1, and a scale below 1 (which no display has), render at the logical size.
    list.loadFromSvg(documents, wxSize(24, 24), 0.5);
    EXPECT_EQ(list.bitmap(0, StateImage::normal).GetSize(), wxSize(24, 24));
    // The scale is raised to 1, so the list reports 1.0 and renders at 24 x 24.
    EXPECT_EQ(list.scale(), 1.0);
}

TEST(PngImageList, AStripThatIsNoWholeNumberOfImagesLeavesTheListEmpty)
{
    PngImageList list;
    list.loadFromImage(wxImage(48, 24), 24);
    ASSERT_TRUE(list.hasImages());
    // 50 is not a multiple of 24: loading throws and also drops the images loaded before.
    EXPECT_THROW(list.loadFromImage(wxImage(50, 24), 24), std::invalid_argument);
    EXPECT_FALSE(list.hasImages());
    EXPECT_THROW(list.loadFromImage(wxImage(), 24), std::invalid_argument);
    const std::array<std::string_view, 2> documents{kRed, std::string_view()};
    // An empty second document makes the whole load fail and keeps no images, not a list holding
    // only the first.
    EXPECT_THROW(list.loadFromSvg(documents, wxSize(24, 24)), std::runtime_error);
    EXPECT_FALSE(list.hasImages());
}

class ToolBarTest : public testing::Test {
protected:
    void SetUp() override
    {
        frame_ = new wxFrame(nullptr, wxID_ANY, "tool bar", wxPoint(40, 40), wxSize(300, 120));
        toolBar_ = new ZKToolBar(frame_);
        // The middle row, id 0 with no image, is the separator; the last tip holds a lone \xFF
        // byte, which is not valid UTF-8.
        const std::vector<ZKToolButton> table{
            {kStop, kHalves, "Stop"}, {0, {}, {}}, {kUpdate, kRed, "Update & more \xFF"}};
        ASSERT_TRUE(toolBar_->LoadToolBar(table));
        auto *sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(toolBar_, 0, wxEXPAND);
        frame_->SetSizer(sizer);
        frame_->Bind(wxEVT_TOOL, [this](wxCommandEvent &event) { commands_.push_back(event.GetId()); });
        frame_->Bind(
            wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) { event.Enable(updateEnabled_); }, kUpdate);
        frame_->Show();
        ASSERT_TRUE(pumpUntil([this] { return toolBar_->IsShownOnScreen(); }));
        pumpFor(50ms);
    }
    void TearDown() override
    {
        frame_->Destroy();
        pumpFor(20ms);
    }

    void clickOn(int index)
    {
        wxUIActionSimulator mouse;
        // GetItemRect is in tool bar client coordinates, so the item's centre is converted to
        // screen coordinates for the simulator.
        const wxRect item = toolBar_->GetItemRect(index);
        mouse.MouseMove(
            toolBar_->ClientToScreen(item.GetPosition() + wxPoint(item.width / 2, item.height / 2)));
        pumpFor(30ms);
        mouse.MouseClick();
        pumpFor(80ms);
    }

    // The tool bar as its paint handler draws it.
    wxImage rendered()
    {
        const wxSize size = toolBar_->GetClientSize();
        wxBitmap bitmap(size.x, size.y, 24);
        {
            wxMemoryDC dc(bitmap);
            // Drawing into a memory bitmap lets tests check pixels without reading the screen.
            toolBar_->Render(dc);
        }
        return bitmap.ConvertToImage();
    }

    wxFrame *frame_ = nullptr;
    ZKToolBar *toolBar_ = nullptr;
    std::vector<int> commands_;
    bool updateEnabled_ = true;
};

TEST_F(ToolBarTest, TableGivesButtonsSeparatorImagesAndTips)
{
    // The separator counts as a tool but has no image, so three tools give two images and kUpdate
    // sits at index 2.
    EXPECT_EQ(toolBar_->GetToolCount(), 3);
    // 74 is the second button's right edge 41 + 31 plus 2, and 34 is its height 30 with 2 above
    // and 2 below.
    EXPECT_EQ(toolBar_->GetBestSize(), wxSize(74, 34));
    EXPECT_EQ(toolBar_->GetImages().imageCount(), 2);
    EXPECT_EQ(toolBar_->CommandToIndex(kUpdate), 2);
    EXPECT_EQ(toolBar_->GetItemRect(2), wxRect(41, 2, 31, 30));
    EXPECT_EQ(toolBar_->GetToolTipText(kStop), "Stop");
    // The invalid byte from the table comes back as the UTF-8 replacement character.
    EXPECT_EQ(toolBar_->GetToolTipText(kUpdate), wxString::FromUTF8("Update & more \xEF\xBF\xBD"));
    // Id 0, the separator, has no tip.
    EXPECT_EQ(toolBar_->GetToolTipText(0), "");
}

TEST_F(ToolBarTest, AClickSendsTheButtonsCommandUpTheWindowChain)
{
    clickOn(0);
    // A click on the separator sends nothing, so only two commands arrive.
    clickOn(1); // the separator
    clickOn(2);
    ASSERT_TRUE(pumpUntil([this] { return commands_.size() >= 2; }));
    pumpFor(50ms);
    EXPECT_EQ(commands_, (std::vector<int>{kStop, kUpdate}));
}

TEST_F(ToolBarTest, UpdateHandlersDisableAButtonWhichIsDrawnLightenedAndSendsNothing)
{
    updateEnabled_ = false;
    // Update-UI events arrive while the loop runs, so the disabled state shows only after pumping.
    ASSERT_TRUE(pumpUntil([this] { return !toolBar_->GetToolEnabled(kUpdate); }));
    EXPECT_TRUE(toolBar_->GetToolEnabled(kStop));
    EXPECT_EQ(toolBar_->GetToolDrawState(kUpdate), kImageStateDisabled);
    // A click on the disabled button sends no command.
    clickOn(2);
    EXPECT_TRUE(commands_.empty());

    // The red image of the second button, lightened: (255, 159, 159).
    const wxImage image = rendered();
    const wxRect item = toolBar_->GetItemRect(2);
    const wxPoint centre = item.GetPosition() + wxPoint(item.width / 2, item.height / 2);
    EXPECT_EQ(image.GetRed(centre.x, centre.y), 255);
    EXPECT_EQ(image.GetGreen(centre.x, centre.y), 159);
    EXPECT_EQ(image.GetBlue(centre.x, centre.y), 159);

    updateEnabled_ = true;
    ASSERT_TRUE(pumpUntil([this] { return toolBar_->GetToolEnabled(kUpdate); }));
    const wxImage enabled = rendered();
    // Enabled again, the image is drawn in its normal red, with no green.
    EXPECT_EQ(enabled.GetGreen(centre.x, centre.y), 0);
}

// Held (a modal dialog holds the window): every button tells a screen reader it cannot be used and a click
// sends nothing, though the buttons stay drawn as their enabling says; released, they work again.
TEST_F(ToolBarTest, AHeldBarTellsItsButtonsUnusableAndSendsNothing)
{
    // Holding changes only what the accessible buttons report and whether clicks send; the draw
    // states stay as enabling set them.
    toolBar_->SetHeld(true);
    for (int index : {0, 2}) {
        EXPECT_FALSE(toolBar_->accessibleButton(index).has(kAccessibleEnabled)) << index;
        EXPECT_NE(toolBar_->GetToolDrawState(index == 0 ? kStop : kUpdate), kImageStateDisabled) << index;
    }
    clickOn(0);
    clickOn(2);
    pumpFor(50ms);
    EXPECT_TRUE(commands_.empty());

    // Released, the buttons report enabled again and a click sends its command.
    toolBar_->SetHeld(false);
    EXPECT_TRUE(toolBar_->accessibleButton(0).has(kAccessibleEnabled));
    clickOn(2);
    ASSERT_TRUE(pumpUntil([this] { return !commands_.empty(); }));
    EXPECT_EQ(commands_, (std::vector<int>{kUpdate}));
}

TEST_F(ToolBarTest, APressedButtonIsDrawnDarkenedWhileTheMouseIsDownOverIt)
{
    wxUIActionSimulator mouse;
    const wxRect item = toolBar_->GetItemRect(0);
    // Over the white quarter of the first image (image at 5,5; white from x 12, y below 12 of the image).
    const wxPoint white = item.GetPosition() + wxPoint(3 + 18, 3 + 4);
    mouse.MouseMove(toolBar_->ClientToScreen(white));
    pumpFor(30ms);
    mouse.MouseDown();
    // The draw state turns pressed while the button is still down over the item, before any
    // release.
    ASSERT_TRUE(pumpUntil([this] { return toolBar_->GetToolDrawState(kStop) == kImageStatePressed; }));
    const wxImage pressed = rendered();
    // White 255 darkened gives 95 on each channel, the same factor as in the image list test.
    EXPECT_EQ(pressed.GetRed(white.x, white.y), 95);
    EXPECT_EQ(pressed.GetGreen(white.x, white.y), 95);

    // Moving off keeps the press but pops the button up; releasing there sends nothing.
    mouse.MouseMove(toolBar_->ClientToScreen(wxPoint(item.GetRight() + 4, item.y + 5)));
    // Moving outside the item with the button still down returns the draw state to normal.
    ASSERT_TRUE(pumpUntil([this] { return toolBar_->GetToolDrawState(kStop) == kImageStateNormal; }));
    mouse.MouseUp();
    pumpFor(80ms);
    EXPECT_TRUE(commands_.empty());
    const wxImage released = rendered();
    // After releasing away from the button, the image is drawn undarkened.
    EXPECT_EQ(released.GetRed(white.x, white.y), 255);
}

} // namespace
