// The updater started under the build's pseudo-translation (po/pseudo: every line of every text of the
// catalogue between "⟦" and "⟧"): its title and every label of its list of updates
// come from the catalogue (tests/support/pseudo_text.h). Not the updater's own texts: the packages'
// names, versions, sizes and descriptions (the publisher's catalogue) and the toolkit's stock buttons.
#include "tests/support/pseudo_text.h"
#include "tests/updater/input/updater_window_test.h"

#include <set>

namespace updater::test {
namespace {

class UpdaterPseudoTranslationInput : public UpdaterWindowTest {
protected:
    void SetUp() override
    {
        UpdaterWindowTest::SetUp();
        if (!std::filesystem::exists(std::filesystem::path(ZANDREL_PSEUDO_LOCALEDIR) /
                                     "de/LC_MESSAGES/zandrel3.mo"))
            GTEST_SKIP() << "the pseudo-translation is not built (target translations)";
    }

    // Every label of the shown window with this title that escapes the catalogue.
    std::vector<std::string> escapedLabels(const std::string &windowTitle)
    {
        const WindowSnapshot s = snap();
        const SnapshotRecord *window = s.window(windowTitle);
        if (window == nullptr)
            return {"no window " + windowTitle};
        std::vector<std::string> found;
        for (const SnapshotRecord *control : s.of(*window, "control")) {
            if (!control->flag("shown") || control->text("class") == "wxTextCtrl")
                continue;
            if (zandrel::test::escapesCatalogue(control->text("label"), kPublished))
                found.push_back(control->describe());
        }
        return found;
    }

    static constexpr const char *kTitle = "⟦Dovudev/UD⟧";
    // What the publisher's catalogue names (ReleaseServer::standardRelease).
    const std::set<std::string> kPublished = {"Core", "Zandrel"};
};

TEST_F(UpdaterPseudoTranslationInput, TheListOfUpdatesShowsTranslatedTexts)
{
    Release release = ReleaseServer::standardRelease();
    release.pop_back();
    release_.publish(release);
    startUpdater({{"LANG", "de_DE.UTF-8"},
                  {"LC_ALL", ""},
                  {"LC_MESSAGES", ""},
                  {"LANGUAGE", "de"},
                  {"ZANDREL_LOCALEDIR", ZANDREL_PSEUDO_LOCALEDIR}});
    waitUntil(
        [](const WindowSnapshot &s) {
            return s.window(kTitle) != nullptr &&
                   s.find("control", {{"label", "⟦Install 1 item⟧"}}) != nullptr;
        },
        "the list of updates");
    zandrel::test::XSession::settle(300ms);
    x().screenshot(screenshotPath("offer"));
    EXPECT_EQ(escapedLabels(kTitle), std::vector<std::string>());
    x().key("Escape");
    EXPECT_EQ(program().waitForExit(15s), 0) << program().output();
}

} // namespace
} // namespace updater::test
