#pragma once
// What the "Please Wait" dialog shows, without its window: the bar's percentage from a position and a
// total, the text for each kind of work, and where the dialog goes to sit centred over the frame.

// The bar runs from 0 to 100; positions count steps of a total that the work sets.
class ProgressModel {
public:
    // Before any range is set positions read as percentages.
    static constexpr unsigned initialTotal = 100;

    void setRange(unsigned total) { total_ = total; }
    void setPos(unsigned position) { position_ = position; }
    void step() { ++position_; }

    unsigned total() const { return total_; }
    unsigned position() const { return position_; }
    // position × 100 / total, in whole percent: 0 while the total is 0, and never above 100 (a position
    // past the total shows a full bar).
    int percent() const;

private:
    unsigned total_ = initialTotal;
    unsigned position_ = 0;
};

// The string id of the text for a kind of work: 0 "Loading library...", 1 "Upgrading data...", any other
// "Please wait...".
int progressTextId(int kind);

// The top-left corner that puts a box of the given size centred on a window's rectangle (integer
// division, as the window system rounds).
struct CentredOrigin {
    int x;
    int y;
};
CentredOrigin centredOrigin(int windowX, int windowY, int windowWidth, int windowHeight, int boxWidth,
                            int boxHeight);

// A rectangle on the screen.
struct ScreenBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Where the dialog goes: centred over its window, and always within the screen area (the part of the
// display the window is on that windows may use). While the window is smaller than the dialog (a main
// window that has just shown and is not yet at the size the window manager gives it), the dialog is
// centred over the area instead, until the window's next size change centres it over the window.
CentredOrigin progressDialogOrigin(const ScreenBox &window, int boxWidth, int boxHeight,
                                   const ScreenBox &area);
