#pragma once
#include <cstdint>
#include <vector>

namespace updater {

enum PhaseKind : std::int32_t {
    PhaseDownload = 0,
    PhaseBackup = 1,
    PhaseInstall = 2,
    PhaseCleanTemp = 3,
    PhaseDeleteBackup = 4,
    PhaseFinish = 5,
};

struct ProgressPhase {
    std::uint32_t total = 0;
    std::uint32_t done = 0;
    PhaseKind kind = PhaseDownload;
};

// One percentage over a sequence of phases of unequal size: each phase takes an equal share of 100, and
// within the current phase the share grows with done / total.
class ProgressTracker {
public:
    void clear() { *this = ProgressTracker(); }
    void addPhase(std::uint32_t total, PhaseKind kind) { phases_.push_back({total, 0, kind}); }
    std::size_t phaseCount() const { return phases_.size(); }
    // Moves to the next phase, never past the last one.
    void nextPhase();
    // Sets done of the current phase, at most its total.
    void setDone(std::uint32_t done);
    // Marks the current phase complete.
    void completePhase();
    // One unit of work: moves on first when the current phase is complete and not the last.
    void step();
    std::uint16_t percent() const;
    // The kind of the current phase; PhaseDownload when there are none.
    PhaseKind currentKind() const;

private:
    std::vector<ProgressPhase> phases_;
    std::size_t current_ = 0;
};

} // namespace updater
