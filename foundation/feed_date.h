#pragma once
// Readers for the two families of date text that feeds carry, both giving seconds since 1970-01-01
// 00:00:00 UTC, or -1 when the text cannot be read (times before 1970 read as -1 too). The zone the text
// names is honoured; a date or time without a zone is the machine's local time. Only the shapes that
// neither reader knows go to libcurl, which reads them as UTC when they name no zone. The locale plays no
// part. Thread-safe.
#include <ctime>
#include <string>
#include <string_view>

// E-mail style dates of RSS: "Sun, 10 Jul 2005 12:00:00 +0100", "10 Jul 05 12:00 EST", ... Texts of other
// shapes (ISO dates, asctime, numeric forms) are read too; what no reader takes gives -1.
class Rfc822Date {
public:
    explicit Rfc822Date(std::string text) : text_(std::move(text)) {}
    std::time_t toTime() const;
    const std::string &text() const { return text_; }

private:
    std::string text_;
};

// ISO 8601 / W3C dates of Atom and RDF: "2005-07-10", "2005-07-10T12:00Z",
// "2005-07-10T12:00:00.250+01:00", ...
class Iso8601Date {
public:
    explicit Iso8601Date(std::string text) : text_(std::move(text)) {}
    std::time_t toTime() const;
    const std::string &text() const { return text_; }

private:
    std::string text_;
};

// Lower-level entry points of the readers above, for callers holding a view.
std::time_t parseRfc822Date(std::string_view text);
std::time_t parseIso8601Date(std::string_view text);
