// The Preferences dialog refuses what cannot work, as a user meets it: a proxy address that is no address
// and a font size of letters keep the dialog open on Close, each refusal shown next to its field, within
// the dialog's width and readable in every theme, and nothing is stored until the values are mended.
#include "tests/ui/input/library_window_test.h"
#include "tests/ui/input/theme_params.h"

#include "foundation/theme_colours.h"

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
    const WindowSnapshot first = snap();
    const SnapshotRecord *opened = first.window("Preferences");
    ASSERT_NE(opened, nullptr);
    const int openedWidth = opened->rect().width;
    clickControl("Preferences", "Close");
    waitUntil([&](const WindowSnapshot &) { return messageNextTo(proxyMessage, kIdProxyUrl); },
              "the proxy refusal next to the address");
    EXPECT_TRUE(messageNextTo(sizeMessage, kIdFontSize));
    screenshot("refused");
    // The messages go onto more lines: the dialog keeps its width and does not jump.
    const WindowSnapshot after = snap();
    const SnapshotRecord *refused = after.window("Preferences");
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->rect().width, openedWidth);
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

// A refusal stands out from the dialog under a light, a dark and a high-contrast theme (4.5:1 or more).
class PrefsRefusalTheme : public PrefsDialogInput, public testing::WithParamInterface<const char *> {};

TEST_P(PrefsRefusalTheme, ARefusalReadsOnTheDialog)
{
    makeLibrary();
    startProgram({}, {{"GTK_THEME", GetParam()}});
    x().key("ctrl+comma");
    waitForWindow("Preferences");
    retype("Preferences", kIdFontSize, "abc");
    clickControl("Preferences", "Close");
    const std::string sizeMessage = kTextFontSizeBad;
    waitUntil([&](const WindowSnapshot &) { return messageNextTo(sizeMessage, kIdFontSize); },
              "the size refusal next to its field");
    waitForQuiet();
    const std::optional<SnapshotRecord> label = control("Preferences", sizeMessage);
    ASSERT_TRUE(label.has_value());
    const std::vector<TextPiece> pieces = textPieces(x().grab(label->rect()));
    EXPECT_GE(pieces.size(), 3U) << "no text found in the message";
    for (const TextPiece &piece : pieces)
        EXPECT_GE(piece.contrast, kReadableContrast)
            << "text at " << piece.x << "," << piece.y << " is " << piece.colour;
    screenshot("refused");
}

INSTANTIATE_TEST_SUITE_P(Themes, PrefsRefusalTheme, checkedThemes(), themeParamName);

} // namespace
} // namespace zandrel::test
