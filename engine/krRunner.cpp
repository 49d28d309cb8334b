/*
 * Builds a run from its parent window, database and report id; View and Print return false.
 */
#include "engine/krRunner.h"

krRunner::krRunner(wxWindow* parent, kcDatabase* db, unsigned reportId)
    : m_parent(parent), m_db(db), m_reportId(reportId)
{
}

krRunner::~krRunner() = default;

bool krRunner::View(unsigned, int) { return false; }

bool krRunner::Print(unsigned, const wxPrintData&, int) { return false; }
