/*
 * Turns tray icon data into the forms that the desktop's tray, menu and notification protocols
 * carry: a shortened tool tip, ARGB pixel bytes, dbusmenu labels, and notifications built from
 * balloons. It also times the icon's animation, deciding whether it is over and which frame comes
 * next. Every function here works only on its arguments and keeps no state between calls.
 */
#include "foundation/tray_rules.h"

#include "foundation/ustring.h"

#include <algorithm>
#include <limits>

std::string trayTooltip(std::string_view text)
{
    return truncateUtf8(text, kTrayTooltipChars);
}

std::vector<std::uint8_t> argbNetworkOrder(const std::uint8_t *rgb, const std::uint8_t *alpha, int width,
                                           int height)
{
    std::vector<std::uint8_t> out;
    if (!rgb || width <= 0 || height <= 0)
        return out;
    // The size_t product avoids int overflow. rgb must hold three bytes per pixel, and alpha, when
    // given, one byte per pixel.
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    out.reserve(pixels * 4);
    for (std::size_t i = 0; i < pixels; ++i) {
        // Two opaque red pixels without alpha give FF FF 00 00 FF FF 00 00.
        out.push_back(alpha ? alpha[i] : 0xFF);
        out.push_back(rgb[3 * i]);
        out.push_back(rgb[3 * i + 1]);
        out.push_back(rgb[3 * i + 2]);
    }
    return out;
}

std::string dbusMenuLabel(std::string_view label)
{
    // Without a tab, find gives npos and substr keeps the whole label.
    label = label.substr(0, label.find('\t'));
    std::string out;
    for (std::size_t i = 0; i < label.size(); ++i) {
        const char c = label[i];
        if (c == '&') {
            // A lone "&" at the end also becomes "_".
            if (i + 1 < label.size() && label[i + 1] == '&') {
                out += '&';
                ++i;
            } else {
                out += '_';
            }
        } else if (c == '_') {
            out += "__";
        } else {
            out += c;
        }
    }
    return makeValidUtf8(out);
}

std::string balloonIconName(unsigned iconFlags)
{
    // Only the low four bits count, so flags 0x23 still give 3, the error icon.
    switch (iconFlags & 0x0Fu) {
    case kBalloonIconInfo:
        return "dialog-information";
    case kBalloonIconWarning:
        return "dialog-warning";
    case kBalloonIconError:
        return "dialog-error";
    default:
        return {};
    }
}

BalloonNotice balloonNotice(std::string_view text, std::string_view title, unsigned iconFlags,
                            unsigned seconds, bool serverReadsMarkup)
{
    BalloonNotice notice;
    notice.summary = truncateUtf8(title, kBalloonTitleChars);
    const std::string body = truncateUtf8(text, kBalloonTextChars);
    if (serverReadsMarkup) {
        // The escaping comes after the cut, so entities never count toward kBalloonTextChars and
        // are never split.
        for (const char c : body) {
            switch (c) {
            case '&':
                notice.body += "&amp;";
                break;
            case '<':
                notice.body += "&lt;";
                break;
            case '>':
                notice.body += "&gt;";
                break;
            default:
                notice.body += c;
            }
        }
    } else {
        notice.body = body;
    }
    notice.iconName = balloonIconName(iconFlags);
    // No seconds: the server's own time-out (-1); 0 would keep the notification until it is closed.
    constexpr unsigned kMostSeconds = std::numeric_limits<int>::max() / 1000;
    // Five seconds give 5000 ms. Seconds above INT_MAX / 1000 (2147483 for a 32-bit int) are
    // capped so the product fits in an int.
    notice.timeoutMs = seconds == 0 ? -1 : static_cast<int>(std::min(seconds, kMostSeconds) * 1000u);
    return notice;
}

bool trayAnimationOver(std::chrono::milliseconds elapsed, unsigned durationSeconds)
{
    if (durationSeconds == 0)
        return false;
    // Adding 500 before dividing rounds to the nearest second, so 2499 ms count as 2 and 2500 ms
    // as 3. A duration of 2 therefore ends at 2500 ms.
    const auto seconds = (elapsed.count() + 500) / 1000;
    return seconds > static_cast<long long>(durationSeconds);
}

int nextTrayAnimationFrame(int frame, std::size_t frames)
{
    if (frames == 0)
        return 0;
    // Clamping at -1 sends any negative frame to 0. With 5 frames, frame 4 wraps to 0.
    return static_cast<int>((static_cast<std::size_t>(std::max(frame, -1) + 1)) % frames);
}
