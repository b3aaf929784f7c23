/*
 * Finds a built-in file's bytes by exact name; the first match wins.
 */
#include "ui/res/embedded_file.h"

#include <algorithm>

std::string_view findEmbeddedFile(std::span<const EmbeddedFile> files, std::string_view name)
{
    const auto it = std::ranges::find(files, name, &EmbeddedFile::name);
    return it == files.end() ? std::string_view() : it->bytes;
}
