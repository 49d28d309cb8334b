/*
 * Reads leading ASCII digits and stops at the first other character.
 */
#include "db/cellText.h"

#include <climits>

unsigned LeadingNumber(const wxString& text)
{
    unsigned long long n = 0;
    for (wxUniChar c : text) {
        if (c < '0' || c > '9')
            break;
        n = n * 10 + static_cast<unsigned>(c - '0');
        // Checked after each digit, so n cannot overflow: 4294967296 gives 4294967295.
        if (n > UINT_MAX)
            return UINT_MAX;
    }
    return static_cast<unsigned>(n);
}
