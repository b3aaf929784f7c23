#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace updater {

// Packing in the SZDD format that the updater expands (SzddDecoder): the publisher's side, used by
// updater-sign. Matches are found through hash chains over the same 4096-byte window the expander keeps.

// The packed form of data, with `missingChar` (the character the packed name replaces) in the header.
// Nothing for data of 4 GiB or more, whose length the header cannot hold.
std::optional<std::string> szddPack(std::string_view data, char missingChar = '_');

// The name a packed file is published under: the file's name with its last character replaced by "_"
// (readme.txt: readme.tx_), or with "_" appended when it ends in "_" already. A remote name that ends in
// "_" and differs from the file's name is what makes the updater expand a download. Empty for an empty
// name.
std::string packedName(const std::string &name);

} // namespace updater
