/*
 * Models a colour picker popup apart from any window: a fixed table of named colours shown as a
 * grid, an optional default box and custom box, arrow-key moves among them, a pixel layout with
 * hit testing, and placement within the work area. Selections are ints, either a cell index or one
 * of the kSelect values for the boxes and for no selection. ColourPopupState ties the parts
 * together: highlight validates a selection and reports its colour, key routes arrows through
 * moveColourSelection, and accept and endColour give the result when the popup closes.
 */
#include "foundation/colour_grid.h"

#include <algorithm>

namespace {

// Cells are numbered row by row in this order; findColourCell and highlight index the table
// directly.
constexpr std::array<NamedColour, kColourCount> kTable{{
    {makeColourRef(0, 0, 0), "Black"},
    {makeColourRef(165, 42, 0), "Brown"},
    {makeColourRef(0, 64, 64), "Dark Olive Green"},
    {makeColourRef(0, 85, 0), "Dark Green"},
    {makeColourRef(0, 0, 94), "Dark Teal"},
    {makeColourRef(0, 0, 139), "Dark blue"},
    {makeColourRef(75, 0, 130), "Indigo"},
    {makeColourRef(40, 40, 40), "Dark grey"},
    {makeColourRef(139, 0, 0), "Dark red"},
    {makeColourRef(255, 104, 32), "Orange"},
    {makeColourRef(139, 139, 0), "Dark yellow"},
    {makeColourRef(0, 147, 0), "Green"},
    {makeColourRef(56, 142, 142), "Teal"},
    {makeColourRef(0, 0, 255), "Blue"},
    {makeColourRef(123, 123, 192), "Blue-grey"},
    {makeColourRef(102, 102, 102), "Grey - 40"},
    {makeColourRef(255, 0, 0), "Red"},
    {makeColourRef(255, 173, 91), "Light orange"},
    {makeColourRef(50, 205, 50), "Lime"},
    {makeColourRef(60, 179, 113), "Sea green"},
    {makeColourRef(127, 255, 212), "Aqua"},
    {makeColourRef(125, 158, 192), "Light blue"},
    {makeColourRef(128, 0, 128), "Violet"},
    {makeColourRef(127, 127, 127), "Grey - 50"},
    {makeColourRef(255, 192, 203), "Pink"},
    {makeColourRef(255, 215, 0), "Gold"},
    {makeColourRef(255, 255, 0), "Yellow"},
    {makeColourRef(0, 255, 0), "Bright green"},
    {makeColourRef(64, 224, 208), "Turquoise"},
    {makeColourRef(192, 255, 255), "Skyblue"},
    {makeColourRef(72, 0, 72), "Plum"},
    {makeColourRef(192, 192, 192), "Light grey"},
    {makeColourRef(255, 228, 225), "Rose"},
    {makeColourRef(210, 180, 140), "Tan"},
    {makeColourRef(255, 255, 224), "Light yellow"},
    {makeColourRef(152, 251, 152), "Pale green "},
    {makeColourRef(175, 238, 238), "Pale turquoise"},
    {makeColourRef(104, 131, 139), "Pale blue"},
    {makeColourRef(230, 230, 250), "Lavender"},
    {makeColourRef(255, 255, 255), "White"},
}};

// The first of the choices that is shown: a box only when the popup has it.
int firstShown(ColourBoxes boxes, std::initializer_list<int> choices)
{
    // Skips boxes the popup lacks; a cell index is always taken, and 0 is the fallback when every
    // choice was skipped.
    for (const int choice : choices) {
        if ((choice == kSelectDefaultBox && !boxes.defaultBox) ||
            (choice == kSelectCustomBox && !boxes.customBox))
            continue;
        return choice;
    }
    return 0;
}

} // namespace

const std::array<NamedColour, kColourCount> &colourTable()
{
    return kTable;
}

int findColourCell(ColourRef colour)
{
    // The first cell whose colour matches, or -1 for a colour not in the table.
    const auto it = std::ranges::find(kTable, colour, &NamedColour::colour);
    return it == kTable.end() ? -1 : static_cast<int>(it - kTable.begin());
}

int initialColourSelection(ColourRef colour, ColourBoxes boxes)
{
    // The default colour selects the default box only when the popup shows one; otherwise it is
    // looked up like any other colour.
    if (colour == kClrDefault && boxes.defaultBox)
        return kSelectDefaultBox;
    const int cell = findColourCell(colour);
    if (cell >= 0)
        return cell;
    // A colour outside the table counts as custom when there is a custom box.
    return boxes.customBox ? kSelectCustomBox : kSelectNone;
}

