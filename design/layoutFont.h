#pragma once
// Kept here until the engine's shared mapping is available to the designer.
// The font style and weight codes stored with a Text layout: the toolkit's old constants
// (style 90 normal, 93 italic, 94 slanted; weight 90 normal, 91 light, 92 bold), which other
// workstations read in that form.

#include <wx/font.h>

namespace layoutFont {

wxFontStyle StyleFromCode(long code);
int StyleToCode(wxFontStyle style);
// A numeric weight (400 normal, 300 light, 700 bold); numeric weights as stored pass through.
int WeightFromCode(long code);
int WeightToCode(int numericWeight);

}  // namespace layoutFont
