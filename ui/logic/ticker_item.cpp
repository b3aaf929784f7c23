/*
 * Writes and reads the ticker's text records: "Key: value" lines ended by a "%%" line. A record
 * holds a whole item (CID, IID, Title, URL, Visited) or only an item id (IID). readRecord passes
 * each key and value to a setter, and readList repeats this while the reader has text. Comment
 * lines, empty lines and lines without the separator are skipped. Numbers that cannot be read give
 * 0 or saturate.
 */
#include "ui/logic/ticker_item.h"

#include "model/db/zdb_item.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::string_view kEndOfRecord = "%%";
constexpr std::string_view kSeparator = ": ";

// A value on one line: line breaks inside a title become blanks, so the headline stays readable.
std::string oneLineTitle(std::string_view title)
{
    std::string line(title);
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return line;
}

// A link has no blanks of its own; line breaks in it are dropped, as a browser drops them.
std::string oneLineUrl(std::string_view url)
{
    std::string line;
    line.reserve(url.size());
    std::copy_if(url.begin(), url.end(), std::back_inserter(line),
                 [](char c) { return c != '\n' && c != '\r'; });
    return line;
}

void writeLine(std::string &out, std::string_view key, std::string_view value)
{
    // Values are written unescaped, which is why titles and links are made single-line first.
    out.append(key).append(kSeparator).append(value).push_back('\n');
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// Reads the lines of one record up to "%%" and hands each key and value to the setter. True when the
// record was ended by "%%".
template <class Setter> bool readRecord(TickerTextReader &reader, Setter &&set)
{
    std::string_view line;
    while (reader.nextLine(line)) {
        // Only a line that is exactly "%%" ends the record.
        if (line == kEndOfRecord)
            return true;
        if (line.empty() || line.front() == '#')
            continue;
        // Only the first ": " splits the line, so "Title: Re: news" gives the value "Re: news".
        const auto separator = line.find(kSeparator);
        if (separator == std::string_view::npos)
            continue;
        set(line.substr(0, separator), line.substr(separator + kSeparator.size()));
    }
    // The text ran out without "%%": false, even when some keys were already set.
    return false;
}

template <class Record> std::vector<Record> readList(std::string_view text)
{
    std::vector<Record> records;
    TickerTextReader reader(text);
    // A record cut short at the end of the text is dropped; a lone "%%" still adds a default
    // record.
    while (reader.good()) {
        Record record;
        if (readTickerRecord(reader, record))
            records.push_back(std::move(record));
    }
    return records;
}

template <class Record> std::string writeList(const std::vector<Record> &records)
{
    std::string text;
    for (const Record &record : records)
        writeTickerRecord(text, record);
    return text;
}

} // namespace

TickerItem::TickerItem(const ZdbItem &item)
    : TickerItem(item.get_cid(), item.get_iid(), item.get_title(), item.get_url(), item.get_visited())
{
}

bool TickerTextReader::nextLine(std::string_view &line)
{
    if (!good())
        return false;
    // The newline is left out of the line and skipped, so the next call starts after it; a last
    // line without one is returned too.
    const auto end = text_.find('\n', pos_);
    if (end == std::string_view::npos) {
        line = text_.substr(pos_);
        pos_ = text_.size();
    } else {
        line = text_.substr(pos_, end - pos_);
        pos_ = end + 1;
    }
    return true;
}

std::int64_t parseTickerNumber(std::string_view text)
{
    std::size_t i = 0;
    // Leading white space and one sign are accepted, then digits up to the first other character.
    // So "42x" gives 42 and "x" gives 0.
    while (i < text.size() &&
           (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\v' || text[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulates as a negative number, whose range holds the lowest value too.
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    bool overflow = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // Checked before multiplying. For the lowest value, value -922337203685477580 with digit 8
        // meets (lowest + 8) / 10, which is that same number, so it passes. Digit 9 would
        // overflow.
        if (value < (lowest + digit) / 10) {
            overflow = true;
            break;
        }
        value = value * 10 - digit;
    }
    if (overflow)
        return negative ? lowest : std::numeric_limits<std::int64_t>::max();
    if (negative)
        return value;
    // A positive text with the lowest value's digits has no positive counterpart, so it saturates
    // at the highest, as an overflow does.
    return value == lowest ? std::numeric_limits<std::int64_t>::max() : -value;
}

void writeTickerRecord(std::string &out, const TickerItem &item)
{
    writeLine(out, "CID", std::to_string(item.channelId()));
    writeLine(out, "IID", std::to_string(item.itemId()));
    writeLine(out, "Title", oneLineTitle(item.title()));
    writeLine(out, "URL", oneLineUrl(item.url()));
    writeLine(out, "Visited", item.visited() ? "Yes" : "No");
    out.append(kEndOfRecord).push_back('\n');
}

void writeTickerRecord(std::string &out, const TickerItemId &id)
{
    writeLine(out, "IID", std::to_string(id.itemId()));
    out.append(kEndOfRecord).push_back('\n');
}

std::string writeTickerItems(const std::vector<TickerItem> &items)
{
    return writeList(items);
}

std::string writeTickerItemIds(const std::vector<TickerItemId> &ids)
{
    return writeList(ids);
}

std::string writeTickerItem(const TickerItem &item)
{
    std::string text;
    writeTickerRecord(text, item);
    return text;
}

bool readTickerRecord(TickerTextReader &reader, TickerItem &item)
{
    // Reset first, so a field missing from the record keeps its default instead of the previous
    // record's value.
    item = TickerItem();
    // Keys match case exactly. Only the Visited value ignores ASCII case, and anything but "yes"
    // reads as not visited.
    return readRecord(reader, [&item](std::string_view key, std::string_view value) {
        if (key == "CID")
            item.setChannelId(parseTickerNumber(value));
        else if (key == "IID")
            item.setItemId(parseTickerNumber(value));
        else if (key == "Title")
            item.setTitle(std::string(value));
        else if (key == "URL")
            item.setUrl(std::string(value));
        else if (key == "Visited")
            item.setVisited(equalsIgnoringAsciiCase(value, "Yes"));
    });
}

bool readTickerRecord(TickerTextReader &reader, TickerItemId &id)
{
    id = TickerItemId();
    return readRecord(reader, [&id](std::string_view key, std::string_view value) {
        if (key == "IID")
            id = TickerItemId(parseTickerNumber(value));
    });
}

std::vector<TickerItem> readTickerItems(std::string_view text)
{
    return readList<TickerItem>(text);
}

std::vector<TickerItemId> readTickerItemIds(std::string_view text)
{
    return readList<TickerItemId>(text);
}

TickerItem readTickerItem(std::string_view text)
{
    TickerItem item;
    TickerTextReader reader(text);
    // A record missing its "%%" still gives the fields read before the text ended.
    readTickerRecord(reader, item);
    return item;
}
