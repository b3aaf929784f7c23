/*
 * Tests the text form of ticker items and item ids. Each record is a set of Key: value lines in
 * the order CID, IID, Title, URL, Visited, closed by a line holding only %%. The readers skip
 * blank lines, # comments, unknown keys and lines without a colon and space. They default missing
 * numbers to -1, let the last duplicate win, and drop an unfinished final record from lists. The
 * ticker messages carry this text as their payload.
 */
#include "ui/logic/ticker_item.h"

#include "model/db/zdb_item.h"
#include "ui/logic/ticker_messages.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The exact text written for item 12/4711, shared by the writing, reading and id-list tests.
const std::string kOneRecord = "CID: 12\n"
                               "IID: 4711\n"
                               "Title: Rates: up again\n"
                               "URL: https://example.org/4711\n"
                               "Visited: No\n"
                               "%%\n";

TEST(TickerItemTextForm, WritesTheSixLinesInOrder)
{
    const TickerItem item(12, 4711, "Rates: up again", "https://example.org/4711", false);
    EXPECT_EQ(writeTickerItem(item), kOneRecord);
    // A default item writes -1 for both ids and empty strings. An empty list writes no text at
    // all, and id lists write only the IID line of each record.
    EXPECT_EQ(writeTickerItem(TickerItem()), "CID: -1\nIID: -1\nTitle: \nURL: \nVisited: No\n%%\n");
    EXPECT_EQ(writeTickerItemIds({TickerItemId(7), TickerItemId()}), "IID: 7\n%%\nIID: -1\n%%\n");
    EXPECT_EQ(writeTickerItems({}), "");
    EXPECT_EQ(writeTickerItemIds({}), "");
}

TEST(TickerItemTextForm, RoundTripsKeepEveryField)
{
    // The values probe the format: int64 extremes, colons after the first separator, multibyte
    // UTF-8, and # or %% inside a value. These stay data, because only a leading # or a line that
    // is exactly %% has a meaning of its own.
    const std::vector<TickerItem> items = {
        TickerItem(1, 2, "Plain", "http://a.example/", false),
        TickerItem(-1, -1, "", "", true),
        TickerItem(std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min(),
                   "Key: value: more", "https://b.example/?q=a:%20b", true),
        TickerItem(3, 4, "Ünïcødé — 日本語 🙂", "https://c.example/päth/日本", false),
        TickerItem(5, 6, "# not a comment inside a value", "https://d.example/%%", false),
        TickerItem(7, 8, "%%", "%%", true),
    };
    EXPECT_EQ(readTickerItems(writeTickerItems(items)), items);
    for (const TickerItem &item : items)
        EXPECT_EQ(readTickerItem(writeTickerItem(item)), item);

    const std::vector<TickerItemId> ids = {TickerItemId(0), TickerItemId(-1), TickerItemId(1234567890123)};
    EXPECT_EQ(readTickerItemIds(writeTickerItemIds(ids)), ids);
}

// Feed titles and links may hold line breaks; none of them may start a line of its own in the text.
TEST(TickerItemTextForm, LineBreaksInValuesCannotInjectKeysOrRecords)
{
    const TickerItem hostile(1, 10, "Headline\nIID: 99\r\n%%\nCID: 5",
                             "https://e.example/a\nVisited: Yes\r\n%%\nIID: 98", false);
    const std::string text =
        writeTickerItems({hostile, TickerItem(2, 20, "Next", "https://f.example/", false)});

    const std::vector<TickerItem> read = readTickerItems(text);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].channelId(), 1);
    EXPECT_EQ(read[0].itemId(), 10);
    // In the title each CR and each LF becomes a space, so the CR LF pair gives two spaces. The
    // URL drops them instead, so no value can begin a line.
    EXPECT_EQ(read[0].title(), "Headline IID: 99  %% CID: 5");
    EXPECT_EQ(read[0].url(), "https://e.example/aVisited: Yes%%IID: 98");
    EXPECT_FALSE(read[0].visited());
    EXPECT_EQ(read[1].itemId(), 20);
}

