#include "ui/colour_choice.h"

ColourChoiceCtrl *createColourChoice(wxWindow *parent, int id, std::uint32_t colour)
{
    auto *button = new CColorButton(parent, id);
    button->SetColor(colour & 0xFFFFFF);
    return button;
}

std::uint32_t colourChoiceValue(const ColourChoiceCtrl &control)
{
    // A button that was never given a colour shows its default one, and that is what it stands for.
    const ColourRef colour = control.GetColor();
    return colour == kClrDefault ? control.GetDefaultColor() : colour;
}

void setColourChoiceValue(ColourChoiceCtrl &control, std::uint32_t colour)
{
    control.SetColor(colour & 0xFFFFFF);
}
