#pragma once
// Writes an RGB picture as a PNG file (screenshots of the real-input tests).
#include <filesystem>
#include <vector>

namespace zandrel::test {

// rgb holds width * height pixels of three bytes, row by row. False when the file cannot be written.
bool writePng(const std::filesystem::path &file, int width, int height,
              const std::vector<unsigned char> &rgb);

} // namespace zandrel::test
