#pragma once
#include <minizip/zip.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zandrel::test {

// Writes a zip archive with minizip's own writer, members in the given order. Stored (uncompressed)
// members keep their bytes verbatim in the file, so a test can find and damage them.
inline void writeZip(const std::filesystem::path &path,
                     const std::vector<std::pair<std::string, std::string>> &members, bool stored = false)
{
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        throw std::runtime_error("zipOpen failed");
    for (const auto &[name, bytes] : members) {
        zip_fileinfo info{};
        if (zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                stored ? 0 : Z_DEFLATED, stored ? 0 : Z_DEFAULT_COMPRESSION) != ZIP_OK ||
            zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) != ZIP_OK ||
            zipCloseFileInZip(zip) != ZIP_OK) {
            zipClose(zip, nullptr);
            throw std::runtime_error("zip member failed");
        }
    }
    zipClose(zip, nullptr);
}

} // namespace zandrel::test
