/*
 * Keeps a per-entry tally of self time for nested Enter/Leave brackets, with one stack of open
 * frames per calling thread, all under one mutex. Enter charges the caller's open frame up to now,
 * finds or creates the entry for the file text and function pointer, and pushes a frame whose
 * clock starts after the measured resume cost. Leave charges the top frame and restarts the clock
 * of the frame beneath it. The default constructor times empty brackets first to derive the
 * suspend and resume corrections. Report sorts the entries by self time and formats every duration
 * through TimeText.
 */
#include "foundation/hw_profile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <fmt/format.h>

namespace {

// Calibration entries share this file text and line -1. computeCorrections and Enter tell them
// apart only by the first letter of the function text ('s', 'r', 'c'), so these three labels must
// keep distinct first letters.
constexpr const char *calibrationFile = "***Calibrate***";
constexpr const char *suspendLabel = "suspend time";
constexpr const char *resumeLabel = "resume time";
constexpr const char *calibrationLabel = "calibration";
// Each round enters and leaves the suspend and resume entries once, so their averages come from
// this many samples.
constexpr int calibrationRounds = 1000;

// Exact arithmetic for durations: ticks times powers of ten stay far below its range.
using Wide = __int128;

// Nanoseconds since the steady clock's epoch; the default constructor pairs it with a frequency of
// 1'000'000'000.
std::int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Counts the decimal digits of the magnitude, at least one: digitsOf(0) is 1 and digitsOf(-123) is
// 3.
int digitsOf(std::int64_t value)
{
    int digits = 1;
    for (; value >= 10 || value <= -10; value /= 10)
        ++digits;
    return digits;
}

// A zero or negative count gives an empty string, so a field wider than its column gets no
// padding.
std::string blanks(int count)
{
    return count > 0 ? std::string(static_cast<std::size_t>(count), ' ') : std::string();
}

} // namespace

// Hashes the file text by content and the function by address, matching Key's equality.
std::size_t CHWProfile::KeyHash::operator()(const Key &key) const
{
    return std::hash<std::string_view>()(key.file) * 31 + std::hash<const void *>()(key.function);
}

