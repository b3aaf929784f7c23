#pragma once
// Row ids of the library database and ordered sets of them.

#include <cstdint>
#include <set>

// Ids are SQLite rowids of INTEGER PRIMARY KEY AUTOINCREMENT columns, so a stored id is always positive;
// -1 means "none" (for a folder also the top of the library).
using channel_id_t = std::int64_t;
using folder_id_t = std::int64_t;
using item_id_t = std::int64_t;

using channel_ids_t = std::set<channel_id_t>;
using folder_ids_t = std::set<folder_id_t>;

inline constexpr std::int64_t invalid_id = -1;

inline constexpr bool is_valid_id(std::int64_t id)
{
    return id != invalid_id;
}
