/*
 * Carries the Preferences dialog's values between their stored form and the dialog's controls,
 * checks the text fields, works out which controls are enabled, and formats byte counts for
 * display. prefsFormFrom and preferenceValuesFrom mirror each other field by field. The exceptions
 * are the proxy type, which travels as a list index, and the tunnel flag, which is cleared on the
 * way back. checkPrefsForm checks the proxy address, then the font, then the font size, using
 * hasControlCharacter, isProxyAddress and isFontSize, and reports at most one problem per field.
 */
#include "ui/logic/prefs_form.h"

#include "foundation/translation.h"
#include "foundation/ustring.h"
#include "ui/res/dialog_resources.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <string_view>

#include <fmt/format.h>
#include <fmt/printf.h>

PrefsFormValues prefsFormFrom(const PreferenceValues &stored)
{
    PrefsFormValues form;
    form.confirmDeleteChannel = stored.confirmDeleteChannel;
    form.confirmDeleteFolder = stored.confirmDeleteFolder;
    form.minimiseToTray = stored.minimiseToTray;
    form.useProxy = stored.useProxy;
    form.proxyUrl = stored.proxyUrl;
    // Any stored type other than socks5 shows as index 0, and index 1 maps back to socks5.
    form.proxyTypeIndex = stored.proxyType == ProxySettings::socks5 ? 1 : 0;
    form.font = stored.font;
    form.hiliteNewItems = stored.hiliteNewItems;
    form.hiliteColor = stored.newItemHiliteColor;
    form.fontSize = stored.fontSize;
    return form;
}

PreferenceValues preferenceValuesFrom(const PrefsFormValues &form)
{
    PreferenceValues values;
    values.confirmDeleteChannel = form.confirmDeleteChannel;
    values.confirmDeleteFolder = form.confirmDeleteFolder;
    values.minimiseToTray = form.minimiseToTray;
    values.useProxy = form.useProxy;
    values.proxyUrl = form.proxyUrl;
    values.proxyType = form.proxyTypeIndex == 1 ? ProxySettings::socks5 : ProxySettings::http;
    values.font = form.font;
    values.hiliteNewItems = form.hiliteNewItems;
    values.newItemHiliteColor = form.hiliteColor;
    values.fontSize = form.fontSize;
    // Every Close turns the proxy tunnel off (the dialog has no control for it).
    values.proxyTunnel = false;
    return values;
}

bool hasControlCharacter(const std::string &utf8)
{
    // The text is checked as UTF-16 units after it is made valid UTF-8. It fails on C0 controls,
    // on DEL through the C1 range, and on the line and paragraph separators.
    const std::u16string text = utf8ToUtf16(makeValidUtf8(utf8));
    for (char16_t c : text) {
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029)
            return true;
    }
    return false;
}

namespace {

bool isBlank(const std::string &text)
{
    // Empty text and text of spaces alone both count as blank.
    return text.find_first_not_of(' ') == std::string::npos;
}

void checkText(std::vector<FieldProblem> &problems, PrefsField field, const std::string &text,
               std::size_t maxChars)
{
    // A control character is reported instead of the length, so a field gets one problem at most.
    // A maxChars of 0 means no length limit.
    if (hasControlCharacter(text))
        problems.push_back({field, translate(kTextControlCharacters)});
    else if (maxChars != 0 && utf8Length(text) > maxChars)
        problems.push_back({field, fmt::sprintf(translate(kTextTooLong), static_cast<unsigned>(maxChars))});
}

std::string_view trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    // Only spaces are cut, at both ends: " a b " gives "a b".
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string lowerCase(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool isHostCharacter(unsigned char c)
{
    return std::isalnum(c) != 0 || c == '.' || c == '-' || c == '_';
}

bool isPort(std::string_view text)
{
    unsigned port = 0;
    // The whole text must be digits forming 1 to 65535, so "", "0", "8080x" and "70000" all fail.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    return error == std::errc() && end == text.data() + text.size() && port >= 1 && port <= 65535;
}

// "host", "host:port", "[v6]" or "[v6]:port".
bool isHostAndPort(std::string_view text)
{
    std::string_view host = text;
    std::string_view port;
    // A bracketed host is checked only for hex digits, ':' and '.'. "[]" fails, "[::1]" and
    // "[::1]:8080" pass, and "[::1]x" fails.
    if (text.starts_with('[')) {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos || close == 1)
            return false;
        const std::string_view inside = text.substr(1, close - 1);
        if (!std::all_of(inside.begin(), inside.end(),
                         [](unsigned char c) { return std::isxdigit(c) != 0 || c == ':' || c == '.'; }))
            return false;
        const std::string_view rest = text.substr(close + 1);
        if (rest.empty())
            return true;
        return rest.front() == ':' && isPort(rest.substr(1));
    }
    // The last colon splits off the port, so "host:" fails on its empty port. An unbracketed
    // "a:b:80" fails on the host's colon.
    if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (!isPort(port))
            return false;
    }
    return !host.empty() && std::all_of(host.begin(), host.end(), isHostCharacter);
}

} // namespace

