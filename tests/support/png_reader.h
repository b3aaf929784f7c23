#pragma once
// Reads a PNG file of 8-bit RGBA or RGB pixels, not interlaced (what rsvg-convert writes), for the tests
// that compare the screen with a picture made apart from the program.
#include <filesystem>
#include <optional>
#include <vector>

namespace zandrel::test {

struct RgbaPicture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba; // four bytes a pixel, row by row
};

// Empty when the file cannot be read or is not of that kind.
std::optional<RgbaPicture> readPng(const std::filesystem::path &file);

} // namespace zandrel::test
