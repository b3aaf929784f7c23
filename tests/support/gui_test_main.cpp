// main() of the display test programs: starts wx (GTK) before the tests and routes wx's log and assert
// messages to stderr, so that no modal box ever blocks a test run under Xvfb; a wx assertion fails the
// test that set it off.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>

namespace {

void failOnAssert(const wxString &file, int line, const wxString &func, const wxString &cond,
                  const wxString &msg)
{
    std::fprintf(stderr, "wx assertion %s:%d %s: %s %s\n", file.utf8_str().data(), line,
                 func.utf8_str().data(), cond.utf8_str().data(), msg.utf8_str().data());
    // A failed assertion of the toolkit is a fault of the window under test.
    ADD_FAILURE() << "wx assertion at " << file.utf8_str().data() << ":" << line << ": "
                  << cond.utf8_str().data() << " " << msg.utf8_str().data();
}

} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    // CTest lists the tests where there is no display; listing needs no toolkit.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    wxApp::SetInstance(new wxApp());
    wxInitializer initializer(argc, argv);
    if (!initializer.IsOk()) {
        std::fprintf(stderr, "cannot start wx (is there a display?)\n");
        return 1;
    }
    wxSetAssertHandler(failOnAssert);
    wxLog::SetActiveTarget(new wxLogStderr());
    return RUN_ALL_TESTS();
}
