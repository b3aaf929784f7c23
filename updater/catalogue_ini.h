#pragma once
#include "updater/version_number.h"

#include <filesystem>
#include <string>
#include <string_view>

// Access to the catalogue files through the private-profile layer, with the catalogue's rules: a value is
// read with a limit of 511 characters (longer values are cut), a missing key reads as empty.
namespace updater {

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
// The prefix followed by n in decimal: ("File", 12) gives "File12".
std::string numberedKey(std::string_view prefix, long long n);

} // namespace updater
