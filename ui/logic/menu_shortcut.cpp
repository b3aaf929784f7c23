/*
 * Reads the shortcut after a menu label's first tab, such as "Ctrl+Shift+N" or "F5", into modifier
 * flags and a key code. parseMenuShortcut peels '+'-separated modifier names off against
 * kModifiers and hands what is left to keyOf. keyOf tries kNamedKeys, then a single character,
 * then F1 to F12. An unknown modifier, or a key none of these match, gives no shortcut.
 */
#include "ui/logic/menu_shortcut.h"

#include "ui/res/frame_menu.h"

#include <array>
#include <cctype>
#include <charconv>
#include <utility>

namespace {

constexpr auto kModifiers = std::to_array<std::pair<std::string_view, int>>({
    {"Ctrl", kAccelCtrl},
    {"Shift", kAccelShift},
    {"Alt", kAccelAlt},
});

constexpr auto kNamedKeys = std::to_array<std::pair<std::string_view, int>>({
    {"Esc", kKeyEscape},
    {"Del", kKeyDelete},
    {"Ins", kKeyInsert},
    {"Enter", kKeyReturn},
    {"Backspace", kKeyBack},
    {",", kKeyComma},
});

// Named keys come first, so "," maps to kKeyComma rather than to its own character. A single
// character is upper-cased, so "n" and "N" give the same key. "F5" gives kKeyF1 + 4, while "F0",
// "F13" and "F1x" give nothing.
std::optional<int> keyOf(std::string_view name)
{
    for (const auto &[text, key] : kNamedKeys)
        if (name == text)
            return key;
    if (name.size() == 1)
        return std::toupper(static_cast<unsigned char>(name[0]));
    if (name.size() >= 2 && name[0] == 'F') {
        int number = 0;
        const auto [end, error] = std::from_chars(name.data() + 1, name.data() + name.size(), number);
        if (error == std::errc() && end == name.data() + name.size() && number >= 1 && number <= 12)
            return kKeyF1 + number - 1;
    }
    return std::nullopt;
}

} // namespace

std::optional<MenuShortcut> parseMenuShortcut(std::string_view label)
{
    const std::size_t tab = label.find('\t');
    if (tab == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = label.substr(tab + 1);
    MenuShortcut shortcut;
    // Each pass takes the name before the next '+'. "Ctrl++" yields "Ctrl" and leaves "+", the
    // key. "Ctrl+" leaves an empty key, which keyOf rejects. A repeated modifier just sets its
    // flag again.
    while (true) {
        // "Ctrl+," and "Ctrl++" end in the key itself: a '+' right at the start of what is left is a key.
        const std::size_t plus = rest.find('+', 1);
        if (plus == std::string_view::npos)
            break;
        const std::string_view name = rest.substr(0, plus);
        bool known = false;
        for (const auto &[text, flag] : kModifiers)
            if (name == text) {
                shortcut.modifiers |= flag;
                known = true;
            }
        if (!known)
            return std::nullopt;
        rest = rest.substr(plus + 1);
    }
    const std::optional<int> key = keyOf(rest);
    if (!key)
        return std::nullopt;
    shortcut.key = *key;
    return shortcut;
}