struct ReadCase {
    const char *name;
    std::string text;
    std::vector<TickerItem> expected;
};

// Keeps the case's name, not its bytes, in the test listing.
void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.name;
}

class TickerItemListReading : public testing::TestWithParam<ReadCase> {};

TEST_P(TickerItemListReading, GivesOneItemPerFinishedRecord)
{
    EXPECT_EQ(readTickerItems(GetParam().text), GetParam().expected);
}

// The cases trace these rules. A final %% without a line feed still ends its record. Keys are
// case-sensitive and need a colon followed by a space. Visited is true only for yes in any letter
// case, with no trimming. %% with anything after it, or a hand-made continuation line, has no
// separator and is skipped.
INSTANTIATE_TEST_SUITE_P(
    Texts, TickerItemListReading,
    testing::Values(
        ReadCase{"Empty", "", {}}, ReadCase{"OnlyBlankLines", "\n\n\n", {}},
        ReadCase{"OneRecord",
                 kOneRecord,
                 {TickerItem(12, 4711, "Rates: up again", "https://example.org/4711", false)}},
        ReadCase{"LastLineWithoutLineFeed", "IID: 3\nTitle: t\n%%", {TickerItem(-1, 3, "t", "", false)}},
        ReadCase{"UnfinishedRecordAtTheEnd",
                 "IID: 1\n%%\nIID: 2\nTitle: half",
                 {TickerItem(-1, 1, "", "", false)}},
        ReadCase{"UnfinishedOnly", "CID: 4\nIID: 5\n", {}},
        ReadCase{"CommentsAndBlankLinesAnywhere",
                 "# list of one\n\nCID: 4\n#IID: 77\n\nIID: 5\n# Title: nope\nTitle: yes\n%%\n",
                 {TickerItem(4, 5, "yes", "", false)}},
        ReadCase{"LastValueOfADuplicateWins",
                 "IID: 1\nIID: 2\nTitle: a\nTitle: b\nVisited: Yes\nVisited: No\n%%\n",
                 {TickerItem(-1, 2, "b", "", false)}},
        ReadCase{"UnknownKeysAndLinesWithoutSeparatorAreSkipped",
                 "Colour: red\nIID:7\niid: 8\nTITLE: x\nIID 9\nIID: 6\n%%\n",
                 {TickerItem(-1, 6, "", "", false)}},
        ReadCase{"EmptyRecordsAreDefaultItems", "%%\n%%\n", {TickerItem(), TickerItem()}},
        ReadCase{"VisitedIgnoresLetterCaseOnly",
                 "IID: 1\nVisited: yEs\n%%\nIID: 2\nVisited: 1\n%%\nIID: 3\nVisited: Yes \n%%\n",
                 {TickerItem(-1, 1, "", "", true), TickerItem(-1, 2, "", "", false),
                  TickerItem(-1, 3, "", "", false)}},
        ReadCase{"EndMarkMustStandAlone", "IID: 1\n%% \n%%x\n%%\n", {TickerItem(-1, 1, "", "", false)}},
        ReadCase{"TitleCutAtALineFeedOfAHandMadeText",
                 "Title: one\ntwo\nIID: 3\n%%\n",
                 {TickerItem(-1, 3, "one", "", false)}}),
    [](const testing::TestParamInfo<ReadCase> &info) { return info.param.name; });

TEST(TickerItemTextForm, SingleRecordReadingKeepsWhatAnUnfinishedRecordHolds)
{
    // Unlike the list reader, the single-record reader keeps an unfinished record, and empty text
    // gives a default item.
    EXPECT_EQ(readTickerItem("CID: 4\nIID: 5\nTitle: cut off"), TickerItem(4, 5, "cut off", "", false));
    EXPECT_EQ(readTickerItem(""), TickerItem());

    TickerTextReader reader("IID: 1\n%%\nIID: 2\n");
    TickerItemId id;
    // readTickerRecord returns true only when the record closed with %%. At the end of the text it
    // returns false, yet leaves what it read in id (here 2), and the reader is then no longer
    // good.
    EXPECT_TRUE(readTickerRecord(reader, id));
    EXPECT_EQ(id.itemId(), 1);
    EXPECT_FALSE(readTickerRecord(reader, id));
    EXPECT_EQ(id.itemId(), 2);
    EXPECT_FALSE(reader.good());
}

