/*
 * Converts font styles and weights between the stored codes and the toolkit's values, with a
 * normal font for codes it does not know.
 */
#include "design/layoutFont.h"

namespace layoutFont {

wxFontStyle StyleFromCode(long code)
{
    switch (code) {
    case 93: return wxFONTSTYLE_ITALIC;
    case 94: return wxFONTSTYLE_SLANT;
    default: return wxFONTSTYLE_NORMAL;
    }
}

int StyleToCode(wxFontStyle style)
{
    switch (style) {
    case wxFONTSTYLE_ITALIC: return 93;
    case wxFONTSTYLE_SLANT: return 94;
    default: return 90;
    }
}

int WeightFromCode(long code)
{
    switch (code) {
    case 91: return wxFONTWEIGHT_LIGHT;
    case 92: return wxFONTWEIGHT_BOLD;
    case 90: return wxFONTWEIGHT_NORMAL;
    // 90 to 92 are taken as codes before this test; 600 passes through, while 0 or 1001 becomes
    // normal.
    default: return (code >= 1 && code <= 1000) ? static_cast<int>(code) : wxFONTWEIGHT_NORMAL;
    }
}

int WeightToCode(int numericWeight)
{
    // Storing keeps three steps only: 350 becomes 91, 500 becomes 90 and 600 becomes 92.
    if (numericWeight < wxFONTWEIGHT_NORMAL)
        return 91;
    if (numericWeight >= wxFONTWEIGHT_SEMIBOLD)
        return 92;
    return 90;
}

}  // namespace layoutFont
