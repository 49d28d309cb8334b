/*
 * Walks the stored profiles in number order and copies out the first title match; on a miss
 * neither output is touched.
 */
#include "app/batchProfile.h"

bool FindProfileByTitle(wxConfigBase& store, const wxString& title, kcProfile* profile,
                        unsigned* number)
{
    const unsigned count = profiles::Count(store);
    for (unsigned n = 0; n < count; ++n) {
        kcProfile p = profiles::Read(store, n);
        if (p.title != title)
            continue;
        *profile = p;
        if (number)
            *number = n;
        return true;
    }
    return false;
}
