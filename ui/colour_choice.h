#pragma once
// The colour control of the dialogs, behind one seam: the window kit's colour button (a drop-down of 40
// named colours, "Automatic" and "More Colors..."). Colours are COLORREF values (red in the low byte), as
// the preferences store them.
#include "foundation/zk/color_button.h"

#include <cstdint>

using ColourChoiceCtrl = CColorButton;

ColourChoiceCtrl *createColourChoice(wxWindow *parent, int id, std::uint32_t colour);
std::uint32_t colourChoiceValue(const ColourChoiceCtrl &control);
void setColourChoiceValue(ColourChoiceCtrl &control, std::uint32_t colour);
