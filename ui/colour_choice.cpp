#include "ui/colour_choice.h"

namespace {

wxColour toColour(std::uint32_t colour)
{
    return wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

} // namespace

ColourChoiceCtrl *createColourChoice(wxWindow *parent, int id, std::uint32_t colour)
{
    return new wxColourPickerCtrl(parent, id, toColour(colour));
}

std::uint32_t colourChoiceValue(const ColourChoiceCtrl &control)
{
    const wxColour colour = control.GetColour();
    return static_cast<std::uint32_t>(colour.Red()) | (static_cast<std::uint32_t>(colour.Green()) << 8) |
           (static_cast<std::uint32_t>(colour.Blue()) << 16);
}

void setColourChoiceValue(ColourChoiceCtrl &control, std::uint32_t colour)
{
    control.SetColour(toColour(colour));
}
