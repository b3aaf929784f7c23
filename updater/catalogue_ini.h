#pragma once
#include "foundation/version_number.h"

#include "platform/private_profile.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Access to the catalogue files through the private-profile layer, with the catalogue's rules: a value is
// read with a limit of 511 characters (longer values are cut), a missing key reads as empty.
namespace updater {

using CatalogueDocument = zandrel::platform::ProfileDocument;

std::string readIniString(const std::filesystem::path &file, std::string_view section, std::string_view key,
                          std::size_t limit = 511);
int readIniInt(const std::filesystem::path &file, std::string_view section, std::string_view key,
               int defaultValue);
VersionNumber readIniVersion(const std::filesystem::path &file, std::string_view section,
                             std::string_view key);
bool writeIniString(const std::filesystem::path &file, std::string_view section, std::string_view key,
                    std::string_view value);
bool writeIniVersion(const std::filesystem::path &file, std::string_view section, std::string_view key,
                     const VersionNumber &version);
bool writeIniInt(const std::filesystem::path &file, std::string_view section, std::string_view key,
                 long long value);
// The same reads from a catalogue read once into memory.
std::string readIniString(const CatalogueDocument &catalogue, std::string_view section, std::string_view key,
                          std::size_t limit = 511);
int readIniInt(const CatalogueDocument &catalogue, std::string_view section, std::string_view key,
               int defaultValue);
VersionNumber readIniVersion(const CatalogueDocument &catalogue, std::string_view section,
                             std::string_view key);
// A catalogue file read once; nothing when it is missing, unreadable or larger than maxBytes.
std::optional<CatalogueDocument> readCatalogueFile(const std::filesystem::path &file,
                                                   std::uintmax_t maxBytes = std::uintmax_t(64) << 20);

// The prefix followed by n in decimal: ("File", 12) gives "File12".
std::string numberedKey(std::string_view prefix, long long n);

} // namespace updater
