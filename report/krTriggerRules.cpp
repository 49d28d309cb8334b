/*
 * Supplies a trigger run's parameter values and converts between a trigger's printer columns and
 * wxPrintData. StorePrintData and TriggerPrintData must agree on each column's coding, since one
 * reads what the other wrote. PrintDataUsable asks CUPS whether the named printer exists.
 */
#include "report/krTriggerRules.h"

#include "db/kcDatabase.h"
#include "report/tables.h"

#include <cups/cups.h>
#include <wx/cmndata.h>

namespace triggerRules {

bool ParameterValue(size_t k, unsigned number, const wxArrayString* values, wxString& value)
{
    // With two values and number 7, k = 1 takes the second value and k = 2 falls back to "7". On
    // false, value is left untouched.
    if (values && k < values->size()) {
        value = (*values)[k];
        return true;
    }
    if (number > 0) {
        value = wxString::Format("%u", number);
        return true;
    }
    return false;
}

wxPrintData TriggerPrintData(kcDatabase& db, unsigned triggerId, const wxPrintData& base)
{
    const char* const t = tables::kReportTriggers;
    wxPrintData data(base);
    // Zero is a real setting (simplex in printDuplex), so the text is tested to tell it from a
    // column without a value.
    auto has = [&](const char* column) { return !db.GetString(t, column, triggerId).empty(); };
    data.SetPrinterName(db.GetString(t, "printer", triggerId));
    if (has("paperSize"))
        data.SetPaperId(static_cast<wxPaperSize>(db.GetInteger(t, "paperSize", triggerId)));
    if (has("paperOptions"))
        data.SetOrientation(
            static_cast<wxPrintOrientation>(db.GetInteger(t, "paperOptions", triggerId)));
    if (has("printColor"))
        data.SetColour(db.GetInteger(t, "printColor", triggerId) == 1);
    if (has("printDuplex")) {
        const long duplex = db.GetInteger(t, "printDuplex", triggerId);
        data.SetDuplex(duplex == 0   ? wxDUPLEX_SIMPLEX
                       : duplex == 1 ? wxDUPLEX_HORIZONTAL
                                     : wxDUPLEX_VERTICAL);
    }
    if (has("printCollate"))
        data.SetCollate(db.GetInteger(t, "printCollate", triggerId) == 1);
    if (has("printQuality"))
        data.SetQuality(static_cast<wxPrintQuality>(db.GetInteger(t, "printQuality", triggerId)));
    return data;
}

void StorePrintData(kcDatabase& db, unsigned triggerId, const wxPrintData& data)
{
    const char* const t = tables::kReportTriggers;
    db.SetField(t, "printer", triggerId, db.Quote(data.GetPrinterName()));
    db.SetUnsigned(t, "paperOptions", triggerId, static_cast<unsigned>(data.GetOrientation()));
    // The toolkit's named qualities are negative (high is -1), which an unsigned field write could
    // not carry.
    db.SetDouble(t, "printQuality", triggerId, data.GetQuality());
    db.SetDouble(t, "printColor", triggerId, data.GetColour() ? 1 : 0);
    const wxDuplexMode duplex = data.GetDuplex();
    db.SetDouble(t, "printDuplex", triggerId,
                 duplex == wxDUPLEX_SIMPLEX      ? 0
                 : duplex == wxDUPLEX_HORIZONTAL ? 1
                                                 : 2);
    db.SetDouble(t, "printCollate", triggerId, data.GetCollate() ? 1 : 0);
    db.SetUnsigned(t, "paperSize", triggerId, static_cast<unsigned>(data.GetPaperId()));
}

bool PrinterIsInstalled(const wxString& name)
{
    if (name.empty())
        return true;
    // The destination is allocated by CUPS and belongs to the caller, so a found one must be freed
    // before returning.
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.utf8_str(), nullptr);
    if (!dest)
        return false;
    cupsFreeDests(1, dest);
    return true;
}

bool PrintDataUsable(const wxPrintData& data)
{
    // IsOk comes first, so the print system is not asked about data the toolkit rejects.
    return data.IsOk() && PrinterIsInstalled(data.GetPrinterName());
}

}  // namespace triggerRules