CHWProfile::CHWProfile() : CHWProfile(steadyNanoseconds, 1'000'000'000, true)
{
}

// A frequency of zero or below becomes 1, so TimeText never divides by zero. Calibration runs last
// because it calls Enter and Leave through the counter.
CHWProfile::CHWProfile(Counter counter, std::int64_t frequency, bool calibrate)
    : counter_(std::move(counter)), frequency_(frequency > 0 ? frequency : 1)
{
    if (calibrate)
        this->calibrate();
}

CHWProfile::~CHWProfile() = default;

// Nests a resume bracket inside a suspend bracket, with both corrections still zero. The inner
// resume entry times the span between two consecutive counter reads. The outer suspend entry times
// two such spans around the inner pair, so their difference isolates the extra cost of suspending.
void CHWProfile::calibrate()
{
    for (int i = 0; i < calibrationRounds; ++i) {
        Enter(calibrationFile, -1, suspendLabel);
        Enter(calibrationFile, -1, resumeLabel);
        Leave();
        Leave();
    }
    // Entering this one works out the corrections from the two above.
    Enter(calibrationFile, -1, calibrationLabel);
    // The calibration entry keeps line -1, so Report leaves its time out.
    Leave();
}

// Takes the average per call of the two calibration entries, found by line -1 and first letter.
// Entries with no calls are skipped, which rules out division by zero, and a missing average stays
// 0. Example: suspend averages 90 ticks and resume 40, giving resumeCost_ 40 and suspendCost_ 50.
void CHWProfile::computeCorrections()
{
    std::int64_t resume = 0;
    std::int64_t suspend = 0;
    for (const Entry &entry : entries_) {
        if (entry.line != -1 || entry.calls == 0)
            continue;
        if (entry.function[0] == 'r')
            resume = entry.total / entry.calls;
        else if (entry.function[0] == 's')
            suspend = entry.total / entry.calls;
    }
    resumeCost_ = resume;
    suspendCost_ = suspend - resume;
}

void CHWProfile::Enter(const char *file, int line, const char *function)
{
    std::lock_guard lock(mutex_);
    const std::int64_t now = counter_();
    std::vector<Frame> &stack = stacks_[std::this_thread::get_id()];
    // The caller's frame is charged up to now, less the measured cost of suspending, which falls
    // inside its span.
    if (!stack.empty())
        stack.back().entry->total += now - stack.back().start - suspendCost_;

    // A new key inserts a null pointer, which is then replaced by the new entry's address. A deque
    // keeps earlier entries at their addresses as it grows, so the index and open frames can point
    // into it.
    Entry *&entry = index_[Key{file, function}];
    if (entry == nullptr)
        entry = &entries_.emplace_back(Entry{file, line, function});
    // The start is set last, so the work below is not charged to this frame.
    stack.push_back(Frame{entry, 0});

    // Entering the calibration entry computes the corrections before its clock starts, so they
    // apply from this call on.
    if (line == -1 && function[0] == 'c')
        computeCorrections();
    ++entry->calls;
    // The clock starts resumeCost_ ticks late, so the overhead after this counter read is not
    // charged to the entry.
    stack.back().start = now + resumeCost_;
}

void CHWProfile::Leave()
{
    std::lock_guard lock(mutex_);
    leaveLocked(counter_());
}

// Charges the calling thread's top frame up to now, pops it, and restarts the frame beneath at now
// so that frame's self time excludes the inner operation. A thread without a stack returns at
// once. An emptied stack is erased, so stacks_ holds only threads with open frames, and Clear's
// loop depends on this to end.
void CHWProfile::leaveLocked(std::int64_t now)
{
    const auto it = stacks_.find(std::this_thread::get_id());
    if (it == stacks_.end())
        return;
    std::vector<Frame> &stack = it->second;
    if (!stack.empty()) {
        stack.back().entry->total += now - stack.back().start;
        stack.pop_back();
    }
    if (stack.empty())
        stacks_.erase(it);
    else
        stack.back().start = now;
}

void CHWProfile::Clear()
{
    std::lock_guard lock(mutex_);
    // The calling thread's frames are closed as Leave would close them; other threads' frames are dropped
    // with the entries they point to, and their later Leave finds nothing open.
    const std::int64_t now = counter_();
    while (stacks_.contains(std::this_thread::get_id()))
        leaveLocked(now);
    stacks_.clear();
    index_.clear();
    // Entries go last, after the index and the frames that point into them.
    entries_.clear();
}

std::int64_t CHWProfile::resumeCost() const
{
    std::lock_guard lock(mutex_);
    return resumeCost_;
}

void CHWProfile::Dump(int limit)
{
    const std::string report = Report(limit);
    std::fwrite(report.data(), 1, report.size(), stderr);
}

std::string CHWProfile::Report(int limit) const
{
    std::lock_guard lock(mutex_);
    if (entries_.empty())
        return "\n=========== Profile empty ============\n";
    std::string out = "\n=========== Profile ==================\n";

    // Largest first; among equal totals the older entry first.
    std::vector<const Entry *> sorted;
    std::int64_t grand = 0;
    for (const Entry &entry : entries_) {
        // Calibration entries (negative line) are kept out of both the list and the grand total.
        if (entry.line < 0)
            continue;
        sorted.push_back(&entry);
        // A total pushed below zero by the suspend correction counts as zero.
        grand += std::max<std::int64_t>(entry.total, 0);
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Entry *a, const Entry *b) { return a->total > b->total; });

    // With limit 20 and a grand total of 1000 ticks, the target is 950, so entries are listed
    // until at least 950 ticks are covered. With limit < 0 the count is capped at -limit when that
    // is fewer than the entries.
    std::int64_t target = grand;
    std::size_t maxShown = sorted.size();
    if (limit >= 1)
        target = grand - grand / limit;
    else if (limit < 0 && static_cast<std::size_t>(-static_cast<std::int64_t>(limit)) < sorted.size())
        maxShown = static_cast<std::size_t>(-static_cast<std::int64_t>(limit));
    std::size_t shown = 0;
    std::int64_t shownTotal = 0;
    // Every mode stops once the shown time reaches its target, so zero-time entries at the tail
    // are not listed, and with a grand total of 0 nothing is listed.
    while (shown < maxShown && shownTotal < target) {
        shownTotal += std::max<std::int64_t>(sorted[shown]->total, 0);
        ++shown;
    }

    std::size_t fileWidth = 0;
    for (std::size_t i = 0; i < shown; ++i)
        fileWidth = std::max(fileWidth, std::strlen(sorted[i]->file));
    for (std::size_t i = 0; i < shown; ++i) {
        const Entry &entry = *sorted[i];
        const std::int64_t total = std::max<std::int64_t>(entry.total, 0);
        // Aligns the index column: the widest file name plus six, less this entry's file length
        // and line digits.
        const int pad = static_cast<int>(fileWidth) - static_cast<int>(std::strlen(entry.file)) -
                        digitsOf(entry.line) + 6;
        // Wide keeps total * 100 from overflowing before the division, and a zero grand total
        // gives 0 %.
        const std::int64_t share = grand > 0 ? static_cast<std::int64_t>(Wide{total} * 100 / grand) : 0;
        out += fmt::format("{}({}):{}{}:\t{}x{}\t{} \t{} \t{}%\t{}\n", entry.file, entry.line, blanks(pad), i,
                           entry.calls, blanks(6 - digitsOf(entry.calls)),
                           TimeText(total, entry.calls, frequency_), TimeText(total, 1, frequency_), share,
                           entry.function);
    }
    out += "Total: \t" + TimeText(grand, 1, frequency_);
    if (shown < sorted.size())
        out += fmt::format(" ({} not-shown-items {})", sorted.size() - shown,
                           TimeText(grand - shownTotal, 1, frequency_));
    out += "\n======================================\n";
    return out;
}