int moveColourSelection(int current, int chosen, ColourKey key, ColourBoxes boxes)
{
    // From no selection or an invalid one, any key goes to the chosen selection, or to the first
    // cell when nothing was chosen.
    if (current == kSelectNone || (current == kSelectDefaultBox && !boxes.defaultBox) ||
        (current == kSelectCustomBox && !boxes.customBox) || current < kSelectDefaultBox ||
        current > kLastColourCell)
        return chosen == kSelectNone ? 0 : chosen;
    constexpr int last = kLastColourCell;
    switch (key) {
    case ColourKey::down:
        // Down goes from the default box to the first cell, from the custom box to the default box
        // or first cell, and from a cell to the one below; from the bottom row it goes to the
        // custom box, the default box or the first cell, in that order of preference.
        if (current == kSelectDefaultBox)
            return 0;
        if (current == kSelectCustomBox)
            return firstShown(boxes, {kSelectDefaultBox, 0});
        if (current + kColourColumns <= last)
            return current + kColourColumns;
        return firstShown(boxes, {kSelectCustomBox, kSelectDefaultBox, 0});
    case ColourKey::up:
        // Up reverses down: the custom box goes to the last cell, the default box to the custom
        // box or the last cell, and a top-row cell to the default box, the custom box or the last
        // cell.
        if (current == kSelectCustomBox)
            return last;
        if (current == kSelectDefaultBox)
            return firstShown(boxes, {kSelectCustomBox, last});
        if (current >= kColourColumns)
            return current - kColourColumns;
        return firstShown(boxes, {kSelectDefaultBox, kSelectCustomBox, last});
    case ColourKey::right:
        // Right and left step through the cells in reading order and wrap through the boxes as
        // down and up do.
        if (current == kSelectDefaultBox)
            return 0;
        if (current == kSelectCustomBox)
            return firstShown(boxes, {kSelectDefaultBox, 0});
        if (current < last)
            return current + 1;
        return firstShown(boxes, {kSelectCustomBox, kSelectDefaultBox, 0});
    case ColourKey::left:
        if (current == kSelectCustomBox)
            return last;
        if (current == kSelectDefaultBox)
            return firstShown(boxes, {kSelectCustomBox, last});
        if (current > 0)
            return current - 1;
        return firstShown(boxes, {kSelectDefaultBox, kSelectCustomBox, last});
    }
    // Reached only for a key value outside the enum.
    return current;
}

ColourRect ColourPopupLayout::cell(int index) const
{
    // The index divided by kColourColumns gives the row and the remainder the column, so cell
    // kColourColumns + 1 is the second cell of the second row.
    const int left = margin + (index % kColourColumns) * cellSize;
    const int top = gridTop + (index / kColourColumns) * cellSize;
    return {left, top, left + cellSize, top + cellSize};
}

int ColourPopupLayout::hitTest(int x, int y) const
{
    if (defaultBox && defaultBox->contains(x, y))
        return kSelectDefaultBox;
    if (customBox && customBox->contains(x, y))
        return kSelectCustomBox;
    // Left of the margin or above the grid hits nothing. This check comes first because the
    // divisions below would round a small negative offset toward zero, into column or row 0.
    if (x < margin || y < gridTop)
        return kSelectNone;
    const int column = (x - margin) / cellSize;
    const int row = (y - gridTop) / cellSize;
    if (column >= kColourColumns || row >= kColourRows)
        return kSelectNone;
    const int index = row * kColourColumns + column;
    // Positions past the last colour, in a last row that is not full, hit nothing.
    return index < kColourCount ? index : kSelectNone;
}

