#pragma once
// The font style and weight codes stored with a Text layout are the toolkit's old constants
// (style 90 normal, 93 italic, 94 slanted; weight 90 normal, 91 light, 92 bold). Other
// workstations read them in that form, so they are written that way; reading also accepts
// the current toolkit's numeric weights (100 to 900).

#include <wx/font.h>

namespace fontCodes {

inline constexpr int kStyleNormal = 90;
inline constexpr int kStyleItalic = 93;
inline constexpr int kStyleSlant = 94;
inline constexpr int kWeightNormal = 90;
inline constexpr int kWeightLight = 91;
inline constexpr int kWeightBold = 92;

wxFontStyle StyleFromCode(long code);
int StyleToCode(wxFontStyle style);
// A numeric weight (400 normal, 300 light, 700 bold, or any of 1 to 1000 as stored).
int WeightFromCode(long code);
int WeightToCode(int numericWeight);

// The font of a Text layout from its stored cells (each text empty when it has no value):
// the toolkit's default font with the stored face, and each of size, style and weight that
// reads as a number. A point size outside 1 to 1000 is stored nonsense and keeps the default.
struct LayoutFontCells {
    wxString faceName, pointSize, style, weight, underline;
};
wxFont LayoutFont(const LayoutFontCells& cells);

}  // namespace fontCodes
