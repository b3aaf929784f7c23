/*
 * Parses the report into records, then answers lookups by filtering them. Every query goes through
 * all(), which keeps records of one kind whose named fields equal the given values. The other
 * queries take its first hit, or keep only records whose window field equals a window record's
 * index. The returned pointers point into records_ and live only as long as the snapshot.
 */
#include "tests/support/window_snapshot.h"

#include "tests/support/temp_home.h"

#include <sstream>

namespace zandrel::test {

std::string SnapshotRecord::text(const std::string &key) const
{
    const auto found = fields.find(key);
    return found == fields.end() ? std::string() : found->second;
}

int SnapshotRecord::number(const std::string &key) const
{
    const std::string value = text(key);
    try {
        // A missing, non-numeric or out-of-range field reads as 0; stoi takes a leading number, so
        // "12px" gives 12.
        return value.empty() ? 0 : std::stoi(value);
    } catch (const std::exception &) {
        return 0;
    }
}

ScreenRect SnapshotRecord::rect() const
{
    return {number("x"), number("y"), number("w"), number("h")};
}

std::string SnapshotRecord::describe() const
{
    std::string line = kind;
    for (const auto &[key, value] : fields)
        line += " " + key + "=" + value;
    return line;
}

WindowSnapshot WindowSnapshot::read(const std::filesystem::path &file)
{
    WindowSnapshot snapshot;
    snapshot.source_ = readFile(file);
    std::istringstream lines(snapshot.source_);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream parts(line);
        SnapshotRecord record;
        std::string part;
        // The text before the first tab is the kind; parts without '=' are skipped, and a repeated
        // key keeps its last value.
        std::getline(parts, record.kind, '\t');
        while (std::getline(parts, part, '\t')) {
            const std::size_t equals = part.find('=');
            if (equals != std::string::npos)
                record.fields[part.substr(0, equals)] = part.substr(equals + 1);
        }
        if (!record.kind.empty())
            snapshot.records_.push_back(std::move(record));
    }
    return snapshot;
}

std::vector<const SnapshotRecord *> WindowSnapshot::all(const std::string &kind, FieldMatch match) const &
{
    std::vector<const SnapshotRecord *> found;
    for (const SnapshotRecord &record : records_) {
        if (record.kind != kind)
            continue;
        bool matches = true;
        for (const auto &[key, value] : match)
            matches = matches && record.text(key) == value;
        if (matches)
            found.push_back(&record);
    }
    return found;
}

const SnapshotRecord *WindowSnapshot::find(const std::string &kind, FieldMatch match) const
{
    const auto found = all(kind, match);
    return found.empty() ? nullptr : found.front();
}

const SnapshotRecord *WindowSnapshot::window(const std::string &title) const
{
    // When titles repeat among shown windows, the first in report order wins.
    return find("window", {{"title", title}, {"shown", "1"}});
}

std::vector<const SnapshotRecord *> WindowSnapshot::of(const SnapshotRecord &window, const std::string &kind,
                                                       FieldMatch match) const &
{
    // A window record without an index matches records without a window field, since both read as
    // empty.
    const std::string index = window.text("index");
    std::vector<const SnapshotRecord *> found;
    for (const SnapshotRecord *record : all(kind, match))
        if (record->text("window") == index)
            found.push_back(record);
    return found;
}

const SnapshotRecord *WindowSnapshot::findIn(const SnapshotRecord &window, const std::string &kind,
                                             FieldMatch match) const
{
    const auto found = of(window, kind, match);
    return found.empty() ? nullptr : found.front();
}

const SnapshotRecord *WindowSnapshot::parentOf(const SnapshotRecord &record) const
{
    // A control's owner is named by its parent field, other kinds' owners by their control field;
    // the owner is looked up in the same window, and an empty value or -1 means none.
    const std::string key = record.kind == "control" ? "parent" : "control";
    const std::string index = record.text(key);
    if (index.empty() || index == "-1")
        return nullptr;
    return find("control", {{"window", record.text("window")}, {"index", index}});
}

} // namespace zandrel::test
