#pragma once
// The reports page: "Stored Reports" (report id -1) or one report's designer page.

#include "app/KAVOPage.h"

class kcDatabase;
class wxNotebook;

class kfReport : public KAVOPage {
public:
    static constexpr unsigned kStoredReportsId = 4294967295u;

    kfReport(wxNotebook* notebook, kcDatabase* db, unsigned reportId);

    unsigned GetReportId() const { return m_reportId; }

private:
    kcDatabase* m_db;
    unsigned m_reportId;
};
