#pragma once
// The rules of the tray icon apart from any desktop: the tool tip's length, the icon's pixels in the form
// the StatusNotifierItem protocol carries them, and menu labels in the form of the exported menu
// (com.canonical.dbusmenu).
#include <chrono>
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

// A balloon of the tray icon is shown as a desktop notification (org.freedesktop.Notifications). Its
// title holds at most this many characters, its text at most kBalloonTextChars.
inline constexpr std::size_t kBalloonTitleChars = 63;
inline constexpr std::size_t kBalloonTextChars = 255;

// The balloon's icon flags: the low four bits choose the picture (0 none, 1 information, 2 warning, 3
// error); higher bits (no sound, large icon) have no counterpart in a notification.
inline constexpr unsigned kBalloonIconNone = 0;
inline constexpr unsigned kBalloonIconInfo = 1;
inline constexpr unsigned kBalloonIconWarning = 2;
inline constexpr unsigned kBalloonIconError = 3;

// What a notification server receives for a balloon.
struct BalloonNotice {
    std::string summary;  // the title, cut to kBalloonTitleChars (plain text: servers never parse it)
    std::string body;     // the text, cut to kBalloonTextChars and, for a server that reads markup, escaped
    std::string iconName; // a name of the icon theme, empty for none
    int timeoutMs = -1;   // how long it shows, in milliseconds; -1: as long as the server's default

    bool operator==(const BalloonNotice &) const = default;
};

// The theme's icon name of the balloon's icon flags: "dialog-information", "dialog-warning",
// "dialog-error", or empty.
std::string balloonIconName(unsigned iconFlags);

// A balloon as a notification: title and text cut by characters (never splitting one, made valid UTF-8),
// the text's "&", "<" and ">" written as entities when the server reads markup in bodies (the text may
// come from a feed), the icon flags as an icon name, and the seconds as milliseconds
// (0 seconds: the server's default).
BalloonNotice balloonNotice(std::string_view text, std::string_view title, unsigned iconFlags,
                            unsigned seconds, bool serverReadsMarkup);

// Whether an animation of `durationSeconds` (0: until stopped) is over after `elapsed`: the time since its
// start, rounded to whole seconds, exceeds the duration.
bool trayAnimationOver(std::chrono::milliseconds elapsed, unsigned durationSeconds);

// The frame after `frame` of an animation of `frames` frames (the first after the last).
int nextTrayAnimationFrame(int frame, std::size_t frames);
