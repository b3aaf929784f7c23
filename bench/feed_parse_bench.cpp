// Parsing speed of the RSS parser against a bare libxml2 parse of the same bytes, measured in one run:
// a 1 MB RSS document with 2,000 items is generated here, both are timed, and the ratio is printed.
#include "engine/feed_parser.h"
#include "foundation/xml_parser.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

std::string makeRssDocument(std::size_t items, std::size_t targetBytes)
{
    std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel>"
                      "<title>Bench &amp; co</title><link>http://bench.example/</link>"
                      "<description>Generated</description><lastBuildDate>Sun, 10 Jul 2005 12:00:00 GMT"
                      "</lastBuildDate><ttl>30</ttl>\n";
    const std::size_t perItem = targetBytes / items;
    for (std::size_t i = 0; i < items; ++i) {
        std::string item = "<item><title>Headline number " + std::to_string(i) +
                           " &amp; more</title><link>http://bench.example/story/" + std::to_string(i) +
                           ".html</link><guid>http://bench.example/guid/" + std::to_string(i) +
                           "</guid><pubDate>Mon, 11 Jul 2005 08:30:00 +0200</pubDate><description>";
        std::string text;
        while (item.size() + text.size() + 40 < perItem)
            text += "Lorem ipsum dolor sit amet, &lt;b&gt;consectetur&lt;/b&gt; adipiscing elit. ";
        doc += item + text + "</description></item>\n";
    }
    doc += "</channel></rss>\n";
    return doc;
}

const std::string &document()
{
    static const std::string doc = makeRssDocument(2000, 1u << 20);
    return doc;
}

void BareLibxml2Parse(benchmark::State &state)
{
    const std::string &doc = document();
    for (auto _ : state) {
        // libxml2 alone, with the options the entry point uses but none of its checks.
        XmlDocument parsed(xmlReadMemory(doc.data(), static_cast<int>(doc.size()), nullptr, nullptr,
                                         xmlParseOptions()));
        benchmark::DoNotOptimize(parsed.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

void RssFeedParse(benchmark::State &state)
{
    const std::string &doc = document();
    ZdbChannel channel;
    for (auto _ : state) {
        ZdbItems items;
        auto parser = createFeedParser(doc, channel);
        const int count = parser ? parser->parse(channel, items) : 0;
        if (count != 2000)
            state.SkipWithError("the parser did not find 2000 items");
        benchmark::DoNotOptimize(items.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

// Medians of several repetitions: the ratio must not swing with the load of a shared machine.
BENCHMARK(BareLibxml2Parse)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(RssFeedParse)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

// Keeps each benchmark's time per iteration so that the ratio can be printed after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                seconds[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto bare = reporter.seconds.find("BareLibxml2Parse");
    const auto feed = reporter.seconds.find("RssFeedParse");
    if (bare != reporter.seconds.end() && feed != reporter.seconds.end() && bare->second > 0)
        std::printf("RSS parse / bare libxml2 parse (medians): %.2fx (document of %zu bytes, 2000 items)\n",
                    feed->second / bare->second, document().size());
    benchmark::Shutdown();
    return 0;
}
