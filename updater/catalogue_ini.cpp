/*
 * Reads and writes catalogue values, either through the private-profile layer on a named file or
 * from a CatalogueDocument already held in memory. Every string read, and so every version read,
 * passes through cutToCharacters, so the character limit applies to both sources alike; integer
 * reads and all writes go straight to the profile layer or the document.
 */
#include "updater/catalogue_ini.h"

#include "foundation/file_utils.h"
#include "platform/private_profile.h"

namespace updater {
namespace {

// The first limit characters of a UTF-8 text, never cutting one in two.
std::string cutToCharacters(std::string text, std::size_t limit)
{
    // Counts lead bytes only, since a byte of the form 10xxxxxx continues the current character.
    // When the lead byte of character limit+1 is reached, the text is cut just before it. Example:
    // "héllo" (h, C3 A9, l, l, o) with limit 2 reaches its third lead byte, the first l, at index
    // 3 and is cut to "hé"; limit 0 gives an empty text.
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (characters++ == limit) {
            text.resize(i);
            break;
        }
    }
    return text;
}

} // namespace

std::string readIniString(const std::filesystem::path &file, std::string_view section, std::string_view key,
                          std::size_t limit)
{
    // The empty default makes a missing key read as empty, and the limit counts characters, not
    // bytes.
    return cutToCharacters(zandrel::platform::getProfileString(section, key, "", file), limit);
}

int readIniInt(const std::filesystem::path &file, std::string_view section, std::string_view key,
               int defaultValue)
{
    return zandrel::platform::getProfileInt(section, key, defaultValue, file);
}

VersionNumber readIniVersion(const std::filesystem::path &file, std::string_view section,
                             std::string_view key)
{
    return VersionNumber::parse(readIniString(file, section, key));
}

bool writeIniString(const std::filesystem::path &file, std::string_view section, std::string_view key,
                    std::string_view value)
{
    return zandrel::platform::writeProfileString(section, key, value, file);
}

bool writeIniVersion(const std::filesystem::path &file, std::string_view section, std::string_view key,
                     const VersionNumber &version)
{
    return writeIniString(file, section, key, version.toString());
}

bool writeIniInt(const std::filesystem::path &file, std::string_view section, std::string_view key,
                 long long value)
{
    return zandrel::platform::writeProfileInt(section, key, value, file);
}

std::string readIniString(const CatalogueDocument &catalogue, std::string_view section, std::string_view key,
                          std::size_t limit)
{
    return cutToCharacters(catalogue.getString(section, key, ""), limit);
}

int readIniInt(const CatalogueDocument &catalogue, std::string_view section, std::string_view key,
               int defaultValue)
{
    return catalogue.getInt(section, key, defaultValue);
}

VersionNumber readIniVersion(const CatalogueDocument &catalogue, std::string_view section,
                             std::string_view key)
{
    return VersionNumber::parse(readIniString(catalogue, section, key));
}

std::optional<CatalogueDocument> readCatalogueFile(const std::filesystem::path &file, std::uintmax_t maxBytes)
{
    std::error_code ec;
    // is_regular_file follows a symbolic link and returns false, with ec set, when the path cannot
    // be examined, so a missing path or a folder reads as nothing before any byte is read.
    if (!std::filesystem::is_regular_file(file, ec))
        return std::nullopt;
    const auto bytes = readWholeFile(file, maxBytes);
    if (!bytes)
        return std::nullopt;
    return CatalogueDocument::fromBytes(*bytes);
}

std::string numberedKey(std::string_view prefix, long long n)
{
    // n is written in plain decimal, so a negative number keeps its sign: ("File", -3) gives
    // "File-3".
    return std::string(prefix) + std::to_string(n);
}

} // namespace updater
