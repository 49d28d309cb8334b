#pragma once
// The parameter editor: name, type, quick pick class and prompt of one parameter, each
// stored as it changes. It runs modally inside its constructor; the caller destroys it.

#include <wx/dialog.h>

#include <iosfwd>

class kcChoice;
class kcDatabase;
class kcStringChoice;

class krParamEditor : public wxDialog {
public:
    enum { kFieldId = 7000, kTypeId = 7001, kClassId = 7002 };

    krParamEditor(wxWindow* parent, kcDatabase* db, unsigned parameterId);

    void Dump(std::ostream& out) const;

private:
    void OnText(wxCommandEvent& event);
    void OnType(wxCommandEvent& event);
    void OnClass(wxCommandEvent& event);

    kcDatabase* m_db;
    unsigned m_id;
    kcChoice* m_type = nullptr;
    kcStringChoice* m_class = nullptr;

    wxDECLARE_EVENT_TABLE();
};
