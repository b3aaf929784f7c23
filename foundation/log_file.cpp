#include "foundation/log_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "foundation/url_utils.h"
#include "platform/xdg_paths.h"

namespace {

std::atomic<LogFile *> theInstance{nullptr};
std::mutex instanceMutex;

} // namespace

LogFile *LogFile::instance()
{
    LogFile *log = theInstance.load(std::memory_order_acquire);
    if (log != nullptr)
        return log;
    std::lock_guard lock(instanceMutex);
    log = theInstance.load(std::memory_order_relaxed);
    if (log == nullptr) {
        log = new (std::nothrow) LogFile;
        theInstance.store(log, std::memory_order_release);
    }
    return log;
}

void LogFile::destroyInstance()
{
    std::lock_guard lock(instanceMutex);
    std::unique_ptr<LogFile> log(theInstance.exchange(nullptr, std::memory_order_acq_rel));
    if (log)
        log->disable();
}

LogFile::~LogFile() = default;

void LogFile::open(const std::string &folder, const std::string &name, unsigned mode)
{
    {
        std::lock_guard lock(mutex_);
        if (isEnabled())
            return;
        // A plain existence test: the log never creates its folder, so a missing one keeps it off.
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec))
            return;
        path_ = folder;
        if (!path_.empty() && path_.back() != '/')
            path_ += '/';
        path_ += name;
        mode_ = mode;
        openStreamLocked();
        // Enabled whether or not the file could be opened: later writes try again, and the mirror still
        // sees every line.
        enabled_.store(true, std::memory_order_release);
    }
    newLine();
}

void LogFile::open()
{
    std::string folder;
    try {
        folder = zandrel::platform::logFolder().string();
    } catch (const std::exception &) {
        // No home folder to be found: no log either.
        return;
    }
    open(folder, fileName, defaultMode);
}

void LogFile::logSysError()
{
    const int error = errno;
    if (!isEnabled())
        return;
    char buffer[256];
    // The GNU strerror_r gives a pointer to the text, which may or may not be the buffer.
    const char *text = ::strerror_r(error, buffer, sizeof buffer);
    if (text != nullptr && *text != '\0')
        writeStamped(false, fmt::format("*** SysErr: {}", text));
    else
        writeStamped(false, "*** SysErr: Unable to format message");
}

void LogFile::write(std::string_view text)
{
    if (!isEnabled())
        return;
    std::lock_guard lock(mutex_);
    if (!isEnabled())
        return;
    openStreamLocked();
    if (stream_)
        std::fwrite(text.data(), 1, text.size(), stream_.get());
    if (mirror_)
        std::fwrite(text.data(), 1, text.size(), stderr);
    closeLocked();
}

void LogFile::newLine()
{
    write("\n");
}

void LogFile::close()
{
    std::lock_guard lock(mutex_);
    closeLocked();
}

void LogFile::disable()
{
    std::lock_guard lock(mutex_);
    closeLocked();
    enabled_.store(false, std::memory_order_release);
}

std::string LogFile::path() const
{
    std::lock_guard lock(mutex_);
    return path_;
}

unsigned LogFile::mode() const
{
    std::lock_guard lock(mutex_);
    return mode_;
}

void LogFile::setLimitKb(unsigned kb)
{
    std::lock_guard lock(mutex_);
    limitKb_ = kb;
}

void LogFile::setMirrorToStderr(bool on)
{
    std::lock_guard lock(mutex_);
    mirror_ = on;
}

bool LogFile::mirrorsToStderr() const
{
    std::lock_guard lock(mutex_);
    return mirror_;
}

void LogFile::setClock(const zandrel::platform::Clock &clock)
{
    std::lock_guard lock(mutex_);
    clock_ = &clock;
}

std::string LogFile::cleanArgument(std::string_view text)
{
    return escapeControls(withoutCredentials(text));
}

std::string LogFile::escapeControls(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
            out += fmt::format("\\x{:02X}", c);
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            out += fmt::format("\\u{:04X}", static_cast<unsigned char>(text[i + 1]));
            ++i;
        } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string LogFile::formatLine(const std::tm &localTime, bool error, std::string_view message)
{
    std::string line = fmt::format("{:04d}.{:02d}.{:02d} {:d}:{:02d}:{:02d} {}", localTime.tm_year + 1900,
                                   localTime.tm_mon + 1, localTime.tm_mday, localTime.tm_hour,
                                   localTime.tm_min, localTime.tm_sec, error ? "*** " : "");
    line += message;
    // The line end always survives the cut, so a long message never runs into the next line.
    line = truncateUtf8(line, maxLineChars - 1);
    line += '\n';
    return line;
}

void LogFile::writeStamped(bool error, std::string message)
{
    message = truncateUtf8(message, maxMessageChars);
    // The time is read after formatting, as the line is about to be written.
    std::time_t now = 0;
    {
        std::lock_guard lock(mutex_);
        now = clock_->now();
    }
    std::tm local{};
    ::localtime_r(&now, &local);
    write(formatLine(local, error, message));
}

void LogFile::openStreamLocked()
{
    if (stream_ || path_.empty())
        return;
    openAppending();
    if (!stream_ || limitKb_ == 0)
        return;
    struct stat info {};
    if (::fstat(::fileno(stream_.get()), &info) != 0 ||
        static_cast<std::uint64_t>(info.st_size) < std::uint64_t{limitKb_} * 1024)
        return;
    // The file has reached its limit: the run goes on in a fresh, empty file of the same name and the
    // older lines are lost. Should the deletion fail, the line is still appended to the old file.
    stream_.reset();
    ::unlink(path_.c_str());
    openAppending();
}

void LogFile::openAppending()
{
    // Private to the user: the log names the feeds and pages the user reads.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    stream_.reset(::fdopen(fd, "a"));
    if (!stream_)
        ::close(fd);
}

void LogFile::closeLocked()
{
    stream_.reset();
}