ColourPopupLayout layoutColourPopup(int margin, int textWidth, int textHeight, ColourBoxes boxes)
{
    ColourPopupLayout layout;
    const int m = margin;
    layout.margin = m;
    // Cells are 18 pixels unless the margins would leave less than 5 inside; then they grow to
    // 2m+7. Example: m = 6 gives 18-12-2 = 4, so cells are 19.
    layout.cellSize = 18;
    if (18 - 2 * m - 2 < 5)
        layout.cellSize = 2 * m + 7;
    const int c = layout.cellSize;
    layout.width = kColourColumns * c + 2 * m;
    layout.height = kColourRows * c + 2 * m;
    layout.gridTop = m;
    const int textBoxWidth = textWidth + 2 * m;
    const int textBoxHeight = textHeight + 4 * m + 2;
    if (boxes.defaultBox) {
        layout.width = std::max(layout.width, textBoxWidth);
        const int inner = layout.width - 2 * m;
        // The default box sits at the top across the inner width; the grid moves down by the box's
        // height plus a margin.
        layout.defaultBox = ColourRect{m, m, m + inner, 2 * m + textBoxHeight};
        layout.height += 3 * m + textBoxHeight;
        layout.gridTop += layout.defaultBox->height() + m;
    }
    if (boxes.customBox) {
        layout.width = std::max(layout.width, textBoxWidth);
        const int inner = layout.width - 2 * m;
        const int h = layout.height;
        // The custom box starts at the bottom edge of everything laid out so far.
        layout.customBox = ColourRect{m, h, m + inner, h + m + textBoxHeight};
        layout.height += 3 * m + textBoxHeight;
    }
    // A box that was laid out before a later one widened the popup spans the final width too.
    if (layout.defaultBox)
        layout.defaultBox->right = layout.width - m;
    return layout;
}

ColourRect placeColourPopup(int atX, int atY, int width, int height, int buttonHeight,
                            const ColourRect &workArea)
{
    ColourRect rect{atX, atY, atX + width, atY + height};
    // A popup past the right edge slides left by the overlap; one then past the left edge is
    // shifted right to start at it, keeping its width.
    if (rect.right > workArea.right) {
        const int overlap = rect.right - workArea.right;
        rect.left -= overlap;
        rect.right -= overlap;
    }
    if (rect.left < workArea.left) {
        rect.right += workArea.left - rect.left;
        rect.left = workArea.left;
    }
    if (rect.bottom > workArea.bottom) {
        // A popup past the bottom moves up by its own height plus buttonHeight, which places it
        // above a button whose bottom edge is atY; the top is not checked afterwards.
        rect.top -= height + buttonHeight;
        rect.bottom -= height + buttonHeight;
    }
    return rect;
}

// chosen_ keeps the opening selection; key() falls back to it when the current selection is
// invalid.
ColourPopupState::ColourPopupState(ColourRef initialColour, ColourBoxes boxes)
    : initial_(initialColour), boxes_(boxes), chosen_(initialColourSelection(initialColour, boxes)),
      colour_(initialColour)
{
}

std::optional<ColourRef> ColourPopupState::highlight(int selection)
{
    // Highlighting the selection that is already current reports nothing, so repeated highlights
    // of one cell report only once.
    if (selection == current_)
        return std::nullopt;
    if ((selection == kSelectDefaultBox && !boxes_.defaultBox) ||
        (selection == kSelectCustomBox && !boxes_.customBox) || selection < kSelectDefaultBox ||
        selection > kLastColourCell)
        return std::nullopt;
    // kSelectNone is recorded as current but reports no colour.
    current_ = selection;
    if (selection == kSelectNone)
        return std::nullopt;
    if (selection == kSelectCustomBox)
        return initial_; // the popup keeps the colour reported last
    // The default box reports kClrDefault and a cell reports its table colour; colour_ keeps it
    // for endColour.
    colour_ = selection == kSelectDefaultBox ? kClrDefault : kTable[selection].colour;
    return colour_;
}

std::optional<ColourRef> ColourPopupState::key(ColourKey key)
{
    return highlight(moveColourSelection(current_, chosen_, key, boxes_));
}

ColourPopupEnd ColourPopupState::accept() const
{
    // Accepting on the custom box asks for the custom colour dialog instead of ending with a
    // colour.
    return current_ == kSelectCustomBox ? ColourPopupEnd::customDialog : ColourPopupEnd::ok;
}

ColourRef ColourPopupState::endColour(ColourPopupEnd end) const
{
    switch (end) {
    case ColourPopupEnd::cancel:
    case ColourPopupEnd::none:
        return initial_;
    case ColourPopupEnd::ok:
        // OK on the default box returns kClrAutomatic, not the kClrDefault that highlighting
        // reported.
        return current_ == kSelectDefaultBox ? kClrAutomatic : colour_;
    case ColourPopupEnd::customDialog:
        // Moving on to the custom dialog returns the opening colour; the dialog's choice is not
        // part of this state.
        return initial_;
    }
    return initial_;
}
