#pragma once
// The rules of the tray icon apart from any desktop: the tool tip's length, the icon's pixels in the form
// the StatusNotifierItem protocol carries them, and menu labels in the form of the exported menu
// (com.canonical.dbusmenu).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The tool tip holds at most this many characters; longer text shows its first ones.
inline constexpr std::size_t kTrayTooltipChars = 127;
// The text cut to kTrayTooltipChars characters (never splitting one) and made valid UTF-8.
std::string trayTooltip(std::string_view text);

// Pixels of an image (packed red, green, blue, and one alpha byte per pixel; no alpha: opaque) as
// 32-bit ARGB words in network byte order: A, R, G, B for each pixel, row by row.
std::vector<std::uint8_t> argbNetworkOrder(const std::uint8_t *rgb, const std::uint8_t *alpha, int width,
                                           int height);

// A menu label of the program ("E&xit\tAlt+F4") as the exported menu shows it ("E_xit"): "&" marks the
// mnemonic as "_" does there, "&&" is a plain "&", a "_" of the text is doubled, and the accelerator text
// after the tab is left out.
std::string dbusMenuLabel(std::string_view label);
