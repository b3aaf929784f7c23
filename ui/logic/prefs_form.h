#pragma once
// The Preferences dialog without its window: the values its controls hold, the checks run before they are
// saved (each refusal names its field and says what is wrong), which controls are enabled, and the
// byte sizes it shows.

#include "engine/prefs.h"
#include "ui/logic/field_problem.h"

#include <cstdint>
#include <string>
#include <vector>

struct PrefsFormValues {
    bool confirmDeleteChannel = true;
    bool confirmDeleteFolder = true;
    bool minimiseToTray = false;
    bool useProxy = false;
    std::string proxyUrl;
    // The type radio buttons: 0 HTTP, 1 SOCKS5.
    int proxyTypeIndex = 0;
    std::string font;
    bool hiliteNewItems = true;
    std::uint32_t hiliteColor = 0; // red in the low byte
    std::string fontSize;

    bool operator==(const PrefsFormValues &) const = default;
};

// What the dialog shows for the stored preferences: SOCKS5 is chosen exactly when the stored type is 5.
PrefsFormValues prefsFormFrom(const PreferenceValues &stored);
// What the dialog stores: the SOCKS5 button gives type 5, the HTTP button 0.
PreferenceValues preferenceValuesFrom(const PrefsFormValues &form);

enum class PrefsField { proxyUrl, font, fontSize };

using FieldProblem = FieldProblemOf<PrefsField>;

inline constexpr std::size_t kMaxProxyUrlChars = 512;
inline constexpr std::size_t kMaxFontChars = 256;

// Every field that cannot be saved, in the dialog's order, at most one message per field: a text with
// a line break or another control character (it would break "zandrel.ini"), a text longer than its
// limit, "Use proxy" without an address, an address that is no proxy address (isProxyAddress) and a font
// size the headline page cannot take (isFontSize).
std::vector<FieldProblem> checkPrefsForm(const PrefsFormValues &form);

// "[<scheme>://][<user>[:<password>]@]<host>[:<port>][/]": a scheme of the proxies a transfer can use
// (http, https, socks4, socks4a, socks5, socks5h, any case), a host of letters, digits, '.', '-' and '_'
// or an IPv6 address in brackets, and a port from 1 to 65535. Blanks around the text are allowed.
bool isProxyAddress(const std::string &text);
// A font size of the headline page's style: empty (the page's own size), a keyword from xx-small to
// xxx-large, smaller or larger, or a positive number with a unit of pt, px, em, rem, ex or % (a bare number
// is no size to the page).
bool isFontSize(const std::string &text);

// True when the text holds a control character: C0 (line feed, carriage return, tab...), DEL, C1, or the
// Unicode line and paragraph separators.
bool hasControlCharacter(const std::string &utf8);

struct PrefsEnabling {
    bool proxyControls = false;
    bool colourButton = false;
    bool clearCache = false;
    bool minimiseToTray = false;
    // The hints shown when the tray or Compact are not available.
    bool trayHint = false;
    bool compact = false;
    bool compactHint = false;

    bool operator==(const PrefsEnabling &) const = default;
};

// Proxy controls follow "Use proxy", the colour button "Highlight new items"; Clear needs a cache that
// is not empty; "Minimise to tray" needs a tray to minimise to; Compact waits while a refresh runs (its
// jobs write to the database).
PrefsEnabling prefsEnabling(const PrefsFormValues &form, std::uint64_t cacheBytes, bool trayAvailable,
                            bool refreshRunning, bool haveDatabase = true);

// A byte count as the dialog shows it: "532 bytes", then three significant digits, cut rather than
// rounded, in KB, MB, GB, TB, PB or EB of 1024 ("1.50 KB", "13.0 KB", "130 KB").
std::string formatByteSize(std::uint64_t bytes);
