#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <fmt/printf.h>

#include "foundation/ustring.h"
#include "platform/clock.h"

// The process-wide diagnostic log. It is off unless its folder exists: nobody gets a log file who has not
// created the folder. Every line is opened, appended and closed in one step under one process-wide lock, so
// no line waits in a buffer and lines written by several threads never interleave. Lines of an enabled log
// are mirrored to the standard error stream (the program's stand-in for a debugger's output window).
//
// Formats are printf formats (s, d, u, x, X with flags, width and length prefixes), checked at run time by
// {fmt}: a format that does not fit its arguments is written as it stands instead of throwing.
class LogFile {
public:
    // Fixed values the program opens its log with.
    static constexpr const char *fileName = "zandrel.log";
    static constexpr unsigned defaultMode = 1;
    static constexpr unsigned defaultLimitKb = 1024;
    // Length limits in characters (never a split UTF-8 sequence): a time-stamped line with its line end,
    // and untimed text written by print.
    static constexpr std::size_t maxMessageChars = 1023;
    static constexpr std::size_t maxLineChars = 1023;
    static constexpr std::size_t maxPrintChars = 559;

    // The single instance, created disabled on first call; null only when memory for it cannot be had.
    static LogFile *instance();
    // Disables and deletes the instance; a later instance() gives a new, disabled log.
    static void destroyInstance();

    LogFile(const LogFile &) = delete;
    LogFile &operator=(const LogFile &) = delete;
    ~LogFile();

    // Enables the log with the file <folder>/<name> when the folder exists; does nothing when the log is
    // already enabled or the folder is missing (the log then stays off for the run). Never creates the
    // folder. Every run begins with an empty line.
    void open(const std::string &folder, const std::string &name = fileName, unsigned mode = defaultMode);
    // Opens the program's log: "zandrel.log" in $XDG_STATE_HOME/Zandrel/logs, mode 1.
    void open();

    template <typename... Args> void log(const char *format, const Args &...args)
    {
        if (isEnabled())
            writeStamped(false, formatText(format, args...));
    }
    // An error line: the message preceded by "*** ".
    template <typename... Args> void logError(const char *format, const Args &...args)
    {
        if (isEnabled())
            writeStamped(true, formatText(format, args...));
    }
    // The text of the calling thread's errno as a plain line "*** SysErr: <text>".
    void logSysError();
    // Formatted text as it is, without a time stamp or line end of its own.
    template <typename... Args> void print(const char *format, const Args &...args)
    {
        if (isEnabled() && format != nullptr)
            write(truncateUtf8(formatText(format, args...), maxPrintChars));
    }
    // Text as it is: the worker under all of the above.
    void write(std::string_view text);
    void newLine();
    void close();
    void disable();

    bool isEnabled() const { return enabled_.load(std::memory_order_acquire); }
    std::string path() const;
    unsigned mode() const;
    // Size limit in KB; a file that has reached it is deleted and begun again. 0 switches the check off.
    void setLimitKb(unsigned kb);
    // Whether lines are mirrored to the standard error stream (on by default).
    void setMirrorToStderr(bool on);
    bool mirrorsToStderr() const;
    // The clock of the time stamps (the system clock by default); it must outlive its use here.
    void setClock(const zandrel::platform::Clock &clock);

    // Text from outside made safe for one log line: control characters (C0 but the tab, DEL, C1) and
    // the Unicode line and paragraph separators become visible escapes ("\n", "\x1B", "\u2028"), so a
    // feed title cannot end a line and forge the next one, nor send escape sequences to a terminal.
    static std::string escapeControls(std::string_view text);

    // Formats a time-stamped line: "2007.02.03 9:05:07 message\n", with "*** " before the message of an
    // error line. The line with its line end is cut to maxLineChars characters; the line end is kept.
    static std::string formatLine(const std::tm &localTime, bool error, std::string_view message);

private:
    LogFile() = default;

    // Arguments are what comes from outside (names, addresses, messages): text arguments lose the user
    // names and passwords of the addresses in them (foundation/url_utils.h) and are escaped; the format
    // (the program's own text) is kept as it is.
    template <typename T> static const T &cleanArgument(const T &value) { return value; }
    static std::string cleanArgument(std::string_view text);
    static std::string cleanArgument(const std::string &text)
    {
        return cleanArgument(std::string_view(text));
    }
    static std::string cleanArgument(const char *text)
    {
        return text ? cleanArgument(std::string_view(text)) : "(null)";
    }
    static std::string cleanArgument(char *text) { return cleanArgument(static_cast<const char *>(text)); }

    template <typename... Args> static std::string formatText(const char *format, const Args &...args)
    {
        if (format == nullptr)
            return {};
        try {
            return fmt::sprintf(format, cleanArgument(args)...);
        } catch (const fmt::format_error &) {
            return format;
        }
    }
    void writeStamped(bool error, std::string message);
    void openStreamLocked();
    void openAppending();
    void closeLocked();

    struct StreamCloser {
        void operator()(std::FILE *stream) const { std::fclose(stream); }
    };

    mutable std::mutex mutex_;
    std::unique_ptr<std::FILE, StreamCloser> stream_;
    std::string path_;
    unsigned mode_ = defaultMode;
    unsigned limitKb_ = defaultLimitKb;
    bool mirror_ = true;
    const zandrel::platform::Clock *clock_ = &zandrel::platform::SystemClock::instance();
    std::atomic<bool> enabled_{false};
};
