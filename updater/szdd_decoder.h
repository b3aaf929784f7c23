#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace updater {

// Expansion of files packed in the SZDD format (the "name.ex_" files made by the classic COMPRESS tool):
// a 14-byte header ("SZDD" 88 F0 27 33, the mode 'A', the replaced last character of the file name, the
// expanded length as 32-bit little-endian) followed by LZSS data over a 4096-byte window.
class SzddDecoder {
public:
    // True when the bytes start with the SZDD header.
    static bool isSzdd(std::string_view bytes);

    // The expanded bytes. Bytes that are not in the SZDD format are returned unchanged, as the system's
    // own expansion did. Nothing when the data are damaged: cut short, or expanding to a length other
    // than the header declares.
    static std::optional<std::string> expand(std::string_view bytes);
};

} // namespace updater
