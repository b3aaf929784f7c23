// The Preferences dialog refuses what cannot work, as a user meets it: a proxy address that is no address
// and a font size of letters keep the dialog open on Close, each refusal shown next to its field, and
// nothing is stored until the values are mended.
#include "tests/ui/input/library_window_test.h"

#include "platform/private_profile.h"
#include "ui/res/dialog_resources.h"

namespace zandrel::test {
namespace {

class PrefsDialogInput : public LibraryWindowTest {
protected:
    std::optional<std::string> stored(const char *key)
    {
        return platform::findProfileString("Preferences", key, iniFile());
    }

    // The shown message, and whether it stands next to the field: its top within the field's row or the
    // two rows under it, starting left of the field's right edge.
    bool messageNextTo(const std::string &message, int fieldId)
    {
        const std::optional<SnapshotRecord> label = control("Preferences", message);
        const std::optional<SnapshotRecord> field = controlWithId("Preferences", fieldId);
        if (!label || !field)
            return false;
        const ScreenRect l = label->rect();
        const ScreenRect f = field->rect();
        const bool nearRow = l.y >= f.y - 2 && l.y <= f.y + 3 * f.height;
        const bool nearColumn = l.x < f.x + f.width;
        return nearRow && nearColumn;
    }
};

TEST_F(PrefsDialogInput, ABadProxyAndALetterFontSizeAreRefusedNextToTheirFields)
{
    const std::string proxyMessage = kTextProxyAddressBad;
    const std::string sizeMessage = kTextFontSizeBad;
    startOnLibrary();
    clickMenuTitle("Edit");
    clickMenuItem("Preferences...");
    waitForWindow("Preferences");
    clickControl("Preferences", "Use proxy");
    waitUntil(
        [&](const WindowSnapshot &) {
            const std::optional<SnapshotRecord> url = controlWithId("Preferences", kIdProxyUrl);
            return url && url->flag("enabled");
        },
        "the proxy address enabled");
    retype("Preferences", kIdProxyUrl, "ht!tp://bad host:99999");
    retype("Preferences", kIdFontSize, "abc");
    clickControl("Preferences", "Close");
    waitUntil([&](const WindowSnapshot &) { return messageNextTo(proxyMessage, kIdProxyUrl); },
              "the proxy refusal next to the address");
    EXPECT_TRUE(messageNextTo(sizeMessage, kIdFontSize));
    screenshot("refused");
    EXPECT_TRUE(snap().window("Preferences") != nullptr) << "the dialog stays open";
    EXPECT_NE(stored("UseProxy"), "1");
    EXPECT_NE(stored("FontSizeStr"), "abc");

    // Mended, the values are taken and the refusals go.
    retype("Preferences", kIdProxyUrl, "http://127.0.0.1:3128");
    retype("Preferences", kIdFontSize, "12pt");
    clickControl("Preferences", "Close");
    EXPECT_TRUE(waitForWindowGone("Preferences"));
    EXPECT_EQ(stored("UseProxy"), "1");
    EXPECT_EQ(stored("FontSizeStr"), "12pt");
}

} // namespace
} // namespace zandrel::test
