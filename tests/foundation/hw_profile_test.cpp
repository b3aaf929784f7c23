#include "foundation/hw_profile.h"

#include <atomic>
#include <semaphore>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One listed line of a report, split at its tabs.
struct ReportLine {
    std::string head; // "file(line):   index:"
    std::string calls;
    std::string perCall;
    std::string total;
    std::string share;
    std::string function;
};

std::vector<ReportLine> listedLines(const std::string &report)
{
    std::vector<ReportLine> lines;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        std::istringstream cellsIn(line);
        for (std::string cell; std::getline(cellsIn, cell, '\t');)
            cells.push_back(cell);
        if (cells.size() == 6)
            lines.push_back({cells[0], cells[1], cells[2], cells[3], cells[4], cells[5]});
    }
    return lines;
}

// A profiler on a counter the test steps by hand, at 1000 ticks a second, without calibration.
class HWProfileTest : public ::testing::Test {
protected:
    std::int64_t now = 0;
    CHWProfile profiler{[this] { return now; }, 1000, false};
};

TEST_F(HWProfileTest, ChargesSelfTimeOnly)
{
    static const char *const outer = "Zdb::get_items";
    static const char *const inner = "Zdb::get_item";
    profiler.Enter("zdb", 10, outer);
    now = 10;
    profiler.Enter("zdb", 20, inner);
    now = 30;
    profiler.Leave();
    now = 35;
    profiler.Leave();

    const std::string report = profiler.Report(0);
    const auto lines = listedLines(report);
    ASSERT_EQ(lines.size(), 2u) << report;
    EXPECT_EQ(lines[0].head, "zdb(20):" + std::string(4, ' ') + "0:");
    EXPECT_EQ(lines[0].calls, "1x     ");
    EXPECT_EQ(lines[0].total, "20.0ms ");
    EXPECT_EQ(lines[0].share, "57%");
    EXPECT_EQ(lines[0].function, inner);
    EXPECT_EQ(lines[1].head, "zdb(10):" + std::string(4, ' ') + "1:");
    EXPECT_EQ(lines[1].total, "15.0ms ");
    EXPECT_EQ(lines[1].share, "42%");
    EXPECT_NE(report.find("Total: \t35.0ms\n"), std::string::npos) << report;
}

TEST_F(HWProfileTest, KeysEntriesByFileTextAndFunctionPointer)
{
    static const char first[] = "Zdb::update";
    static const char copy[] = "Zdb::update";
    // The same file text at another address finds the same entry.
    static const char fileCopy[] = "zdb";
    for (int line : {1, 2, 3}) {
        CHWProfileScope scope(line == 1 ? "zdb" : fileCopy, line, first, profiler);
        now += 100;
    }
    {
        CHWProfileScope scope("zdb", 4, copy, profiler);
        now += 50;
    }
    const auto lines = listedLines(profiler.Report(0));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].head, "zdb(1):" + std::string(5, ' ') + "0:"); // the line of the first call stays
    EXPECT_EQ(lines[0].calls, "3x     ");
    EXPECT_EQ(lines[0].perCall, "100ms ");
    EXPECT_EQ(lines[0].total, "300ms ");
    EXPECT_EQ(lines[1].calls, "1x     ");
}

TEST_F(HWProfileTest, LimitChoosesHowManyEntriesAreListed)
{
    static const char *const names[] = {"f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9"};
    // Totals 1000, 900, ..., 100 ticks: 5500 in all.
    for (int i = 0; i < 10; ++i) {
        CHWProfileScope scope("unit.cpp", i, names[i], profiler);
        now += 1000 - 100 * i;
    }
    struct Case {
        int limit;
        std::size_t listed;
        const char *tail;
    };
    const Case cases[] = {
        {0, 10, "Total: \t5.50s\n======================================\n"},
        {-3, 3, "Total: \t5.50s (7 not-shown-items 2.80s)\n======================================\n"},
        {-10, 10, "Total: \t5.50s\n======================================\n"},
        {-50, 10, "Total: \t5.50s\n======================================\n"},
        // 1/2 of the time may stay out: 1000 + 900 + 800 + 700 = 3400 >= 2750
        {2, 4, "Total: \t5.50s (6 not-shown-items 2.10s)\n======================================\n"},
        {1, 0, "Total: \t5.50s (10 not-shown-items 5.50s)\n======================================\n"},
    };
    for (const Case &c : cases) {
        const std::string report = profiler.Report(c.limit);
        const auto lines = listedLines(report);
        EXPECT_EQ(lines.size(), c.listed) << "limit " << c.limit << "\n" << report;
        EXPECT_TRUE(report.ends_with(c.tail)) << "limit " << c.limit << "\n" << report;
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].function, names[i]);
    }
}

TEST_F(HWProfileTest, EntriesWithoutTimeAreNotListed)
{
    static const char *const busy = "busy";
    static const char *const idle = "idle";
    {
        CHWProfileScope scope("u", 1, idle, profiler);
    }
    {
        CHWProfileScope scope("u", 2, busy, profiler);
        now += 7;
    }
    const std::string report = profiler.Report(0);
    const auto lines = listedLines(report);
    ASSERT_EQ(lines.size(), 1u) << report;
    EXPECT_EQ(lines[0].function, busy);
    EXPECT_NE(report.find("(1 not-shown-items 0)"), std::string::npos) << report;
}

