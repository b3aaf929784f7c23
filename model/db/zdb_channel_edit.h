#pragma once
// What the user changed in a channel's properties: only the fields that are set are written, so that a
// refresh stored meanwhile (validators, document, icon, status) is never overwritten by the values the
// properties dialog happened to load.

#include <cstdint>
#include <optional>
#include <string>

class ZdbChannel;

struct ZdbChannelEdit {
    std::optional<std::string> name;
    std::optional<bool> name_prot;
    std::optional<std::string> url;
    std::optional<bool> ignore_interval;
    std::optional<std::int64_t> keep; // seconds
    std::optional<std::string> data;  // the PARSEDEF definition of a scraped channel

    bool empty() const { return !name && !name_prot && !url && !ignore_interval && !keep && !data; }

    // Writes the set fields into a record. The name is set even while the record protects it: the user
    // renames a channel whose name the feed may not change.
    void apply_to(ZdbChannel &channel) const;

    bool operator==(const ZdbChannelEdit &) const = default;
};
