// The windows the real-input test of the pseudo-translation cannot open by a click (the database error,
// the progress window's texts), made in-process under the build's pseudo-translation: every label and
// title they show comes from the catalogue (tests/support/pseudo_text.h). Text fields hold the error's
// own data and are not read.
#include "foundation/translation.h"
#include "model/db/zdb_exception.h"
#include "tests/support/pseudo_text.h"
#include "tests/support/unset_environment.h"
#include "tests/ui/gui/gui_pump.h"
#include "tests/ui/gui/modal_answer.h"
#include "tests/ui/logic/headline_fixtures.h"
#include "ui/logic/headline_page_model.h"
#include "ui/progress_dialog.h"
#include "ui/zdb_exception_dialog.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using zandrel::test::escapesCatalogue;

// Every title and label of the window and its children that escapes the catalogue; stock buttons (their
// labels are the toolkit's) and text fields (their values are data) are not read.
void collectEscaped(wxWindow &window, std::vector<std::string> &found)
{
    const bool stockButton = window.GetId() == wxID_OK || window.GetId() == wxID_CANCEL;
    if (dynamic_cast<wxTextCtrl *>(&window) == nullptr && !stockButton) {
        const std::string label = window.GetLabel().utf8_string();
        if (escapesCatalogue(label))
            found.push_back(wxString(window.GetClassInfo()->GetClassName()).utf8_string() + ": " + label);
    }
    for (wxWindow *child : window.GetChildren())
        collectEscaped(*child, found);
}

std::vector<std::string> escapedTexts(wxWindow &window)
{
    std::vector<std::string> found;
    collectEscaped(window, found);
    return found;
}

// Messages in the pseudo-translation for the test's scope; the C locale (English) again afterwards.
class PseudoTranslation : public testing::Test {
protected:
    void SetUp() override
    {
        const std::filesystem::path folder = ZANDREL_PSEUDO_LOCALEDIR;
        if (!std::filesystem::exists(folder / "de/LC_MESSAGES/zandrel3.mo"))
            GTEST_SKIP() << "the pseudo-translation is not built (target translations)";
        saved_ = std::setlocale(LC_MESSAGES, nullptr);
        if (std::setlocale(LC_MESSAGES, "de_DE.UTF-8") == nullptr)
            GTEST_SKIP() << "the locale de_DE.UTF-8 is not generated (scripts/setup.sh makes it)";
        ::setenv("LANGUAGE", "de", 1);
        bindTranslations(folder);
        ASSERT_EQ(translate("Close"), "⟦Close⟧");
    }
    void TearDown() override
    {
        if (!saved_.empty())
            std::setlocale(LC_MESSAGES, saved_.c_str());
    }

    zandrel::test::UnsetEnvironment language_{"LANGUAGE"};
    std::string saved_;
};

TEST_F(PseudoTranslation, TheDatabaseErrorDialogShowsTranslatedTexts)
{
    const ZdbException error(5, "database is locked", "zdb", 184, "Zdb::clear_channel");
    std::vector<std::string> escaped;
    wxString title;
    bool explained = false;
    zandrel::test::ModalAnswer answer([&](wxDialog &dialog) {
        title = dialog.GetTitle();
        escaped = escapedTexts(dialog);
        explained = dialog.FindWindowByLabel("⟦Database operation failed.⟧") != nullptr;
        zandrel::test::clickId(dialog, wxID_OK);
    });
    showZdbException(nullptr, error);
    ASSERT_TRUE(answer.answered());
    EXPECT_FALSE(escapesCatalogue(title.utf8_string())) << title;
    EXPECT_TRUE(explained);
    EXPECT_EQ(escaped, std::vector<std::string>());
}

TEST_F(PseudoTranslation, TheProgressWindowShowsTranslatedTexts)
{
    wxWeakRef<wxFrame> frame = new wxFrame(nullptr, wxID_ANY, "frame", wxPoint(40, 30), wxSize(700, 500));
    frame->Show();
    auto *dialog = new CProgressDialog();
    ASSERT_TRUE(dialog->Create(frame));
    EXPECT_FALSE(escapesCatalogue(dialog->GetTitle().utf8_string())) << dialog->GetTitle();
    // Loading the library, upgrading data, any other work.
    for (int kind : {0, 1, 7}) {
        dialog->SetText(kind);
        EXPECT_TRUE(dialog->textControl()->GetLabel().StartsWith(wxString::FromUTF8("⟦"))) << kind;
        EXPECT_EQ(escapedTexts(*dialog), std::vector<std::string>()) << kind;
    }
    frame->Destroy();
    zandrel::test::pumpFor(50ms);
}

// The headline page's own link texts (lock, delete, menu, the item's "More...") come from the catalogue;
// the item's title is the feed's.
TEST_F(PseudoTranslation, TheHeadlinePageLinksAreTranslated)
{
    zandrel::test::TempLibrary library;
    library.addItem("Headline one", 1170493507);
    const std::string html = HeadlinePageModel().buildPage(library.db(), library.channel());

    for (const char *link : {"⟦Delete⟧</a>", "⟦Menu⟧</a>", "⟦More...⟧</span>", "⟦Lock ⟧</a>"})
        EXPECT_NE(html.find(std::string(">") + link), std::string::npos) << link << "\n" << html;
    for (const char *english : {">Delete<", ">Menu<", ">More...<", ">Lock <"})
        EXPECT_EQ(html.find(english), std::string::npos) << english << "\n" << html;
}

} // namespace
