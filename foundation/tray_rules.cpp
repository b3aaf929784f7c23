#include "foundation/tray_rules.h"

#include "foundation/ustring.h"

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
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    out.reserve(pixels * 4);
    for (std::size_t i = 0; i < pixels; ++i) {
        out.push_back(alpha ? alpha[i] : 0xFF);
        out.push_back(rgb[3 * i]);
        out.push_back(rgb[3 * i + 1]);
        out.push_back(rgb[3 * i + 2]);
    }
    return out;
}

std::string dbusMenuLabel(std::string_view label)
{
    label = label.substr(0, label.find('\t'));
    std::string out;
    for (std::size_t i = 0; i < label.size(); ++i) {
        const char c = label[i];
        if (c == '&') {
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
