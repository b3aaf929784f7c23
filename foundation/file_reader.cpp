#include "foundation/file_reader.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Owns one file descriptor.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads exactly size bytes; false on an error or when the file ends early.
bool readExactly(int fd, char *buffer, std::uint64_t size)
{
    std::uint64_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buffer + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::uint64_t>(n);
    }
    return true;
}

} // namespace

FileReader::FileReader(std::string path, std::uint64_t maxSize) : path_(std::move(path))
{
    // Non-blocking, so that a FIFO given by mistake is refused below instead of waiting for a writer.
    const Descriptor file(::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0)
        return;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0)
        return;
    const auto fileSize = static_cast<std::uint64_t>(info.st_size);
    if (fileSize > maxSize || fileSize >= SIZE_MAX)
        return;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[fileSize + 1]);
    if (!buffer)
        return;
    if (!readExactly(file.get(), buffer.get(), fileSize))
        return;
    buffer[fileSize] = '\0';
    data_ = std::move(buffer);
    size_ = fileSize + 1;
}
