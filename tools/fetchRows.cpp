/*
 * Hands result rows one at a time to a callback while serving the progress window and the stop
 * flag, and turns id texts into numbers.
 */
#include "tools/fetchRows.h"

#include "db/kcDatabase.h"
#include "db/kcProgress.h"

#include <wx/translation.h>

#include <limits>

unsigned ParseRowId(const wxString& text)
{
    unsigned long long value = 0;
    bool digits = false;
    for (wxUniChar c : text) {
        // Leading digits count: "12ab" gives 12, "ab" gives 0.
        if (c < '0' || c > '9')
            break;
        digits = true;
        value = value * 10 + static_cast<unsigned>(c.GetValue() - '0');
        // Tested after each digit, so the wider value cannot wrap; a number too large for unsigned
        // gives 0.
        if (value > std::numeric_limits<unsigned>::max())
            return 0;
    }
    return digits ? static_cast<unsigned>(value) : 0;
}

unsigned ParseRowId(const char* bytes, std::size_t length)
{
    // Digits are the same bytes in UTF-8 and in the Latin-1 a text falls back to.
    unsigned long long value = 0;
    std::size_t i = 0;
    for (; i < length && bytes[i] >= '0' && bytes[i] <= '9'; ++i) {
        value = value * 10 + static_cast<unsigned>(bytes[i] - '0');
        if (value > std::numeric_limits<unsigned>::max())
            return 0;
    }
    return i > 0 ? static_cast<unsigned>(value) : 0;
}

wxString FetchMessage(unsigned count, unsigned total)
{
    // A count of 200 reads "Fetching 200 to 299".
    return wxString::Format(_("Fetching %u to %u of %u"), count, count + 99, total);
}

unsigned FetchRows(kcResult& result, unsigned total, kcProgress& progress, bool& stop,
                   const std::function<void(const kcResult& row, unsigned count)>& onRow)
{
    unsigned count = 0;
    while (!stop && result.Next()) {
        ++count;
        // On an abort at row 100 that row still reaches onRow; the loop ends before the next.
        if (count % 100 == 0 &&
            !progress.Step(static_cast<int>(count), FetchMessage(count, total)))
            stop = true;
        onRow(result, count);
    }
    return count;
}
