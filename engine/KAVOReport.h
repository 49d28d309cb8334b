#pragma once
// The printout of one report page: composes it straight onto the printer's page at the
// printer's resolution, spread over as many sheets as the report page needs.

#include "engine/layoutMath.h"

#include <wx/print.h>

#include <iosfwd>

class krRunner;

class KAVOReport : public wxPrintout {
public:
    KAVOReport(const wxString& title, unsigned reportId, krRunner* runner, int page);

    bool OnBeginDocument(int startPage, int endPage) override;
    void OnPreparePrinting() override;
    bool HasPage(int sheet) override;
    bool OnPrintPage(int sheet) override;
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;

    int GetSheetCount() const { return m_sheets; }
    virtual void Dump(std::ostream& out) const;

private:
    int m_sheets = 1;
    int m_page;
    int m_across = 1;
    int m_down = 1;
    double m_sheetWidth = 0;
    double m_sheetHeight = 0;
    krRunner* m_runner;
    unsigned m_reportId;
    bool m_prepared = false;
};
