/*
 * Checks SQL text against the server without running its statements. The text is split into
 * pieces, sample values stand in for the parameters, and each piece is prepared, after an EXPLAIN
 * where one applies. The first error ends the check, and its position is carried back to the text
 * as the user wrote it. Summary turns the outcome into one message.
 */
#include "design/sqlCheck.h"

#include "db/kcDatabase.h"

#include <wx/intl.h>

wxString SqlCheck::Summary() const
{
    if (!valid)
        return error;
    if (columns.empty())
        return _("The statement is valid");
    wxString names;
    for (const wxString& column : columns)
        names << (names.empty() ? "" : ", ") << column;
    return wxString::Format(_("The statement is valid; it returns %s"), names);
}

SqlCheck CheckSql(kcDatabase& db, const wxString& text,
                  const std::vector<sqlText::Parameter>& parameters, bool several,
                  const wxDateTime& today)
{
    SqlCheck check;
    const std::vector<sqlText::Piece> pieces = sqlText::PiecesToCheck(text, several);
    if (pieces.empty()) {
        check.error = _("There is no statement to check");
        return check;
    }
    for (const sqlText::Piece& piece : pieces) {
        const sqlText::Sampled sampled = sqlText::WithSampleValues(piece.statement, parameters,
                                                                   today);
        wxString sent = sampled.text;
        size_t prefix = 0;
        bool ok = true;
        if (sqlText::IsExplainable(sampled.text)) {
            // EXPLAIN shows the plan of a SELECT without running it.
            sent = sqlText::ExplainStatement(sampled.text);
            // Length of what was put before the statement. If that is 8 characters, an error at 20
            // in the sent text is at 12 in the sampled one.
            prefix = sent.length() - sampled.text.length();
            ok = static_cast<bool>(db.RunQuery(sent));
            if (!ok)
                check.error = db.GetError();
        }
        std::vector<wxString> columns;
        if (ok) {
            // Prepared only, never run: its result columns without its rows or its changes.
            sent = sampled.text;
            // Has to change together with `sent`, or errors from the prepare would be placed too
            // far left.
            prefix = 0;
            ok = db.Prepare(sent, &columns, &check.error);
        }
        if (!ok) {
            const sqlText::ErrorPlace place = sqlText::ErrorPlaceOf(check.error);
            const size_t at = sqlText::ErrorOffset(sent, place);
            // An unknown place, or one inside the added prefix, has no counterpart in the user's
            // text, so only the message is returned.
            if (at != wxString::npos && at >= prefix) {
                const size_t inSampled = at - prefix;
                // Sample values can differ in length from the parameters they replace, so the
                // offset is mapped back first and then moved by the start of the piece.
                check.errorAt = piece.at + sampled.ToOriginal(inSampled);
                check.errorLength = sqlText::TokenLength(text, check.errorAt);
            }
            return check;
        }
        // The last piece with result columns decides what is reported; later pieces without any
        // leave it in place.
        if (!columns.empty())
            check.columns = columns;
    }
    check.valid = true;
    return check;
}
