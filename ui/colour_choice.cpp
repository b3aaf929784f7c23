#include "ui/colour_choice.h"

ColourChoiceCtrl *createColourChoice(wxWindow *parent, int id, std::uint32_t colour)
{
    auto *button = new CColorButton(parent, id);
    button->SetColor(colour);
    return button;
}

std::uint32_t colourChoiceValue(const ColourChoiceCtrl &control)
{
    // The button's "no colour yet" stands for the colour it shows.
    const ColourRef colour = control.GetColor();
    return colour == kClrDefault ? control.GetDefaultColor() : colour;
}

void setColourChoiceValue(ColourChoiceCtrl &control, std::uint32_t colour)
{
    control.SetColor(colour);
}
