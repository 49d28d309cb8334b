/*
 * Tries the text as an id first and only then as a name, so a row named "12" is found by that name
 * only when no row has id 12.
 */
#include "app/findNamedRow.h"

#include "db/kcDatabase.h"

#include <vector>

unsigned FindNamedRow(kcDatabase& db, const char* table, const wxString& text,
                      const wxString& what, wxString* error)
{
    unsigned long id = 0;
    // ToULong alone would also take a sign or leading blanks, hence the digits-only test; "007"
    // passes and looks up id 7.
    if (text.ToULong(&id) && id > 0 && id <= 0xFFFFFFFFul &&
        text.find_first_not_of("0123456789") == wxString::npos) {
        const wxString found = db.QueryValue(
            wxString::Format("select ID from %s where ID=%lu", table, id));
        if (!found.empty())
            return static_cast<unsigned>(id);
    }
    kcResult rows = db.RunQuery(
        wxString::Format("select ID from %s where binary name=%s order by ID", table,
                         db.Quote(text)));
    if (!rows) {
        *error = wxString::Format("Cannot look up %s \"%s\": %s", what, text, db.GetError());
        return 0;
    }
    std::vector<wxString> ids;
    while (rows.Next())
        ids.push_back(rows.Field(0));
    if (ids.empty()) {
        *error = wxString::Format("There is no %s named \"%s\"", what, text);
        return 0;
    }
    // Two rows may share a name; the ids go into the message so that the caller can pick one.
    if (ids.size() > 1) {
        wxString list;
        for (const wxString& i : ids)
            list += (list.empty() ? "" : ", ") + i;
        *error = wxString::Format("There are %zu %ss named \"%s\" (ids %s); give the id",
                                  ids.size(), what, text, list);
        return 0;
    }
    unsigned long value = 0;
    ids.front().ToULong(&value);
    return static_cast<unsigned>(value);
}
