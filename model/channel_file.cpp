#include "model/channel_file.h"

#include "foundation/log_file.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>

namespace {

// The extension of a stored member name: from the last dot of its last path component (either slash
// separates components), dot included; empty when that component has no dot.
std::string memberExtension(const std::string &name)
{
    const auto slash = name.find_last_of("/\\");
    const auto component = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot < component)
        return {};
    return name.substr(dot);
}

bool equalsIgnoringCase(const std::string &a, const std::string &b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// Owner of one open minizip archive.
class UnzipArchive {
public:
    explicit UnzipArchive(const std::string &path) : handle_(unzOpen(path.c_str())) {}
    ~UnzipArchive()
    {
        if (handle_)
            unzClose(handle_);
    }
    UnzipArchive(const UnzipArchive &) = delete;
    UnzipArchive &operator=(const UnzipArchive &) = delete;

    explicit operator bool() const { return handle_ != nullptr; }
    unzFile get() const { return handle_; }

private:
    unzFile handle_;
};

struct Member {
    std::string name;
    unz_file_pos position;
};

// The current member's stored name, or nothing when its information cannot be read or its name is too
// long or holds a NUL byte: such a member is passed over rather than matched under a cut-down name.
std::optional<std::string> currentMemberName(unzFile zip)
{
    unz_file_info info{};
    char name[kMaxChannelMemberName + 1] = {};
    if (unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
        return std::nullopt;
    if (info.size_filename == 0 || info.size_filename > kMaxChannelMemberName ||
        std::strlen(name) != info.size_filename)
        return std::nullopt;
    return std::string(name, info.size_filename);
}

// The first member, in directory order, whose name has the wanted extension (compared ignoring case).
std::optional<Member> findMemberByExtension(unzFile zip, const std::string &extension)
{
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        auto name = currentMemberName(zip);
        if (!name || !equalsIgnoringCase(memberExtension(*name), extension))
            continue;
        Member member{std::move(*name), {}};
        if (unzGetFilePos(zip, &member.position) != UNZ_OK)
            return std::nullopt;
        return member;
    }
    return std::nullopt;
}

// Reads one whole member. notFoundCode is thrown when the member cannot be found again.
std::string readMember(unzFile zip, Member member, std::uint64_t cap, const std::string &path,
                       int notFoundCode)
{
    if (unzGoToFilePos(zip, &member.position) != UNZ_OK)
        throw ChannelFile::Exception(path, notFoundCode);
    unz_file_info info{};
    if (unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        throw ChannelFile::Exception(path, -4);
    if (info.uncompressed_size > cap)
        throw ChannelFile::Exception(path, -2);

    std::string bytes(info.uncompressed_size, '\0');
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        throw ChannelFile::Exception(path, -3);
    const int read =
        bytes.empty() ? 0 : unzReadCurrentFile(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
    // Closing checks the CRC once the whole member has been read; a mismatch is a failed read.
    const int closed = unzCloseCurrentFile(zip);
    if (read < 0 || static_cast<std::size_t>(read) != bytes.size() || closed != UNZ_OK)
        throw ChannelFile::Exception(path, -2);
    return bytes;
}

} // namespace

QelxChannelFileReader::QelxChannelFileReader(const std::string &fileName) : fileName_(fileName)
{
    std::ifstream in(fileName, std::ios::binary | std::ios::ate);
    if (!in)
        throw ChannelFile::Exception(fileName, -1);
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxChannelDefinitionBytes)
        throw ChannelFile::Exception(fileName, -2);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), size) || in.gcount() != size)
        throw ChannelFile::Exception(fileName, -2);
    xml_ = std::move(bytes);
}

QelChannelFileReader::QelChannelFileReader(const std::string &fileName) : fileName_(fileName)
{
    UnzipArchive zip(fileName);
    if (!zip)
        throw ChannelFile::Exception(fileName, -3);

    std::string definitionName;
    try {
        auto definition = findMemberByExtension(zip.get(), ".xml");
        if (!definition)
            throw ChannelFile::Exception(fileName, -4);
        definitionName = definition->name;
        xml_ = readMember(zip.get(), *definition, kMaxChannelDefinitionBytes, fileName, -4);

        if (auto logo = findMemberByExtension(zip.get(), ".bmp")) {
            logoFileName_ = logo->name;
            const std::string bytes = readMember(zip.get(), *logo, kMaxChannelLogoBytes, fileName, -1);
            logo_.assign(bytes.begin(), bytes.end());
        }
    } catch (...) {
        LogFile::instance()->logError(
            "Exception in QelChannelFileReader ctor, file name '%s', xml name '%s', "
            "logo name '%s'",
            fileName, definitionName, logoFileName_);
        throw;
    }
}

bool isXmlChannelFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    char head[6] = {};
    if (!in.read(head, sizeof head) && in.gcount() < 5)
        return false;
    return std::memcmp(head, "<?xml", 5) == 0;
}

std::unique_ptr<ChannelFileReader> openChannelFile(const std::string &path)
{
    if (isXmlChannelFile(path))
        return std::make_unique<QelxChannelFileReader>(path);
    return std::make_unique<QelChannelFileReader>(path);
}
