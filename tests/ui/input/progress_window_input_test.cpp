// The "Please Wait" window of a library conversion, watched from the start of the program: it never
// sticks out of the screen, and it sits centred over the main window whenever that window has its size.
#include "tests/ui/input/zandrel_window_test.h"

#include "tests/support/layout_check.h"

#include <cstdlib>
#include <optional>

namespace zandrel::test {
namespace {

constexpr int kChannels = 3000;
constexpr int kItemsPerChannel = 60;

// An older library big enough for its loading and conversion to take a few moments: one folder "News"
// with every channel, each with its items.
void writeOlderLibrary(const std::filesystem::path &folder)
{
    std::string library =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZandrelLibrary nextChannelId=\"" +
        std::to_string(kChannels + 1) +
        "\" nextFolderId=\"2\" selFolderId=\"1\">\n<Folders><LibFolder id=\"0\"><Folders>"
        "<LibFolder id=\"-1\" folderName=\"Library\"/><LibFolder id=\"1\" folderName=\"News\">";
    for (int c = 1; c <= kChannels; ++c)
        library += "<ChannelId>" + std::to_string(c) + "</ChannelId>";
    library += "</LibFolder></Folders></LibFolder></Folders>\n";
    std::string content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZandrelContent>\n";
    for (int c = 1; c <= kChannels; ++c) {
        const std::string id = std::to_string(c);
        library +=
            "<NetChannel id=\"" + id + "\" uri=\"http://a.test/" + id + "\" name=\"Net " + id + "\"/>\n";
        content += "<FeedCache ChannelId=\"" + id + "\">";
        for (int i = 1; i <= kItemsPerChannel; ++i) {
            const std::string item = std::to_string(i);
            content += "<FeedItem id=\"" + item + "\" time=\"1000\"><title>Item " + item +
                       "</title><subtitle>s</subtitle><uri>http://a.test/" + id + "/" + item +
                       "</uri></FeedItem>";
        }
        content += "</FeedCache>\n";
    }
    writeFile(folder / "ZandrelLibrary.xml", library + "</ZandrelLibrary>\n");
    writeFile(folder / "ZandrelContent.xml", content + "</ZandrelContent>\n");
    writeFile(folder / "ZandrelHistory.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FeedHistory/>\n");
}

class ProgressWindowInput : public ZandrelWindowTest {};

TEST_F(ProgressWindowInput, TheConversionsWindowStaysOnTheScreenCentredOverTheMainWindow)
{
    writeOlderLibrary(dataFolder());
    launchProgram();
    ASSERT_TRUE(program().started());
    const ScreenRect screen = x().screen();
    int seen = 0;
    std::optional<WindowSnapshot> settled;
    waitUntil(
        [&](const WindowSnapshot &s) {
            const SnapshotRecord *wait = s.window("Please Wait");
            const SnapshotRecord *frame = s.window("Zandrel");
            if (wait != nullptr && frame != nullptr) {
                ++seen;
                EXPECT_TRUE(screen.contains(wait->rect())) << "off the screen:\n" << s.source();
                const ScreenRect main = frame->rect();
                if (main.width >= wait->rect().width && main.height >= wait->rect().height) {
                    if (!settled)
                        screenshot("converting");
                    settled = s;
                }
            }
            if (frame != nullptr)
                for (const SnapshotRecord *row : s.of(*frame, "row"))
                    if (row->text("text").starts_with("News"))
                        return true;
            return false;
        },
        "the converted library in the main window", 120s);
    EXPECT_GT(seen, 0) << "the progress window never showed";
    // The last look while the main window had its size (the window manager has placed both windows by
    // then): the dialog in the main window's middle, its controls whole.
    ASSERT_TRUE(settled.has_value()) << "the main window never had its size while the progress window showed";
    const SnapshotRecord *wait = settled->window("Please Wait");
    const SnapshotRecord *frame = settled->window("Zandrel");
    EXPECT_LE(std::abs(wait->rect().centre().x - frame->rect().centre().x), 1) << settled->source();
    EXPECT_LE(std::abs(wait->rect().centre().y - frame->rect().centre().y), 1) << settled->source();
    EXPECT_TRUE(layoutProblems(*settled, *wait).empty())
        << testing::PrintToString(layoutProblems(*settled, *wait)) << "\n"
        << settled->source();
}

} // namespace
} // namespace zandrel::test