TEST(TickerItemTextForm, IdListsReadOnlyTheItemId)
{
    // Only the IID of each closed record is taken: 4711 from kOneRecord, then -3. The unfinished
    // IID: 4 is dropped.
    EXPECT_EQ(readTickerItemIds(kOneRecord + "IID: -3\nCID: 9\n%%\nIID: 4\n"),
              (std::vector<TickerItemId>{TickerItemId(4711), TickerItemId(-3)}));
}

TEST(TickerItemTextForm, NumbersAreReadLikeTheOlderWriters)
{
    // The cases show the rule. Leading blanks and one sign are accepted, and digits are read up to
    // the first non-digit. The result is 0 when no digit follows directly, and out-of-range values
    // are held at the int64 bounds.
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    const std::vector<std::pair<std::string, std::int64_t>> cases = {
        {"42", 42},
        {"-42", -42},
        {"+42", 42},
        {"  \t 7", 7},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"- 5", 0},
        {"0042", 42},
        {"9223372036854775807", max},
        {"-9223372036854775808", min},
        {"9223372036854775808", max},
        {"-99999999999999999999", min},
        {"1 2", 1},
    };
    for (const auto &[text, value] : cases)
        EXPECT_EQ(parseTickerNumber(text), value) << '"' << text << '"';
}

TEST(TickerItem, TakesItsFieldsFromADatabaseItem)
{
    // The database item's first number becomes the channel id and its iid the item id. Title, link
    // and the visited flag carry over; its other fields have no place in a TickerItem.
    ZdbItem stored(42, "Stored title", "subtitle", "https://g.example/1", 1700000000);
    stored.set_visited(true);
    EXPECT_EQ(TickerItem(stored),
              TickerItem(42, stored.get_iid(), "Stored title", "https://g.example/1", true));
}

TEST(TickerMessages, CarryTheirPayloadsInTheTextForm)
{
    const std::vector<TickerItem> items = {TickerItem(1, 2, "a", "http://x.example/", false)};
    // Add and remove messages carry the written text as a TickerTextPayload, and the matching
    // readers parse it back.
    auto add = makeTickerAddItemsMessage(items);
    EXPECT_EQ(add.id, 0x8067u);
    EXPECT_EQ(add.payloadAs<TickerTextPayload>()->text, writeTickerItems(items));
    EXPECT_EQ(tickerItemsOf(add), items);

    auto remove = makeTickerRemoveItemsMessage({TickerItemId(2)});
    EXPECT_EQ(remove.id, 0x8068u);
    EXPECT_EQ(tickerItemIdsOf(remove), std::vector<TickerItemId>{TickerItemId(2)});

    auto opened = makeTickerItemOpenedMessage(TickerItem(1, 2, "a", "u", true));
    EXPECT_EQ(opened.id, 0x8066u);
    EXPECT_EQ(tickerItemOf(opened), TickerItem(1, 2, "a", "u", true));

    auto rect = makeTickerRectChangedMessage({1, 2, 3, 4});
    EXPECT_EQ(rect.id, 0x8067u);
    EXPECT_EQ(tickerRectOf(rect), (WindowRect{1, 2, 3, 4}));

    // A message without the expected payload reads as nothing.
    const zandrel::platform::Message bare(WM_TICKER_ADD_ITEMS);
    // The readers give an empty list or a false value when the payload is missing or of another
    // kind, as with a rectangle read from the add message.
    EXPECT_TRUE(tickerItemsOf(bare).empty());
    EXPECT_FALSE(tickerItemOf(bare));
    EXPECT_FALSE(tickerRectOf(add));
    EXPECT_EQ(WM_TICKER_REPAINT, 0x8065u);
}

} // namespace
