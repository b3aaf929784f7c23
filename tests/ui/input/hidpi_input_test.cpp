// The program on a display of scale 2 (GDK_SCALE=2) and with text half as large again (GDK_DPI_SCALE=1.5),
// judged by the screen's pixels. An icon is crisp when it matches its SVG rendered at the display's pixel
// size (rsvg-convert, apart from the program) better than the SVG rendered at the logical size and blown
// up; a tool bar follows the text when its images match the larger rendering; every status pane shows its
// text; a folder name the tree's edge cuts shows whole in a tip.
#include "tests/ui/input/three_channel_window_test.h"

#include "tests/support/png_reader.h"
#include "ui/res/command_ids.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zandrel::test {
namespace {

// A picture of flat RGB pixels, as the screen shows them.
struct Rgb24 {
    int width = 0;
    int height = 0;
    std::vector<std::array<double, 3>> pixels;
    const std::array<double, 3> &at(int x, int y) const
    {
        return pixels[static_cast<std::size_t>(y) * width + x];
    }
};

std::filesystem::path iconFile(const std::string &name)
{
    return std::filesystem::path(ZANDREL_TEST_DATA) / "../../ui/res/icons" / (name + ".svg");
}

// The icon rendered by rsvg-convert at size x size, laid on the background colour.
Rgb24 renderedIcon(const std::filesystem::path &folder, const std::string &name, int size,
                   unsigned background)
{
    const std::filesystem::path png = folder / (name + "-" + std::to_string(size) + ".png");
    const std::string command = "rsvg-convert -w " + std::to_string(size) + " -h " + std::to_string(size) +
                                " -o '" + png.string() + "' '" + iconFile(name).string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    const std::optional<RgbaPicture> picture = readPng(png);
    EXPECT_TRUE(picture.has_value()) << png;
    Rgb24 out;
    if (!picture)
        return out;
    out.width = picture->width;
    out.height = picture->height;
    const double back[3] = {static_cast<double>((background >> 16) & 0xFF),
                            static_cast<double>((background >> 8) & 0xFF),
                            static_cast<double>(background & 0xFF)};
    for (std::size_t i = 0; i < picture->rgba.size(); i += 4) {
        const double alpha = picture->rgba[i + 3] / 255.0;
        std::array<double, 3> pixel{};
        for (int c = 0; c < 3; ++c)
            pixel[c] = picture->rgba[i + c] * alpha + back[c] * (1 - alpha);
        out.pixels.push_back(pixel);
    }
    return out;
}

// The picture blown up to twice its size as a display of scale 2 would draw it: each pixel repeated, or
// the pixels blended bilinearly.
Rgb24 blownUp(const Rgb24 &small, bool smooth)
{
    Rgb24 out;
    out.width = small.width * 2;
    out.height = small.height * 2;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            if (!smooth) {
                out.pixels.push_back(small.at(x / 2, y / 2));
                continue;
            }
            const double sx = std::clamp((x + 0.5) / 2 - 0.5, 0.0, small.width - 1.0);
            const double sy = std::clamp((y + 0.5) / 2 - 0.5, 0.0, small.height - 1.0);
            const int x0 = static_cast<int>(sx);
            const int y0 = static_cast<int>(sy);
            const int x1 = std::min(x0 + 1, small.width - 1);
            const int y1 = std::min(y0 + 1, small.height - 1);
            const double fx = sx - x0;
            const double fy = sy - y0;
            std::array<double, 3> pixel{};
            for (int c = 0; c < 3; ++c)
                pixel[c] = (small.at(x0, y0)[c] * (1 - fx) + small.at(x1, y0)[c] * fx) * (1 - fy) +
                           (small.at(x0, y1)[c] * (1 - fx) + small.at(x1, y1)[c] * fx) * fy;
            out.pixels.push_back(pixel);
        }
    return out;
}

// The most frequent colour of the area's outer ring of `ring` pixels: what the icon is drawn on.
unsigned ringBackground(const ScreenImage &image, int ring)
{
    std::map<unsigned, int> counts;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (x < ring || y < ring || x >= image.width - ring || y >= image.height - ring)
                ++counts[image.at(x, y)];
    return std::max_element(counts.begin(), counts.end(),
                            [](auto &a, auto &b) { return a.second < b.second; })
        ->first;
}

// How far the picture is from the screen at its best place in the area: the mean difference of a colour
// channel, 0 to 255.
double bestDistance(const ScreenImage &screen, const Rgb24 &picture)
{
    double best = std::numeric_limits<double>::max();
    for (int top = 0; top + picture.height <= screen.height; ++top)
        for (int left = 0; left + picture.width <= screen.width; ++left) {
            double sum = 0;
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x) {
                    const unsigned pixel = screen.at(left + x, top + y);
                    const double shown[3] = {static_cast<double>((pixel >> 16) & 0xFF),
                                             static_cast<double>((pixel >> 8) & 0xFF),
                                             static_cast<double>(pixel & 0xFF)};
                    for (int c = 0; c < 3; ++c)
                        sum += std::abs(shown[c] - picture.at(x, y)[c]);
                }
            best = std::min(best, sum / (picture.width * picture.height * 3.0));
        }
    return best;
}

