#include "model/channel_file.h"

#include "foundation/file_reader.h"
#include "foundation/log_file.h"
#include "foundation/string_utils.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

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

// An archive read from memory: minizip's file functions over the bytes, so that the archive is read
// whole once, from a regular file within the size cap, and never again from the disk.
class MemoryStream {
public:
    explicit MemoryStream(std::string_view bytes) : bytes_(bytes) {}

    static zlib_filefunc64_def functions(MemoryStream &stream)
    {
        zlib_filefunc64_def functions{};
        functions.zopen64_file = [](voidpf opaque, const void *, int) -> voidpf { return opaque; };
        functions.zread_file = [](voidpf, voidpf stream, void *buffer, uLong size) -> uLong {
            return static_cast<MemoryStream *>(stream)->read(buffer, size);
        };
        functions.zwrite_file = [](voidpf, voidpf, const void *, uLong) -> uLong { return 0; };
        functions.ztell64_file = [](voidpf, voidpf stream) -> ZPOS64_T {
            return static_cast<MemoryStream *>(stream)->position_;
        };
        functions.zseek64_file = [](voidpf, voidpf stream, ZPOS64_T offset, int origin) -> long {
            return static_cast<MemoryStream *>(stream)->seek(offset, origin);
        };
        functions.zclose_file = [](voidpf, voidpf) -> int { return 0; };
        functions.zerror_file = [](voidpf, voidpf) -> int { return 0; };
        functions.opaque = &stream;
        return functions;
    }

private:
    uLong read(void *buffer, uLong size)
    {
        const std::uint64_t left = bytes_.size() - position_;
        const std::uint64_t count = std::min<std::uint64_t>(size, left);
        std::memcpy(buffer, bytes_.data() + position_, count);
        position_ += count;
        return static_cast<uLong>(count);
    }

    long seek(ZPOS64_T offset, int origin)
    {
        std::uint64_t base = 0;
        if (origin == ZLIB_FILEFUNC_SEEK_CUR)
            base = position_;
        else if (origin == ZLIB_FILEFUNC_SEEK_END)
            base = bytes_.size();
        else if (origin != ZLIB_FILEFUNC_SEEK_SET)
            return -1;
        if (offset > bytes_.size() - base)
            return -1;
        position_ = base + offset;
        return 0;
    }

    std::string_view bytes_;
    std::uint64_t position_ = 0;
};

// Owner of one open minizip archive over bytes in memory.
class UnzipArchive {
public:
    explicit UnzipArchive(std::string_view bytes) : stream_(bytes)
    {
        zlib_filefunc64_def functions = MemoryStream::functions(stream_);
        handle_ = unzOpen2_64("", &functions);
    }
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
    MemoryStream stream_;
    unzFile handle_ = nullptr;
};

// The whole of a regular file of at most cap bytes. Anything else (a missing file, a folder, a FIFO or a
// device, which a blocking read would wait on for ever) throws missingCode, a larger file tooLargeCode.
std::string readWholeFile(const std::string &path, std::uint64_t cap, int missingCode, int tooLargeCode)
{
    const FileReader file(path, cap);
    if (file.isValid())
        return std::string(file.contents());
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uint64_t>(info.st_size) > cap)
        throw ChannelFile::Exception(path, tooLargeCode);
    throw ChannelFile::Exception(path, missingCode);
}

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

QelxChannelFileReader::QelxChannelFileReader(const std::string &fileName)
    : QelxChannelFileReader(fileName, readWholeFile(fileName, kMaxChannelDefinitionBytes, -1, -2))
{
}

QelxChannelFileReader::QelxChannelFileReader(const std::string &fileName, std::string xml)
    : fileName_(fileName), xml_(std::move(xml))
{
    if (xml_.size() > kMaxChannelDefinitionBytes)
        throw ChannelFile::Exception(fileName, -2);
}

QelChannelFileReader::QelChannelFileReader(const std::string &fileName)
    : QelChannelFileReader(fileName, readWholeFile(fileName, kMaxDocumentBytes, -3, -2))
{
}

QelChannelFileReader::QelChannelFileReader(const std::string &fileName, std::string archive)
    : fileName_(fileName)
{
    if (archive.size() > kMaxDocumentBytes)
        throw ChannelFile::Exception(fileName, -2);
    UnzipArchive zip(archive);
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

bool isXmlChannelText(std::string_view bytes)
{
    return bytes.starts_with("<?xml");
}

bool isXmlChannelFile(const std::string &path)
{
    // Not blocking and only a regular file: a FIFO or a device is no channel file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    char head[5] = {};
    const bool xml = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::read(fd, head, sizeof head) == 5 &&
                     isXmlChannelText(std::string_view(head, sizeof head));
    ::close(fd);
    return xml;
}

std::unique_ptr<ChannelFileReader> openChannelFile(const std::string &path)
{
    if (isXmlChannelFile(path))
        return std::make_unique<QelxChannelFileReader>(path);
    return std::make_unique<QelChannelFileReader>(path);
}

std::unique_ptr<ChannelFileReader> openChannelFile(const std::string &path, std::string bytes)
{
    if (isXmlChannelText(bytes))
        return std::make_unique<QelxChannelFileReader>(path, std::move(bytes));
    return std::make_unique<QelChannelFileReader>(path, std::move(bytes));
}
