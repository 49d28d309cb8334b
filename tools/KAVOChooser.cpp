#include "tools/KAVOChooser.h"

KAVOChooser::KAVOChooser(kcDatabase* db, wxWindow* parent, wxWindowID id, long style)
    : wxDialog(parent, id, "Chooser", wxDefaultPosition, wxDefaultSize, style), m_db(db)
{
}

void KAVOChooser::SetTable(const wxString&, const std::vector<wxString>&) {}

void KAVOChooser::LoadClass(const wxString&) {}

unsigned KAVOChooser::Choose(bool, const wxString&, bool) { return 0; }