bool isProxyAddress(const std::string &text)
{
    std::string_view rest = trimmed(text);
    if (const std::size_t scheme = rest.find("://"); scheme != std::string_view::npos) {
        static constexpr std::array<std::string_view, 6> schemes{"http",    "https",  "socks4",
                                                                 "socks4a", "socks5", "socks5h"};
        const std::string name = lowerCase(rest.substr(0, scheme));
        if (std::find(schemes.begin(), schemes.end(), name) == schemes.end())
            return false;
        rest = rest.substr(scheme + 3);
    }
    // The user and password may hold any character but the last '@'.
    if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos)
        rest = rest.substr(at + 1);
    if (rest.ends_with('/'))
        rest.remove_suffix(1);
    return isHostAndPort(rest);
}

bool isFontSize(const std::string &text)
{
    // Empty text is accepted. Otherwise the text must be a keyword, or a positive number followed
    // directly by a listed unit. "12pt" and "150%" pass; "12", "1.5 em" and "0px" fail.
    const std::string size = lowerCase(trimmed(text));
    if (size.empty())
        return true;
    static constexpr std::array<std::string_view, 10> keywords{"xx-small", "x-small", "small",    "medium",
                                                               "large",    "x-large", "xx-large", "xxx-large",
                                                               "smaller",  "larger"};
    if (std::find(keywords.begin(), keywords.end(), size) != keywords.end())
        return true;
    double number = 0;
    const auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), number);
    if (error != std::errc() || end == size.data() || !(number > 0))
        return false;
    static constexpr std::array<std::string_view, 6> units{"pt", "px", "em", "rem", "ex", "%"};
    const std::string_view unit(end, static_cast<std::size_t>(size.data() + size.size() - end));
    return std::find(units.begin(), units.end(), unit) != units.end();
}

std::vector<FieldProblem> checkPrefsForm(const PrefsFormValues &form)
{
    std::vector<FieldProblem> problems;
    checkText(problems, PrefsField::proxyUrl, form.proxyUrl, kMaxProxyUrlChars);
    // An empty list here means the address passed its text check, so each later check runs only
    // while the proxy field has no problem yet.
    if (problems.empty() && form.useProxy && isBlank(form.proxyUrl))
        problems.push_back({PrefsField::proxyUrl, translate(kTextProxyAddressNeeded)});
    // An address kept while "Use proxy" is off is used as soon as the box is ticked: it is checked too.
    if (problems.empty() && !isBlank(form.proxyUrl) && !isProxyAddress(form.proxyUrl))
        problems.push_back({PrefsField::proxyUrl, translate(kTextProxyAddressBad)});
    checkText(problems, PrefsField::font, form.font, kMaxFontChars);
    // The list may already hold proxy or font problems, so only a change in its size shows that
    // the font size failed its text check.
    const std::size_t beforeSize = problems.size();
    checkText(problems, PrefsField::fontSize, form.fontSize, 0);
    if (problems.size() == beforeSize && !isFontSize(form.fontSize))
        problems.push_back({PrefsField::fontSize, translate(kTextFontSizeBad)});
    return problems;
}

// Each control follows one condition. The tray box and its hint are opposites. Compact and its
// hint are never on together, and both are off without a database.
PrefsEnabling prefsEnabling(const PrefsFormValues &form, std::uint64_t cacheBytes, bool trayAvailable,
                            bool refreshRunning, bool haveDatabase)
{
    PrefsEnabling enabling;
    enabling.proxyControls = form.useProxy;
    enabling.colourButton = form.hiliteNewItems;
    enabling.clearCache = cacheBytes != 0;
    enabling.minimiseToTray = trayAvailable;
    enabling.trayHint = !trayAvailable;
    enabling.compact = haveDatabase && !refreshRunning;
    enabling.compactHint = haveDatabase && refreshRunning;
    return enabling;
}

std::string formatByteSize(std::uint64_t bytes)
{
    // Counts under 1024 are shown as exact bytes; larger ones are shown in the largest unit, up to
    // EB, whose whole part stays under 1024. N_ only marks the unit names, which are translated
    // when shown.
    if (bytes < 1024)
        return fmt::format("{} {}", bytes, translate("bytes"));
    static constexpr std::array<const char *, 6> units{N_("KB"), N_("MB"), N_("GB"),
                                                       N_("TB"), N_("PB"), N_("EB")};
    // Hundredths of the unit, in integers, so that cutting never rounds up.
    std::size_t unit = 0;
    std::uint64_t whole = bytes / 1024;
    std::uint64_t rest = bytes % 1024;
    std::uint64_t divisor = 1024;
    // For 1,572,864 bytes the first pass gives whole 1536, so the loop moves to MB with divisor
    // 1,048,576, whole 1 and rest 524,288.
    while (whole >= 1024 && unit + 1 < units.size()) {
        ++unit;
        rest = bytes % (divisor * 1024);
        divisor *= 1024;
        whole = bytes / divisor;
    }
    // rest can come close to 2^60, so rest × 100 needs more than 64 bits. Integer division cuts
    // instead of rounding: 2047 bytes gives 199 hundredths, not 200.
    const std::uint64_t hundredths =
        whole * 100 + static_cast<std::uint64_t>((static_cast<unsigned __int128>(rest) * 100) / divisor);
    // Under 10 two decimals are shown ("1.50 MB"), under 100 one ("99.9" for 99.99), and above
    // that whole units only.
    if (whole < 10)
        return fmt::format("{}.{:02} {}", hundredths / 100, hundredths % 100, translate(units[unit]));
    if (whole < 100)
        return fmt::format("{}.{} {}", hundredths / 100, (hundredths % 100) / 10, translate(units[unit]));
    return fmt::format("{} {}", whole, translate(units[unit]));
}
