/*
 * Translates between numeric codes and wxWidgets font styles and weights, with normal as the
 * fallback for unknown codes.
 */
#include "db/fontCodes.h"

namespace fontCodes {

wxFontStyle StyleFromCode(long code)
{
    switch (code) {
    case kStyleItalic:
        return wxFONTSTYLE_ITALIC;
    case kStyleSlant:
        return wxFONTSTYLE_SLANT;
    default:
        return wxFONTSTYLE_NORMAL;
    }
}

int StyleToCode(wxFontStyle style)
{
    switch (style) {
    case wxFONTSTYLE_ITALIC:
        return kStyleItalic;
    case wxFONTSTYLE_SLANT:
        return kStyleSlant;
    default:
        return kStyleNormal;
    }
}

int WeightFromCode(long code)
{
    switch (code) {
    case kWeightNormal:
        return wxFONTWEIGHT_NORMAL;
    case kWeightLight:
        return wxFONTWEIGHT_LIGHT;
    case kWeightBold:
        return wxFONTWEIGHT_BOLD;
    default:
        break;
    }
    // A code no case matched is taken as the weight itself: 550 gives 550, while 0 or 1001 gives
    // normal.
    if (code >= 1 && code <= 1000 && (code < 90 || code > 92))
        return static_cast<int>(code);
    return wxFONTWEIGHT_NORMAL;
}

int WeightToCode(int numericWeight)
{
    // Only three codes come out, so weights between them are lost: 350 gives light, 351 to 599
    // normal, 600 bold.
    if (numericWeight <= 350)
        return kWeightLight;
    if (numericWeight >= 600)
        return kWeightBold;
    return kWeightNormal;
}

}  // namespace fontCodes