struct IconFit {
    double crisp = 0;   // to the rendering at the device size
    double blownUp = 0; // to the best blown-up rendering at the logical size
    std::string describe() const
    {
        std::ostringstream text;
        text << "crisp " << crisp << ", blown up " << blownUp;
        return text.str();
    }
};

class HiDpiInput : public ThreeChannelWindowTest {
protected:
    void SetUp() override
    {
        ZandrelWindowTest::SetUp();
        serveThreeChannels();
    }

    // The area (logical pixels) holding an icon of `size` logical pixels, on a display of `scale`, against
    // the icons it may show: how well it matches each kind of rendering.
    IconFit fitIcon(const std::string &what, ScreenRect logicalArea, int scale, int size,
                    const std::vector<std::string> &names)
    {
        constexpr int kRing = 3;
        const ScreenRect area{logicalArea.x * scale - kRing, logicalArea.y * scale - kRing,
                              logicalArea.width * scale + 2 * kRing, logicalArea.height * scale + 2 * kRing};
        const ScreenImage image = x().grab(area);
        x().screenshot(screenshotPath(what), area);
        EXPECT_EQ(image.width, area.width) << what;
        const unsigned background = ringBackground(image, kRing);
        IconFit fit{std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
        const std::filesystem::path folder = home_.home();
        for (const std::string &name : names) {
            fit.crisp = std::min(fit.crisp,
                                 bestDistance(image, renderedIcon(folder, name, size * scale, background)));
            const Rgb24 small = renderedIcon(folder, name, size, background);
            for (const bool smooth : {false, true}) {
                const Rgb24 large = scale == 1 ? small : blownUp(small, smooth);
                fit.blownUp = std::min(fit.blownUp, bestDistance(image, large));
            }
        }
        RecordProperty(what, fit.describe());
        return fit;
    }

    // The main window's channel list rows and tree rows (logical screen rectangles).
    std::vector<SnapshotRecord> rowsWith(const std::string &field)
    {
        std::vector<SnapshotRecord> found;
        const WindowSnapshot s = snap();
        for (const SnapshotRecord *r : s.all("row"))
            if (r->fields.contains(field))
                found.push_back(*r);
        return found;
    }
};

const std::vector<std::string> kFormatIcons{"feed_rss", "feed_rdf", "feed_atom", "feed_qel", "feed_refresh"};

TEST_F(HiDpiInput, AtScaleTwoTheListTreeAndToolBarIconsUseEveryDevicePixel)
{
    startProgram({}, {{"GDK_SCALE", "2"}});
    waitForRowStartingWith("Gamma");
    waitForQuiet();
    screenshot("scale-2");

    // A channel row's format image: 16 logical pixels two in from the row's corner.
    std::optional<SnapshotRecord> channel;
    for (const SnapshotRecord &r : rowsWith("detail"))
        if (!r.flag("selected"))
            channel = r;
    ASSERT_TRUE(channel.has_value()) << snap().source();
    const ScreenRect row = channel->rect();
    const IconFit list = fitIcon("list-icon", {row.x + 2, row.y + 2, 16, 16}, 2, 16, kFormatIcons);
    EXPECT_LT(list.crisp, list.blownUp) << "channel list: " << list.describe();

    // A tree row's image: 16 logical pixels left of its text (and a 4-pixel gap), centred on the row.
    const std::vector<SnapshotRecord> treeRows = rowsWith("expanded");
    ASSERT_FALSE(treeRows.empty()) << snap().source();
    const ScreenRect label = treeRows.front().rect();
    const IconFit tree = fitIcon("tree-icon", {label.x - 22, label.y + (label.height - 16) / 2 - 2, 20, 20},
                                 2, 16, {"library", "folder"});
    EXPECT_LT(tree.crisp, tree.blownUp) << "tree: " << tree.describe();

    // The library pane's New Folder button: its 24-pixel image centred in the button.
    const std::optional<SnapshotRecord> button = tool(kCmdNewFolder);
    ASSERT_TRUE(button.has_value());
    const IconFit bar = fitIcon("tool-icon", button->rect(), 2, 24, {"toolbar_new_folder"});
    EXPECT_LT(bar.crisp, bar.blownUp) << "tool bar: " << bar.describe();
}

TEST_F(HiDpiInput, LargerTextGetsLargerToolBarImages)
{
    startProgram({}, {{"GDK_DPI_SCALE", "1.5"}});
    waitForQuiet();
    screenshot("text-1.5");
    const std::optional<SnapshotRecord> button = tool(kCmdNewFolder);
    ASSERT_TRUE(button.has_value());
    const ScreenRect area = button->rect();
    const ScreenImage image = x().grab(area);
    x().screenshot(screenshotPath("tool-button"), area);
    const unsigned background = ringBackground(image, 1);
    const double at24 = bestDistance(image, renderedIcon(home_.home(), "toolbar_new_folder", 24, background));
    const double at32 = bestDistance(image, renderedIcon(home_.home(), "toolbar_new_folder", 32, background));
    RecordProperty("distance", "32 pixels " + std::to_string(at32) + ", 24 pixels " + std::to_string(at24));
    EXPECT_LT(at32, at24) << "the button's image is not the 32-pixel one: " << at32 << " against " << at24;
}

// The text's columns in a pane: those holding a pixel that differs clearly from the pane's background.
struct Ink {
    int left = -1;
    int right = -1;
    int top = -1;
    int bottom = -1;
    bool any() const { return left >= 0; }
};

Ink inkOf(const ScreenImage &image)
{
    const unsigned background = ringBackground(image, 1);
    Ink ink;
    const auto differs = [background](unsigned pixel) {
        int most = 0;
        for (int shift : {0, 8, 16})
            most = std::max(most, std::abs(static_cast<int>((pixel >> shift) & 0xFF) -
                                           static_cast<int>((background >> shift) & 0xFF)));
        return most > 96;
    };
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (differs(image.at(x, y))) {
                ink.left = ink.left < 0 ? x : std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = ink.top < 0 ? y : std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

TEST_F(HiDpiInput, LargerTextKeepsEveryStatusPaneAndItsText)
{
    startProgram({}, {{"GDK_DPI_SCALE", "1.5"}});
    waitForQuiet();
    const WindowSnapshot s = snap();
    const SnapshotRecord *frame = s.window("Zandrel");
    ASSERT_NE(frame, nullptr);
    const std::vector<const SnapshotRecord *> panes = s.of(*frame, "status");
    ASSERT_EQ(panes.size(), 4u) << s.source();
    EXPECT_EQ(panes[0]->text("text"), "Ready");
    const ScreenRect window = frame->rect();
    for (const SnapshotRecord *pane : panes) {
        const std::string text = pane->text("text");
        SCOPED_TRACE("pane " + pane->text("pane") + " \"" + text + "\"");
        const ScreenRect rect = pane->rect();
        x().screenshot(screenshotPath("status-pane-" + pane->text("pane")), rect);
        ASSERT_GT(rect.width, 0);
        EXPECT_LE(rect.x + rect.width, window.x + window.width + 1) << "the pane lies past the window's edge";
        if (text.empty())
            continue;
        const Ink ink = inkOf(x().grab(rect));
        ASSERT_TRUE(ink.any()) << "the pane shows no text";
        // The text ends clear of the pane's right border: not cut there, and not shortened to fit.
        EXPECT_LE(ink.right, rect.width - 5) << "text reaches the pane's edge";
        // A word cut short to "Re..." is barely wider than high; "Ready" and the counts are long words.
        EXPECT_GE(ink.right - ink.left, 2 * (ink.bottom - ink.top + 1)) << "the text looks shortened";
    }
}

TEST_F(HiDpiInput, ATreeNameCutByThePaneShowsWholeInItsTip)
{
    startProgram({}, {{"GDK_DPI_SCALE", "1.5"}});
    const std::string newsRow = waitForRowStartingWith("News");
    clickRow(newsRow);
    x().key("F2");
    XSession::settle(300ms);
    const std::string name = "News of the whole wide world, gathered every morning";
    x().key("ctrl+a");
    x().type(name);
    x().key("Return");
    const std::string longRow = waitForRowStartingWith("News of the whole");
    waitForQuiet();
    const std::optional<SnapshotRecord> cut = row(longRow);
    ASSERT_TRUE(cut.has_value());
    const WindowSnapshot shown = snap();
    const SnapshotRecord *tree = shown.find("control", {{"name", "treeCtrl"}});
    ASSERT_NE(tree, nullptr);
    ASSERT_GT(cut->rect().x + cut->rect().width, tree->rect().x + tree->rect().width)
        << "the name fits the pane: nothing to show";

    x().hover({cut->rect().x + 20, cut->rect().centre().y});
    waitUntil(
        [&](const WindowSnapshot &s) {
            for (const SnapshotRecord *tip : s.all("gtkitem", {{"kind", "label"}}))
                if (tip->text("label") == longRow)
                    return true;
            return false;
        },
        "the tip with the whole name");
    screenshot("tree-tip");

    // A name seen whole shows no tip.
    x().move({5, 1000});
    XSession::settle(300ms);
    const std::string library = waitForRowStartingWith("Library");
    const std::optional<SnapshotRecord> whole = row(library);
    ASSERT_TRUE(whole.has_value());
    x().hover({whole->rect().x + 5, whole->rect().centre().y});
    XSession::settle(1500ms);
    const WindowSnapshot hovered = snap();
    for (const SnapshotRecord *tip : hovered.all("gtkitem", {{"kind", "label"}}))
        EXPECT_NE(tip->text("label"), library);
}

} // namespace
} // namespace zandrel::test
