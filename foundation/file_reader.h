#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The largest document the program takes in, downloaded or read from a file the user chose to import: a
// feed, a page or an outline never needs more, and the parsed document costs several times as much.
inline constexpr std::uint64_t kMaxDocumentBytes = 16u * 1024u * 1024u;

// Reads a whole file into memory with one NUL byte after its contents, so the bytes can be handed to
// parsers that expect C text. The caller gives the largest size it is prepared to hold; a larger file is
// refused, as is anything that is not a regular file. Every failure leaves an invalid reader (no data,
// size 0); nothing is reported.
class FileReader {
public:
    FileReader(std::string path, std::uint64_t maxSize);
    FileReader(const FileReader &) = delete;
    FileReader &operator=(const FileReader &) = delete;
    FileReader(FileReader &&) noexcept = default;
    FileReader &operator=(FileReader &&) noexcept = default;
    virtual ~FileReader() = default;

    bool isValid() const { return data_ != nullptr; }
    // The bytes followed by a NUL; null when nothing was read.
    const char *data() const { return data_.get(); }
    // The file's size plus one (the NUL counts); 0 when nothing was read.
    std::uint64_t size() const { return size_; }
    // The file's bytes without the NUL.
    std::string_view contents() const
    {
        return size_ == 0 ? std::string_view() : std::string_view(data(), size_ - 1);
    }
    const std::string &path() const { return path_; }

private:
    std::unique_ptr<char[]> data_;
    std::uint64_t size_ = 0;
    std::string path_;
};
