// The keyboard reaches the main window without a click after the windows that come and go before it:
// the progress of converting an older library at the start, and the message that ends a folder import.
// The shortcuts work through the control that holds the focus, so a window with none would ignore them.
#include "tests/ui/input/import_dialog_ids.h"
#include "tests/ui/input/library_window_test.h"

namespace zandrel::test {
namespace {

class FocusReturnInput : public LibraryWindowTest {
protected:
    // Ctrl+N, as the first key after whatever came before: "Add New Channel" opens.
    void expectCtrlNOpensNewChannel()
    {
        x().key("ctrl+n");
        waitForWindow("Add New Channel");
        x().key("Escape");
        waitForWindowGone("Add New Channel");
    }

    bool treeFocused()
    {
        const WindowSnapshot s = snap();
        for (const SnapshotRecord *control = s.find("control", {{"focus", "1"}}); control != nullptr;
             control = s.parentOf(*control))
            if (control->text("name") == "treeCtrl")
                return true;
        return false;
    }
};

TEST_F(FocusReturnInput, AfterConvertingAnOlderLibraryTheShortcutsWork)
{
    std::filesystem::create_directories(dataFolder());
    std::filesystem::copy_file(ZANDREL_TEST_DATA "/older_library.xml", dataFolder() / "ZandrelLibrary.xml");
    startProgram();
    waitUntil([&](const WindowSnapshot &) { return row("Flat").has_value(); }, "the converted library");
    waitUntil([&](const WindowSnapshot &) { return treeFocused(); }, "the library tree focused");
    screenshot("converted");
    expectCtrlNOpensNewChannel();
}

TEST_F(FocusReturnInput, AfterTheFolderImportsMessageTheShortcutsWork)
{
    const std::filesystem::path folder = home_.home() / "Channels";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(ZANDREL_TEST_DATA "/channel_packed.qelx", folder / "good.qelx");
    writeFile(folder / "broken.qelx", "not a channel file");
    startOnLibrary();
    openFolderPage();
    x().type(folder.string());
    clickId("Add New Channel", kIdNewFolderName);
    x().type("Imported");
    x().key("Return");
    waitForMessage("could not be imported");
    screenshot("message");
    x().key("Return");
    waitUntil(
        [&](const WindowSnapshot &s) {
            return s.find("window", {{"modal", "1"}, {"shown", "1"}}) == nullptr;
        },
        "the message closed");
    waitUntil([&](const WindowSnapshot &) { return row("Imported").has_value(); }, "the imported folder");
    expectCtrlNOpensNewChannel();
}

} // namespace
} // namespace zandrel::test
