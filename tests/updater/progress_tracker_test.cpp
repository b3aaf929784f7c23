/*
 * Tests ProgressTracker, which splits 100 percent equally among the phases added, counts progress
 * in the current phase as done units over that phase's total, and moves from phase to phase on
 * step, nextPhase or completePhase.
 */
#include "updater/progress_tracker.h"

#include <gtest/gtest.h>

namespace updater {
namespace {

TEST(ProgressTracker, SharesOneHundredEquallyAmongPhases)
{
    ProgressTracker tracker;
    EXPECT_EQ(tracker.percent(), 0);
    tracker.step(); // nothing to step through
    EXPECT_EQ(tracker.percent(), 0);

    // Four phases give 25 points each, whatever their sizes.
    tracker.addPhase(1000, PhaseDownload);
    tracker.addPhase(4, PhaseBackup);
    tracker.addPhase(0, PhaseInstall);
    tracker.addPhase(2, PhaseFinish);
    struct Step {
        const char *what;
        std::function<void()> act;
        unsigned percent;
        PhaseKind kind;
    };
    // Worked through: 500 of 1000 gives 12.5, shown as 12. An overshoot is capped at 25. A step
    // past the full download enters Backup with 1 of 4, so 25 + 6.25 = 31. A step from the empty
    // Install phase goes to Finish with 1 of 2, so 75 + 12.5 = 87.
    const Step steps[] = {
        {"half the bytes", [&] { tracker.setDone(500); }, 12, PhaseDownload},
        {"more bytes than announced", [&] { tracker.setDone(5000); }, 25, PhaseDownload},
        {"a step past a complete phase moves on", [&] { tracker.step(); }, 31, PhaseBackup},
        {"next phase", [&] { tracker.nextPhase(); }, 50, PhaseInstall},
        {"an empty phase counts 0 within", [&] { tracker.setDone(3); }, 50, PhaseInstall},
        {"a step skips an empty phase and counts in the next", [&] { tracker.step(); }, 87, PhaseFinish},
        {"last phase complete", [&] { tracker.completePhase(); }, 100, PhaseFinish},
        {"never past the last phase",
         [&] {
             tracker.nextPhase();
             tracker.step();
         },
         100, PhaseFinish},
    };
    for (const auto &s : steps) {
        s.act();
        EXPECT_EQ(tracker.percent(), s.percent) << s.what;
        EXPECT_EQ(tracker.currentKind(), s.kind) << s.what;
    }
}

} // namespace
} // namespace updater
