#pragma once
// The rules of the colour picker's popup, apart from the window: the 40 named colours in grid order (eight
// columns, five rows), what is chosen when it opens, where the boxes and cells sit, where the popup goes on
// the screen, how the keys move the highlight, and what a choice ends with. Colours are classic colour
// references: 0x00BBGGRR, with two values of their own.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

using ColourRef = std::uint32_t;

constexpr ColourRef makeColourRef(int red, int green, int blue)
{
    return static_cast<ColourRef>(red & 0xFF) | static_cast<ColourRef>(green & 0xFF) << 8 |
           static_cast<ColourRef>(blue & 0xFF) << 16;
}
constexpr int colourRed(ColourRef colour)
{
    return static_cast<int>(colour & 0xFF);
}
constexpr int colourGreen(ColourRef colour)
{
    return static_cast<int>(colour >> 8 & 0xFF);
}
constexpr int colourBlue(ColourRef colour)
{
    return static_cast<int>(colour >> 16 & 0xFF);
}

// "No colour of its own": the button shows its default colour.
inline constexpr ColourRef kClrDefault = 0xFF000000;
// What the popup ends with when "Automatic" is chosen.
inline constexpr ColourRef kClrAutomatic = 0xFFFFFFFD;

struct NamedColour {
    ColourRef colour;
    std::string_view name;
};

inline constexpr int kColourCount = 40;
inline constexpr int kColourColumns = 8;
inline constexpr int kColourRows = (kColourCount + kColourColumns - 1) / kColourColumns;
inline constexpr int kLastColourCell = kColourCount - 1;

const std::array<NamedColour, kColourCount> &colourTable();
// The cell holding the colour; -1 when the table has none.
int findColourCell(ColourRef colour);

// Selections: 0 to 39 are cells, then the two boxes and nothing.
inline constexpr int kSelectDefaultBox = -3;
inline constexpr int kSelectCustomBox = -2;
inline constexpr int kSelectNone = -1;

// Which of the two text boxes the popup shows ("Automatic" above the grid, "More Colors..." below).
struct ColourBoxes {
    bool defaultBox = true;
    bool customBox = true;
};

// What is marked chosen when the popup opens with this colour: the default box for kClrDefault when it is
// shown, the colour's cell, else the custom box when it is shown, else nothing.
int initialColourSelection(ColourRef colour, ColourBoxes boxes);

enum class ColourKey { up, down, left, right };
// Where the highlight goes from `current` (a cell, a box, or nothing). From nothing, a key highlights
// `chosen` first (cell 0 when nothing is chosen).
int moveColourSelection(int current, int chosen, ColourKey key, ColourBoxes boxes);

// --- layout -----------------------------------------------------------------------------------------

struct ColourRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    friend bool operator==(const ColourRect &, const ColourRect &) = default;
};

struct ColourPopupLayout {
    int margin = 0;
    int cellSize = 0;
    int width = 0; // of the whole popup
    int height = 0;
    int gridTop = 0; // top of the first row of cells
    std::optional<ColourRect> defaultBox;
    std::optional<ColourRect> customBox;

    ColourRect cell(int index) const;
    // The selection under a point of the popup (a box, a cell, or nothing).
    int hitTest(int x, int y) const;
};

// margin: the edge size (2 on most themes); textWidth and textHeight: the larger of the two texts'
// extents in the popup's font (0 when neither is shown).
ColourPopupLayout layoutColourPopup(int margin, int textWidth, int textHeight, ColourBoxes boxes);

// Where the popup goes: its top-left corner at `at` (the button's lower-left corner), kept on the work
// area of the display that holds the button: moved left by what sticks out on the right, right to the
// area's left edge, and, when it sticks out at the bottom, up by its own height plus the button's, so that
// it sits directly above the button.
ColourRect placeColourPopup(int atX, int atY, int width, int height, int buttonHeight,
                            const ColourRect &workArea);

// --- the popup's state --------------------------------------------------------------------------------

enum class ColourPopupEnd { none, ok, cancel, customDialog };

// The popup from opening to its end: the highlighted and the chosen selection, the colour reported so far,
// and what a key or a release of the mouse ends with.
class ColourPopupState {
public:
    ColourPopupState(ColourRef initialColour, ColourBoxes boxes);

    int current() const { return current_; }
    int chosen() const { return chosen_; }
    ColourRef initialColour() const { return initial_; }
    ColourRef colour() const { return colour_; }
    ColourBoxes boxes() const { return boxes_; }

    // Highlights a selection. Returns the colour the change reports (the cell's, kClrDefault for the
    // default box, the initial colour for the custom box) or nothing when the highlight did not change.
    std::optional<ColourRef> highlight(int selection);

    // An arrow key: moves the highlight; what it reports, as for highlight.
    std::optional<ColourRef> key(ColourKey key);

    // Return or Space, or a release inside the popup: ends with OK, or asks for the colour dialog when the
    // custom box is highlighted. Escape or a release outside: cancel.
    ColourPopupEnd accept() const;

    // The colour the popup ends with: the initial colour for cancel; for OK kClrAutomatic on the default
    // box, else the colour reported last (the initial one when nothing was highlighted). After the colour
    // dialog: its colour, or a cancel when it was dismissed.
    ColourRef endColour(ColourPopupEnd end) const;

private:
    ColourRef initial_;
    ColourBoxes boxes_;
    int current_ = kSelectNone;
    int chosen_;
    ColourRef colour_;
};
