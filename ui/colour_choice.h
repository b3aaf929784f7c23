#pragma once
// The colour control of the dialogs, behind one seam: today wx's own colour picker; the window kit's
// colour button takes its place by changing this pair alone. Colours are COLORREF values (red in the
// low byte), as the preferences store them.
#include <cstdint>

#include <wx/clrpicker.h>

using ColourChoiceCtrl = wxColourPickerCtrl;

ColourChoiceCtrl *createColourChoice(wxWindow *parent, int id, std::uint32_t colour);
std::uint32_t colourChoiceValue(const ColourChoiceCtrl &control);
void setColourChoiceValue(ColourChoiceCtrl &control, std::uint32_t colour);
