#pragma once
#include <cstdint>
#include <string>

// A window rectangle in screen pixels, as the preferences store it: "left top right bottom".
struct WindowRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    bool operator==(const WindowRect &) const = default;
};

// The mini ticker's window settings, kept in the "Ticker" section of the preferences.
class TickerSettings {
public:
    static constexpr WindowRect defaultRect{10, 10, 320, 72};
    // A fresh value is fairly transparent; the preferences read 255 (opaque) when the file has no value.
    static constexpr std::uint8_t defaultTransparency = 100;

    const std::string &font() const { return font_; }
    void setFont(std::string font) { font_ = std::move(font); }
    const WindowRect &rect() const { return rect_; }
    void setRect(const WindowRect &rect) { rect_ = rect; }
    // 255 is opaque.
    std::uint8_t transparency() const { return transparency_; }
    void setTransparency(std::uint8_t transparency) { transparency_ = transparency; }
    bool topmost() const { return topmost_; }
    void setTopmost(bool topmost) { topmost_ = topmost; }

    bool operator==(const TickerSettings &) const = default;

private:
    std::string font_; // the font's description, as the font dialog gives it
    WindowRect rect_ = defaultRect;
    std::uint8_t transparency_ = defaultTransparency;
    bool topmost_ = true;
};
