#pragma once
// A file built into the program (an HTML template, an icon): its name in the table and its bytes. The
// bytes live for the whole run and are followed by a NUL that the view does not include.
#include <span>
#include <string_view>

struct EmbeddedFile {
    std::string_view name;
    std::string_view bytes;
};

// The generated tables (ui/res/embed_files.cmake).
std::span<const EmbeddedFile> htmlResourceFiles();
std::span<const EmbeddedFile> svgResourceFiles();

// The bytes of the named entry of a table; empty when there is none.
std::string_view findEmbeddedFile(std::span<const EmbeddedFile> files, std::string_view name);
