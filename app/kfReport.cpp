#include "app/kfReport.h"

#include "db/kcDatabase.h"
#include "db/tables.h"

#include <wx/notebook.h>

kfReport::kfReport(wxNotebook* notebook, kcDatabase* db, unsigned reportId)
    : KAVOPage(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
               wxTAB_TRAVERSAL | wxWANTS_CHARS, "Report"),
      m_db(db), m_reportId(reportId)
{
    SetName(reportId == kStoredReportsId ? wxString("Stored Reports")
                                         : db->GetString(tables::kReports, "name", reportId));
}
