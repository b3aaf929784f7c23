// The wildcard matcher against a plain scan of the same text. A pattern with many stars that cannot match
// ("*a*a*a*a*a*a*b" against 10 kB of "a") must cost a few scans, not time growing with the number of stars.
// Each benchmark reports x_scan: its time per match divided by the time of one std::string::find over the
// same text, measured in the same run.
#include <chrono>
#include <string>

#include <benchmark/benchmark.h>

#include "foundation/string_utils.h"

namespace {

double secondsPerScan(const std::string &text)
{
    constexpr int rounds = 2000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        std::size_t found = text.find('b');
        benchmark::DoNotOptimize(found);
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void runMatch(benchmark::State &state, const std::string &pattern, const std::string &text)
{
    const double scan = secondsPerScan(text);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        bool matched = matchWildcard(pattern, text);
        benchmark::DoNotOptimize(matched);
    }
    const double perMatch = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                            static_cast<double>(state.iterations());
    state.counters["x_scan"] = scan > 0 ? perMatch / scan : 0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}

void BM_Scan(benchmark::State &state)
{
    const std::string text(10000, 'a');
    for (auto _ : state) {
        std::size_t found = text.find('b');
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Scan);

void BM_ManyStarsNoMatch(benchmark::State &state)
{
    runMatch(state, "*a*a*a*a*a*a*b", std::string(10000, 'a'));
}
BENCHMARK(BM_ManyStarsNoMatch);

void BM_ManyStarsMatchAtEnd(benchmark::State &state)
{
    runMatch(state, "*a*a*a*a*a*a*b", std::string(10000, 'a') + "b");
}
BENCHMARK(BM_ManyStarsMatchAtEnd);

void BM_LongLiteralAfterStar(benchmark::State &state)
{
    // The worst shape for the last-star method: every position starts a long partial match.
    runMatch(state, "*" + std::string(30, 'a') + "b", std::string(10000, 'a'));
}
BENCHMARK(BM_LongLiteralAfterStar);

void BM_TypicalFileName(benchmark::State &state)
{
    runMatch(state, "*channel*.[xX][mM][lL]", "my-news-channel-for-the-morning.xml");
}
BENCHMARK(BM_TypicalFileName);

} // namespace

BENCHMARK_MAIN();
