#pragma once
#include <string>
#include <string_view>

namespace updater::test {

// Packs bytes in the SZDD format, for fixtures: a greedy LZSS over the same 4096-byte window the
// expander uses (matches may reach into the blanks the window starts with, and may overlap the bytes
// they produce). With literalOnly, every byte is stored as a literal.
std::string szddCompress(std::string_view data, bool literalOnly = false, char missingChar = '_');

// Bytes of a fixed seed, each below `alphabet`: data that packs well with a small alphabet and hardly
// with a large one.
std::string randomBytes(std::size_t size, unsigned seed, int alphabet);

} // namespace updater::test
