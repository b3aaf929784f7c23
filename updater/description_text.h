#pragma once
#include <string>
#include <string_view>

namespace updater {

// A fetched package description as display text: the bytes up to the first Ctrl-Z, carriage return +
// line feed pairs made single line feeds, invalid UTF-8 sequences replaced by U+FFFD.
std::string descriptionText(std::string_view bytes);

} // namespace updater
