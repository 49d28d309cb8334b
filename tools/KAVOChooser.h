#pragma once
// The chooser: a modal dialog over a tree of quick picks that returns one row id (0: none).

#include <wx/dialog.h>

#include <vector>

class kcDatabase;

class KAVOChooser : public wxDialog {
public:
    KAVOChooser(kcDatabase* db, wxWindow* parent, wxWindowID id = wxID_ANY,
                long style = wxDEFAULT_DIALOG_STYLE);

    // The table (and the columns the searcher lists) that New and Find work on.
    void SetTable(const wxString& table, const std::vector<wxString>& columns);
    // Adds every usable quick pick of `quickPickClass` as a top-level entry.
    void LoadClass(const wxString& quickPickClass);
    // Shows the dialog modally; the chosen row id, or 0.
    unsigned Choose(bool showNew, const wxString& newTable, bool showFind);

private:
    kcDatabase* m_db;
};
