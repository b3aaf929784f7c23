/*
 * Finds the crash reports the fatal-signal handler left in the report folder, then either joins
 * them into one file the user picked and deletes them, or just deletes them. waiting() lists them;
 * save() and discard() each call it again, so both act on the folder as it is at the time of the
 * call. Failures come back as a message holding the destination and the errno value.
 */
#include "foundation/crash_reports.h"

#include "platform/xdg_paths.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fmt/format.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace zandrel {

namespace {

bool isReportName(const std::string &name)
{
    // Matches the handler's "crash-<seconds>-<pid>.txt"; any other file in the folder is left
    // alone.
    return name.starts_with("crash-") && name.ends_with(".txt");
}

std::string readWhole(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    // A report that cannot be opened adds nothing to the saved file.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes all of data; the errno value of the failure, or 0.
int writeAll(int fd, const std::string &data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t written = ::write(fd, data.data() + done, data.size() - done);
        // A short write only advances `done` and loops; EINTR retries.
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        done += static_cast<std::size_t>(written);
    }
    return 0;
}

CrashSaveResult failure(const char *format, const std::filesystem::path &destination, int error)
{
    return {false, fmt::format(fmt::runtime(format), destination.string(), error)};
}

} // namespace

CrashReports::CrashReports() : folder_(platform::crashFolder())
{
}

CrashReports::CrashReports(std::filesystem::path folder) : folder_(std::move(folder))
{
}

std::vector<std::filesystem::path> CrashReports::waiting() const
{
    std::vector<std::filesystem::path> reports;
    std::error_code ec;
    // Errors end the loop quietly, so a missing folder gives an empty list.
    for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && isReportName(it->path().filename().string()))
            reports.push_back(it->path());
    }
    // "crash-<seconds>-<pid>.txt": the seconds have the same number of digits for centuries, so the
    // names sort by time.
    std::sort(reports.begin(), reports.end());
    return reports;
}

CrashSaveResult CrashReports::save(const std::filesystem::path &destination) const
{
    const std::vector<std::filesystem::path> reports = waiting();
    std::string contents;
    for (const auto &report : reports) {
        if (!contents.empty())
            contents += '\n';
        contents += readWhole(report);
    }

    // O_TRUNC overwrites an existing destination; the 0600 mode applies only when the file is
    // created.
    const int fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return failure("Failed to create dump file '{}' (error {})", destination, errno);
    int error = writeAll(fd, contents);
    // The write's errno takes precedence over the close's.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        return failure("Failed to save dump file to '{}' (error {})", destination, error);

    // Reports are removed only once the whole file is written and closed, so a failure keeps them
    // for the next start.
    for (const auto &report : reports) {
        std::error_code ec;
        std::filesystem::remove(report, ec);
    }
    return {true, fmt::format("Saved dump file to '{}'", destination.string())};
}

bool CrashReports::discard() const
{
    bool ok = true;
    for (const auto &report : waiting()) {
        std::error_code ec;
        // A report already gone also counts as a failure.
        if (!std::filesystem::remove(report, ec) || ec)
            ok = false;
    }
    return ok;
}

} // namespace zandrel
