/*
 * Turns a Text layout's stored cells into a wxFont and maps style and weight between stored codes
 * and toolkit values. LayoutFont parses the cells and passes the numbers through StyleFromCode and
 * WeightFromCode; the ToCode functions go the other way.
 */
#include "report/fontCodes.h"

namespace fontCodes {

namespace {
// Point sizes beyond this are stored nonsense; the font keeps its default size.
constexpr long kMaxPointSize = 1000;
}  // namespace

wxFont LayoutFont(const LayoutFontCells& cells)
{
    wxFont font{wxFontInfo()};
    font.SetFaceName(cells.faceName);
    long value = 0;
    if (cells.pointSize.ToLong(&value) && value > 0 && value <= kMaxPointSize)
        font.SetPointSize(static_cast<int>(value));
    if (cells.style.ToLong(&value))
        font.SetStyle(StyleFromCode(value));
    if (cells.weight.ToLong(&value))
        font.SetNumericWeight(WeightFromCode(value));
    font.SetUnderlined(!cells.underline.empty());
    return font;
}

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
    // 91 has already returned as light above, so it is never taken as a weight of 91. 350 passes
    // through unchanged, while 0 or 1200 becomes normal.
    if (code >= 1 && code <= 1000 && (code < 90 || code > 92))
        return static_cast<int>(code);
    return wxFONTWEIGHT_NORMAL;
}

int WeightToCode(int numericWeight)
{
    // Three codes stand for the whole range, so 500 is stored as normal and reads back as 400.
    if (numericWeight <= 350)
        return kWeightLight;
    if (numericWeight >= 600)
        return kWeightBold;
    return kWeightNormal;
}

}  // namespace fontCodes
