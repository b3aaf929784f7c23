#pragma once
// The rules of the program's tool bars, apart from the window: where each button and separator sits,
// which image of the strip a button draws (images exist for buttons only, in button order), where the
// image sits in its button, the drawing state of a button, and what a press of the mouse does.
#include <span>
#include <vector>

struct ToolBarRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
    friend bool operator==(const ToolBarRect &, const ToolBarRect &) = default;
};

class ToolBarLayout {
public:
    // Buttons are the image size plus this much (the classic tool bar's button frame), separators this
    // wide; the row of buttons is inset by the border on every side, and the bar's last pixel row is its
    // bottom line.
    static constexpr int kButtonExtraWidth = 7;
    static constexpr int kButtonExtraHeight = 6;
    static constexpr int kSeparatorWidth = 8;
    static constexpr int kBorder = 2;

    // commands: one per button, 0 for a separator.
    ToolBarLayout(std::span<const int> commands, int imageWidth, int imageHeight);

    int count() const { return static_cast<int>(commands_.size()); }
    int command(int index) const { return commands_.at(index); }
    bool isSeparator(int index) const { return commands_.at(index) == 0; }
    // The button of a command; -1 when there is none (separators have no command).
    int indexOf(int command) const;

    // The image of a button: the number of buttons (not separators) before it; -1 for a separator.
    int imageIndex(int index) const;
    int imageCount() const;

    ToolBarRect itemRect(int index) const { return rects_.at(index); }
    // Where the button's image goes: centred, the offsets truncated toward zero.
    ToolBarRect imageRect(int index) const;
    // The button (never a separator) under the point; -1 when none.
    int hitTest(int x, int y) const;

    int width() const { return width_; }
    int height() const { return height_; }

private:
    std::vector<int> commands_;
    std::vector<ToolBarRect> rects_;
    int imageWidth_;
    int imageHeight_;
    int width_ = 0;
    int height_ = 0;
};

// The size of the tool bar images for the text the desktop shows: the images are designed 24 pixels square
// beside text 16 pixels high; larger or smaller text scales them by the same ratio, to the nearest of
// the usual icon sizes (16, 24, 32, 48, 64), so that the images stay crisp and match the text.
inline constexpr int kToolBarDesignImageSize = 24;
inline constexpr int kToolBarDesignTextHeight = 16;
int toolBarImageSize(int textHeight);

// The drawing state of a button: 0 for no such button or a normal one, 8 (disabled) for a button that is
// not enabled (never drawn pressed), 4 (pressed) for an enabled, pressed one.
unsigned toolDrawState(bool exists, bool enabled, bool pressed);

// A press of the mouse on the tool bar: the button goes down under the pointer, looks pressed while the
// pointer stays over it with the mouse button held, and gives its command when released over it.
class ToolBarPress {
public:
    // The mouse button went down over the button at `index` (-1: none); only an enabled button starts.
    void down(int index, bool enabled);
    // The pointer is now over `index`.
    void move(int index);
    // The mouse button was released over `index`: the button index whose command runs, or -1.
    int up(int index);
    // The press is dropped (capture lost, button disabled meanwhile).
    void cancel();

    // The button that looks pressed now; -1 when none.
    int pressedIndex() const { return tracking_ >= 0 && over_ ? tracking_ : -1; }
    bool tracking() const { return tracking_ >= 0; }

private:
    int tracking_ = -1;
    bool over_ = false;
};
