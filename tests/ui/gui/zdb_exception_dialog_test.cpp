/*
 * Checks that showZdbException opens a modal dialog whose title and five read-only fields show
 * each part of a ZdbException. A ModalAnswer callback reads the fields while the dialog runs and
 * closes it with OK, so the call returns.
 */
#include "ui/zdb_exception_dialog.h"

#include "tests/ui/gui/modal_answer.h"
#include "ui/res/dialog_resources.h"

#include <gtest/gtest.h>

#include <wx/textctrl.h>

#include <map>

namespace {

TEST(ZdbExceptionDialog, ShowsEveryFieldOfTheError)
{
    // The message carries a byte that is not UTF-8: it shows as a replacement character, not as nothing.
    const ZdbException error(5, "database is locked \xff", "zdb", 184, "Zdb::clear_channel");
    std::map<int, std::string> shown;
    wxString title;
    // The callback copies the values into shown and title because the checks run only after
    // showZdbException has returned.
    zandrel::test::ModalAnswer answer([&](wxDialog &dialog) {
        title = dialog.GetTitle();
        auto &box = dynamic_cast<CZdbExceptionDialog &>(dialog);
        for (int id : {kIdZdbFile, kIdZdbLine, kIdZdbCode, kIdZdbFunction, kIdZdbMessage}) {
            shown[id] = box.field(id)->GetValue().utf8_string();
            EXPECT_FALSE(box.field(id)->IsEditable());
        }
        zandrel::test::clickId(dialog, wxID_OK);
    });
    showZdbException(nullptr, error);
    // Without this check, a callback that never ran would show up only as empty strings in the
    // checks below.
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(title, "Zandrel Database Exception");
    EXPECT_EQ(shown[kIdZdbFile], "zdb");
    EXPECT_EQ(shown[kIdZdbLine], "184");
    EXPECT_EQ(shown[kIdZdbCode], "5");
    EXPECT_EQ(shown[kIdZdbFunction], "Zdb::clear_channel");
    EXPECT_EQ(shown[kIdZdbMessage], "database is locked \xEF\xBF\xBD");
}

} // namespace