TEST_F(HWProfileTest, AlignsTheIndexColumn)
{
    static const char *const a = "a";
    static const char *const b = "b";
    {
        CHWProfileScope scope("long_file_name.cpp", 7, a, profiler);
        now += 20;
    }
    {
        CHWProfileScope scope("x.cpp", 1234, b, profiler);
        now += 10;
    }
    const auto lines = listedLines(profiler.Report(0));
    ASSERT_EQ(lines.size(), 2u);
    // Padded to the longest file name: 18 - 18 - 1 + 6 and 18 - 5 - 4 + 6 blanks.
    EXPECT_EQ(lines[0].head, "long_file_name.cpp(7):" + std::string(5, ' ') + "0:");
    EXPECT_EQ(lines[1].head, "x.cpp(1234):" + std::string(15, ' ') + "1:");
}

TEST_F(HWProfileTest, EmptyProfileAndClear)
{
    EXPECT_EQ(profiler.Report(0), "\n=========== Profile empty ============\n");
    static const char *const f = "f";
    profiler.Enter("u", 1, f);
    now += 5;
    profiler.Enter("u", 2, f);
    profiler.Clear();
    EXPECT_EQ(profiler.Report(0), "\n=========== Profile empty ============\n");

    // No frame survives a clear: a new operation is charged on its own.
    profiler.Leave();
    profiler.Enter("u", 3, f);
    now += 3;
    profiler.Leave();
    const auto lines = listedLines(profiler.Report(0));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].total, "3.00ms ");
    EXPECT_EQ(lines[0].calls, "1x     ");
}

TEST_F(HWProfileTest, LeaveWithoutEnterDoesNothing)
{
    profiler.Leave();
    EXPECT_EQ(profiler.Report(0), "\n=========== Profile empty ============\n");
}

TEST_F(HWProfileTest, KeepsSelfTimePerThread)
{
    static const char *const first = "first";
    static const char *const second = "second";
    std::binary_semaphore firstEntered{0}, secondLeft{0};
    std::thread one([&] {
        profiler.Enter("u", 1, first); // at 0
        firstEntered.release();
        secondLeft.acquire();
        now = 50;
        profiler.Leave();
    });
    firstEntered.acquire();
    std::thread two([&] {
        now = 10;
        profiler.Enter("u", 2, second);
        now = 30;
        profiler.Leave();
    });
    two.join();
    secondLeft.release();
    one.join();

    const auto lines = listedLines(profiler.Report(0));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].function, first);
    EXPECT_EQ(lines[0].total, "50.0ms "); // not stopped while the other thread ran
    EXPECT_EQ(lines[1].total, "20.0ms ");
}

TEST(HWProfile, CountsEveryCallFromManyThreads)
{
    static const char *const outer = "outer";
    static const char *const inner = "inner";
    // Every reading moves the counter on, so each operation has some time of its own.
    std::atomic<std::int64_t> ticks{0};
    CHWProfile profiler([&ticks] { return ticks++; }, 1000, false);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&profiler] {
            for (int i = 0; i < 500; ++i) {
                CHWProfileScope a("zdb", 1, outer, profiler);
                CHWProfileScope b("zdb", 2, inner, profiler);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    const auto lines = listedLines(profiler.Report(0));
    ASSERT_EQ(lines.size(), 2u);
    for (const ReportLine &line : lines)
        EXPECT_EQ(line.calls, "4000x  ") << line.function;
}

TEST(HWProfile, TimeTexts)
{
    constexpr std::int64_t second = 1'000'000'000;
    struct Case {
        std::int64_t ticks;
        std::int64_t n;
        const char *text;
    };
    const Case cases[] = {
        {12 * 3600 * second, 1, "12h"},
        {10 * 3600 * second + second, 1, "10h"},
        {10 * 3600 * second, 1, "10:00"},
        {3 * 3600 * second / 2, 1, "1:30"},
        {3600 * second, 1, "1:00"},
        {330 * second, 1, ":05:30"},
        {60 * second, 1, ":01:00"},
        {59 * second + 999'999'999, 1, "59.9s"},
        {25 * second, 1, "25.0s"},
        {5 * second / 2, 1, "2.50s"},
        {second / 4, 1, "250ms"},
        {second / 40, 1, "25.0ms"},
        {1'000, 1, "1.00µs"},
        {1, 1, "1.00ns"},
        {1, 1000, "1.00ps"},
        {1, 1'000'000, "1.00fs"},
        {1, 10'000'000, "0"},
        {0, 1, "0"},
        {-5, 1, "0"},
        {300 * second, 4, ":01:15"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CHWProfile::TimeText(c.ticks, c.n, second), c.text) << c.ticks << " / " << c.n;
}

TEST(HWProfile, CalibrationEntriesAreNeverListed)
{
    CHWProfile profiler;
    EXPECT_GE(profiler.resumeCost(), 0);
    EXPECT_EQ(profiler.Report(0), "\n=========== Profile ==================\nTotal: \t0\n"
                                  "======================================\n");
}

TEST(HWProfile, ScopesFromTheGlobalProfilerBalance)
{
    static const char *const label = "HWProfile.ScopesFromTheGlobalProfilerBalance";
    EXPECT_EQ(&theProfiler(), &theProfiler());
    {
        CHWProfileScope outer("test", __LINE__, label);
        CHWProfileScope inner("test", __LINE__, label);
    }
    const std::string report = theProfiler().Report(0);
    EXPECT_NE(report.find("=========== Profile =="), std::string::npos);
}

} // namespace
