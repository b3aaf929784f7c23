#include "ui/logic/prefs_form.h"

#include "foundation/ustring.h"
#include "ui/res/dialog_resources.h"

#include <array>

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
    return values;
}

bool hasControlCharacter(const std::string &utf8)
{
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
    return text.find_first_not_of(' ') == std::string::npos;
}

void checkText(std::vector<FieldProblem> &problems, PrefsField field, const std::string &text,
               std::size_t maxChars)
{
    if (hasControlCharacter(text))
        problems.push_back({field, kTextControlCharacters});
    else if (maxChars != 0 && utf8Length(text) > maxChars)
        problems.push_back({field, fmt::sprintf(kTextTooLong, static_cast<unsigned>(maxChars))});
}

} // namespace

std::vector<FieldProblem> checkPrefsForm(const PrefsFormValues &form)
{
    std::vector<FieldProblem> problems;
    checkText(problems, PrefsField::proxyUrl, form.proxyUrl, kMaxProxyUrlChars);
    if (problems.empty() && form.useProxy && isBlank(form.proxyUrl))
        problems.push_back({PrefsField::proxyUrl, kTextProxyAddressNeeded});
    checkText(problems, PrefsField::font, form.font, kMaxFontChars);
    checkText(problems, PrefsField::fontSize, form.fontSize, 0);
    return problems;
}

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
    if (bytes < 1024)
        return fmt::format("{} bytes", bytes);
    static constexpr std::array<const char *, 6> units{"KB", "MB", "GB", "TB", "PB", "EB"};
    // Hundredths of the unit, in integers, so that cutting never rounds up.
    std::size_t unit = 0;
    std::uint64_t whole = bytes / 1024;
    std::uint64_t rest = bytes % 1024;
    std::uint64_t divisor = 1024;
    while (whole >= 1024 && unit + 1 < units.size()) {
        ++unit;
        rest = bytes % (divisor * 1024);
        divisor *= 1024;
        whole = bytes / divisor;
    }
    const std::uint64_t hundredths =
        whole * 100 + static_cast<std::uint64_t>((static_cast<unsigned __int128>(rest) * 100) / divisor);
    if (whole < 10)
        return fmt::format("{}.{:02} {}", hundredths / 100, hundredths % 100, units[unit]);
    if (whole < 100)
        return fmt::format("{}.{} {}", hundredths / 100, (hundredths % 100) / 10, units[unit]);
    return fmt::format("{} {}", whole, units[unit]);
}
