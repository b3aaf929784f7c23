#pragma once
// A program's texts by numeric id: a constant table of (id, text) entries sorted by id, looked up by
// binary search. Each program keeps its own table and checks its order where it is defined:
//
//     constexpr auto kEntries = std::to_array<StringTable::Entry>({{101, "Name"}, {102, "Size"}});
//     constexpr StringTable kTable(kEntries);
//     static_assert(kTable.isSorted());
#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <utility>

class StringTable {
public:
    using Entry = std::pair<int, std::string_view>;

    constexpr explicit StringTable(std::span<const Entry> entries) : entries_(entries) {}

    // Whether the entries are in ascending order of id, as the look-up needs.
    constexpr bool isSorted() const { return std::ranges::is_sorted(entries_, {}, &Entry::first); }
    // The text with that id; empty when the table has none.
    std::string load(int id) const;

private:
    std::span<const Entry> entries_;
};
