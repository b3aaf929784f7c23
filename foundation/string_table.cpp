/*
 * Finds a text by binary search over id-sorted entries; an unknown id gives empty text.
 */
#include "foundation/string_table.h"

std::string StringTable::load(int id) const
{
    const auto it = std::ranges::lower_bound(entries_, id, {}, &Entry::first);
    return it != entries_.end() && it->first == id ? std::string(it->second) : std::string();
}
