/*
 * Checks CDirDialog without a user. prepareInitialSelection is tested on a table of paths. Browse
 * is driven by ScriptedDirDialog, which overrides showChooser to record how the chooser was opened
 * and to return queued answers. Browse's result and path() are then compared with what was shown,
 * including the reopening that follows a folder refused by OnSelectionChanged. The last test runs
 * the real chooser and closes it from inside its own modal loop.
 */
#include "foundation/zk/dir_dialog.h"

#include <gtest/gtest.h>

#include <ostream>

#include <deque>
#include <vector>
#include <wx/app.h>
#include <wx/evtloop.h>

namespace zandrel {
namespace {

// One table row: the text given to prepareInitialSelection and the text it must return.
struct SelectionCase {
    std::string given;
    std::string prepared;
};

// Keeps the case's name, not its bytes, in the test listing.
void PrintTo(const SelectionCase &c, std::ostream *os)
{
    *os << '"' << c.given << '"';
}

class InitialSelection : public testing::TestWithParam<SelectionCase> {};

TEST_P(InitialSelection, LosesTrailingBlanksAndOneSeparator)
{
    EXPECT_EQ(CDirDialog::prepareInitialSelection(GetParam().given), GetParam().prepared);
}

// Trailing blanks go first, then one separator: "channels//" keeps one slash, "/" stays as it is,
// and blanks alone give an empty string.
INSTANTIATE_TEST_SUITE_P(Selections, InitialSelection,
                         testing::Values(SelectionCase{"/home/u/channels/", "/home/u/channels"},
                                         SelectionCase{"/home/u/channels/  ", "/home/u/channels"},
                                         SelectionCase{"/home/u/channels//", "/home/u/channels/"},
                                         SelectionCase{"/home/u/channels", "/home/u/channels"},
                                         SelectionCase{"/", "/"}, SelectionCase{"   ", ""}));

// Stands in for the user: records what the chooser was shown with and answers from a list.
class ScriptedDirDialog : public CDirDialog {
public:
    struct Shown {
        std::string caption;
        std::string prompt;
        std::string start;
    };

    // One answer is taken from the front for each showing, in order; nullopt makes that showing
    // end with no folder, as a cancel does.
    std::deque<std::optional<std::string>> answers;
    std::vector<Shown> shown;
    std::vector<std::string> refused;

    // Refuses any path ending in "/empty", recording it and setting the status text; the tests
    // below show that Browse then opens the chooser again.
    bool OnSelectionChanged(const std::string &path, std::string &status) override
    {
        if (path.ends_with("/empty")) {
            refused.push_back(path);
            status = "No channel files in this folder";
            return false;
        }
        return true;
    }

protected:
    // Records the caption, prompt and start folder of each showing, then returns and removes the
    // next queued answer.
    std::optional<std::string> showChooser(wxWindow *, const std::string &caption, const std::string &prompt,
                                           const std::string &start) override
    {
        shown.push_back({caption, prompt, start});
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

TEST(DirDialog, ChosenFolderBecomesPath)
{
    ScriptedDirDialog dialog;
    dialog.setWindowTitle("Choose Channel Folder");
    dialog.setPrompt("Select a directory containing channel files");
    dialog.setInitialSelection("/home/u/channels/");
    dialog.answers = {std::string("/home/u/channels/news")};

    ASSERT_TRUE(dialog.Browse(nullptr));
    EXPECT_EQ(dialog.path(), "/home/u/channels/news");
    ASSERT_EQ(dialog.shown.size(), 1u);
    EXPECT_EQ(dialog.shown[0].caption, "Choose Channel Folder");
    EXPECT_EQ(dialog.shown[0].prompt, "Select a directory containing channel files");
    // The start is the initial selection after prepareInitialSelection, so its trailing separator
    // is gone.
    EXPECT_EQ(dialog.shown[0].start, "/home/u/channels");
}

TEST(DirDialog, EmptyPromptReadsOpenAndRootFolderIsTheStart)
{
    ScriptedDirDialog dialog;
    dialog.setRootFolder("/srv/feeds");
    dialog.answers = {std::nullopt};

    EXPECT_FALSE(dialog.Browse(nullptr));
    EXPECT_EQ(dialog.path(), "");
    ASSERT_EQ(dialog.shown.size(), 1u);
    // With no title or prompt set, both the caption and the prompt read "Open".
    EXPECT_EQ(dialog.shown[0].caption, "Open");
    EXPECT_EQ(dialog.shown[0].prompt, "Open");
    EXPECT_EQ(dialog.shown[0].start, "/srv/feeds");
}

TEST(DirDialog, RefusedFolderOpensChooserAgainWithStatus)
{
    ScriptedDirDialog dialog;
    dialog.setShowStatus(true);
    dialog.answers = {std::string("/data/empty"), std::string("/data/full")};

    ASSERT_TRUE(dialog.Browse(nullptr));
    EXPECT_EQ(dialog.path(), "/data/full");
    EXPECT_EQ(dialog.refused, std::vector<std::string>{"/data/empty"});
    ASSERT_EQ(dialog.shown.size(), 2u);
    // The second showing starts at the refused folder and, with setShowStatus on, shows the
    // refusal's status in place of the prompt.
    EXPECT_EQ(dialog.shown[1].start, "/data/empty");
    EXPECT_EQ(dialog.shown[1].prompt, "No channel files in this folder");
}

TEST(DirDialog, CancelAfterRefusalKeepsNoPath)
{
    ScriptedDirDialog dialog;
    dialog.answers = {std::string("/data/empty"), std::nullopt};
    EXPECT_FALSE(dialog.Browse(nullptr));
    EXPECT_EQ(dialog.path(), "");
    ASSERT_EQ(dialog.shown.size(), 2u);
    EXPECT_EQ(dialog.shown[1].prompt, "Open") << "without the status flag the prompt stays";
}

// The real chooser, ended as soon as its modal loop runs. The native chooser is not among the toolkit's
// top-level windows, so the test ends the loop it runs in, as a dismissed chooser would.
TEST(DirDialog, RealChooserDismissedGivesNoPath)
{
    CDirDialog dialog;
    dialog.setInitialSelection("/tmp/");
    bool ranInsideChooser = false;
    // Queued before Browse, so it runs only when an event loop dispatches it. Finding an active
    // loop there means the chooser's modal loop is running, and ending that loop with wxID_CANCEL
    // makes Browse return false.
    wxTheApp->CallAfter([&] {
        if (wxEventLoopBase *loop = wxEventLoopBase::GetActive()) {
            ranInsideChooser = true;
            loop->ScheduleExit(wxID_CANCEL);
        }
    });
    EXPECT_FALSE(dialog.Browse(nullptr));
    EXPECT_TRUE(ranInsideChooser);
    EXPECT_EQ(dialog.path(), "");
}

} // namespace
} // namespace zandrel
