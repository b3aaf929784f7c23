/*
 * Sorts the program's one argument into an import address, an existing file, a refusal with its
 * reason, or nothing. Checks run in a fixed order: emptiness and length, then the
 * importable-address test, then control characters, then file: URIs, and only a text with no
 * scheme is taken as a path and resolved against the working folder. The file also spots
 * automation switches, lists arguments that do not decode in the current locale, and builds the
 * --help text.
 */
#include "ui/logic/command_line_argument.h"

#include "foundation/translation.h"

#include "foundation/url_utils.h"
#include "ui/logic/import_url.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cwchar>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The reason is kept in the request's text, for the log.
CommandLineRequest refused(std::string why)
{
    return {CommandLineRequest::Kind::Refused, std::move(why)};
}

// The value of one hex digit in either case, or -1 for any other character.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // The cast to unsigned char keeps std::tolower defined for bytes above 0x7F.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The path of a local file: URI ("file:///p", "file://localhost/p", "file:/p"), percent-decoded. Nothing
// for another host, a bad escape or an escaped NUL.
std::optional<std::string> pathOfFileUri(std::string_view uri)
{
    // Skips the five characters of the scheme and its colon; the caller passes only texts whose
    // scheme is file.
    std::string_view rest = uri.substr(5); // after "file:"
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos)
            return std::nullopt;
        std::string_view host = rest.substr(0, slash);
        if (!host.empty() && host != "localhost")
            return std::nullopt;
        rest.remove_prefix(slash);
    }
    // A path that is not absolute, such as "file:p", is refused.
    if (!rest.starts_with('/'))
        return std::nullopt;
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '?' || rest[i] == '#')
            break;
        if (rest[i] != '%') {
            path.push_back(rest[i]);
            continue;
        }
        // Both hex digits must be present: a trailing "%2" reads -1 and is refused, and "%00" is
        // refused so that no NUL cuts the path short.
        int high = i + 2 < rest.size() ? hexValue(rest[i + 1]) : -1;
        int low = i + 2 < rest.size() ? hexValue(rest[i + 2]) : -1;
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return std::nullopt;
        path.push_back(static_cast<char>(high * 16 + low));
        // Steps over the two digits just read.
        i += 2;
    }
    return path;
}

// Joins a relative path to the working folder and normalises it ("x/../f" becomes "f"). The
// error_code overload turns a stat failure into "no such file" rather than an exception, and
// folders are refused too.
CommandLineRequest existingFile(fs::path path, const std::optional<fs::path> &workingFolder)
{
    if (path.is_relative()) {
        if (!workingFolder)
            return refused("a relative path without a working folder");
        path = *workingFolder / path;
    }
    path = path.lexically_normal();
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return refused("no such file");
    return {CommandLineRequest::Kind::File, path.string()};
}

bool hasControlCharacters(std::string_view text)
{
    // Only C0 controls and DEL count, so UTF-8 bytes of 0x80 and above pass.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

} // namespace

CommandLineRequest classifyArgument(std::string_view argument, const std::optional<fs::path> &workingFolder)
{
    if (argument.empty())
        return {};
    if (argument.size() > kMaxArgumentLength)
        return refused("an argument over the length limit");
    // Asked before the control-character check, so for an address it accepts, its verdict is
    // final.
    if (std::optional<std::string> address = importableUrl(argument))
        return {CommandLineRequest::Kind::Address, *address};
    if (hasControlCharacters(argument))
        return refused("an argument with control characters");
    std::string scheme = urlScheme(argument);
    if (scheme == "file") {
        std::optional<std::string> path = pathOfFileUri(argument);
        if (!path)
            return refused("a file: address that is not a local path");
        // A file: URI always yields an absolute path, so no working folder is passed.
        return existingFile(*path, std::nullopt);
    }
    // A text with any other scheme is an address, never a path: a web page's "feed:" link must not name
    // a local file of its choice ("feed:x/../../etc/passwd").
    if (!scheme.empty())
        return refused("an address that cannot be imported");
    return existingFile(fs::path(std::string(argument)), workingFolder);
}

// Only the first character is stripped, so "-automation" matches but "--Embedding" does not.
bool isAutomationSwitch(std::string_view argument)
{
    if (argument.size() < 2 || (argument.front() != '/' && argument.front() != '-'))
        return false;
    const std::string_view name = argument.substr(1);
    const auto sameIgnoringCase = [name](std::string_view known) {
        return name.size() == known.size() &&
               std::equal(name.begin(), name.end(), known.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) ==
                          std::tolower(static_cast<unsigned char>(b));
               });
    };
    return sameIgnoringCase("Embedding") || sameIgnoringCase("Automation");
}

// Decodes each argument with mbrtowc in the current locale; -1 marks an invalid sequence and -2
// one cut off at the end of the argument. argv[0] is skipped.
std::vector<std::string> unreadableArguments(int argc, const char *const *argv)
{
    std::vector<std::string> unreadable;
    for (int i = 1; i < argc; ++i) {
        const std::string_view bytes(argv[i]);
        std::mbstate_t state{};
        bool readable = true;
        for (std::size_t at = 0; at < bytes.size() && readable;) {
            wchar_t ignored;
            const std::size_t used = std::mbrtowc(&ignored, bytes.data() + at, bytes.size() - at, &state);
            readable = used != static_cast<std::size_t>(-1) && used != static_cast<std::size_t>(-2);
            // mbrtowc returns 0 only for a NUL. Stepping one byte then keeps the loop moving.
            at += used == 0 ? 1 : used;
        }
        if (readable)
            continue;
        std::string shown;
        // The bytes 'a' and 0xFF come back as "a\xFF".
        for (unsigned char c : bytes)
            shown +=
                c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c)) : fmt::format("\\x{:02X}", c);
        unreadable.push_back(std::move(shown));
    }
    return unreadable;
}

std::string usageText(std::string_view program)
{
    // The program's name goes where the translation has its "%s"; the switches stay as they are typed.
    std::string usage = translate("Usage: %s [ADDRESS | FILE]");
    // Only the first "%s" is replaced; a translation without one prints no program name.
    if (const std::size_t at = usage.find("%s"); at != std::string::npos)
        usage.replace(at, 2, program);
    return usage + "\n" +
           translate(
               "Feed reader and news ticker.\n"
               "\n"
               "  ADDRESS        a feed:, rss:, http or https address: shown in the Add New Channel dialog,\n"
               "                 fetched and tested before anything is added\n"
               "  FILE           a channel file or an OPML file (or its file: address) to import\n"
               "  -h, --help     print this help and exit\n"
               "  -v, --version  print the version and exit\n"
               "\n"
               "Zandrel runs once per user: a later start hands its ADDRESS or FILE to the running window\n"
               "and ends.\n");
}