// Works per operation by making second equal to frequency × n, so ticks are never divided by n
// first. Spans over ten hours print as whole hours, from one hour as hours:minutes, and from one
// minute as :minutes:seconds. Shorter spans go to the significant-digit loop.
std::string CHWProfile::TimeText(std::int64_t ticks, std::int64_t n, std::int64_t frequency)
{
    const Wide span = std::max<Wide>(ticks, 0);
    const Wide second = Wide{std::max<std::int64_t>(frequency, 1)} * std::max<std::int64_t>(n, 1);
    const Wide minute = second * 60;
    const Wide hour = minute * 60;
    if (span > hour * 10)
        return fmt::format("{}h", static_cast<std::int64_t>(span / hour));
    if (span >= hour) {
        const auto hours = static_cast<std::int64_t>(span / hour);
        return fmt::format("{}:{:02d}", hours, static_cast<std::int64_t>((span - hours * hour) / minute));
    }
    if (span >= minute) {
        const auto minutes = static_cast<std::int64_t>(span / minute);
        return fmt::format(":{:02d}:{:02d}", minutes,
                           static_cast<std::int64_t>((span - minutes * minute) / second));
    }
    // Three significant digits: scale by ten until the whole part has three digits; every third step
    // moves to the next smaller unit.
    static constexpr const char *units[] = {"s", "ms", "µs", "ns", "ps", "fs"};
    // Example: 2500 ticks at 1e9 per second need k = 8 to reach 2.5e11 ≥ 1e11. The whole part is
    // then 250, and 8 % 3 = 2 decimals give "2.50", with units[2], for "2.50µs".
    Wide scaled = span * 10;
    int k = 1;
    while (scaled < second * 100) {
        scaled *= 10;
        // A span that cannot reach three digits within 18 steps, zero included, prints as "0".
        if (++k >= 18)
            return "0";
    }
    std::string digits = std::to_string(static_cast<std::int64_t>(scaled / second));
    if (const int decimals = k % 3; decimals > 0)
        digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
    return digits + units[k / 3];
}

CHWProfile &theProfiler()
{
    // Never destroyed: the database layer may still time operations while static objects go away.
    static CHWProfile *const profiler = new CHWProfile;
    return *profiler;
}
