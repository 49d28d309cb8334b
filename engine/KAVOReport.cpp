#include "engine/KAVOReport.h"

#include "db/kcDatabase.h"
#include "report/tables.h"
#include "engine/krRunner.h"

#include <wx/dc.h>
#include <wx/log.h>

#include <algorithm>
#include <ostream>

KAVOReport::KAVOReport(const wxString& title, unsigned reportId, krRunner* runner, int page)
    : wxPrintout(title), m_page(page), m_runner(runner), m_reportId(reportId)
{
}

void KAVOReport::Dump(std::ostream& out) const { out << "Dump : KAVOReport\n"; }

void KAVOReport::OnPreparePrinting()
{
    int x = 0, y = 0;
    GetPPIScreen(&x, &y);
    m_runner->SetScreenPPI(x);
    if (x != y)
        wxLogMessage("Report Runner - Programmer Error - X!=Y ScreenPPI");
    GetPPIPrinter(&x, &y);
    if (x != y)
        wxLogMessage("Report Runner - Programmer Error - X!=Y PrinterPPI");

    kcDatabase* db = m_runner->GetDatabase();
    const double w = db->GetDouble(tables::kReportLayouts, "width", m_reportId);
    const double h = db->GetDouble(tables::kReportLayouts, "height", m_reportId);
    int pw = 0, ph = 0;
    GetPageSizePixels(&pw, &ph);
    const layout::Sheets sheets = layout::ComputeSheets(w, h, pw, ph, x, y);
    m_sheetWidth = sheets.sheetWidthIn;
    m_sheetHeight = sheets.sheetHeightIn;
    m_across = sheets.across;
    m_down = sheets.down;
    m_sheets = m_across * m_down;
    m_prepared = true;
}

void KAVOReport::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo)
{
    // Asked before the sheets are known, the answer is the most a page may take; after, the
    // sheets themselves, because GTK prints every page it is told of, blank or not.
    const int sheets = m_prepared ? std::min(m_sheets, layout::kMaxSheets) : layout::kMaxSheets;
    *minPage = 1;
    *maxPage = sheets;
    *pageFrom = 1;
    *pageTo = sheets;
}

bool KAVOReport::HasPage(int sheet) { return sheet >= 1 && sheet <= m_sheets; }

bool KAVOReport::OnBeginDocument(int, int)
{
    wxPrintout::OnBeginDocument(1, m_sheets);
    return true;
}

bool KAVOReport::OnPrintPage(int sheet)
{
    int rx = 0, ry = 0;
    GetPPIPrinter(&rx, &ry);
    kcDatabase* db = m_runner->GetDatabase();
    const double w = db->GetDouble(tables::kReportLayouts, "width", m_reportId);
    const double h = db->GetDouble(tables::kReportLayouts, "height", m_reportId);
    layout::Sheets sheets;
    sheets.across = m_across;
    sheets.down = m_down;
    sheets.sheetWidthIn = m_sheetWidth;
    sheets.sheetHeightIn = m_sheetHeight;
    wxDC* dc = GetDC();
    if (dc)
        m_runner->ComposePage(m_reportId, *dc, layout::SheetTarget(sheets, sheet, rx, ry, w, h),
                              m_page);
    return true;
}
