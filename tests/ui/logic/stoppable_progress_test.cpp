#include "ui/logic/stoppable_progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RecordingProgress : public IProgDlg {
public:
    void Show() override { calls.push_back("show"); }
    void Hide() override { calls.push_back("hide"); }
    void SetRange(unsigned total) override { calls.push_back("range " + std::to_string(total)); }
    void SetPos(unsigned position) override { calls.push_back("pos " + std::to_string(position)); }
    void Step() override { calls.push_back("step"); }
    void SetText(int kind) override { calls.push_back("text " + std::to_string(kind)); }
    std::vector<std::string> calls;
};

// Each call reaches the window (it repaints there) before the stop is noticed, and the work then unwinds
// from its next call on; showing and hiding never throw, so the window is hidden on the way out.
TEST(StoppableProgress, PassesEveryCallOnAndThrowsOnceAStopWasAsked)
{
    RecordingProgress shown;
    bool stop = false;
    StoppableProgress progress(shown, [&stop] { return stop; });
    progress.SetText(1);
    progress.Show();
    progress.SetRange(3);
    progress.SetPos(0);
    progress.Step();
    stop = true;
    EXPECT_THROW(progress.Step(), WorkStopped);
    EXPECT_THROW(progress.SetPos(2), WorkStopped);
    EXPECT_THROW(progress.SetRange(9), WorkStopped);
    EXPECT_THROW(progress.SetText(0), WorkStopped);
    EXPECT_NO_THROW(progress.Hide());
    const std::vector<std::string> want{"text 1", "show",  "range 3", "pos 0",  "step",
                                        "step",   "pos 2", "range 9", "text 0", "hide"};
    EXPECT_EQ(shown.calls, want);
}

} // namespace
