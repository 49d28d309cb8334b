#pragma once
// Drop-down lists bound to one column of one row. kcChoice stores the selected index,
// kcStringChoice the selected text. Both write at once and leave `updated` alone.
//
// Owner protocol: route the selection event (by control id) to a handler that calls
// OnChoice(event) of the event's source, then applies the owner's enabling rules.

#include <wx/choice.h>

#include <iosfwd>

class kcDatabase;

class kcChoice : public wxChoice {
public:
    kcChoice(wxWindow* parent, wxWindowID id, int count, const wxString items[],
             const wxString& table, const wxString& column, kcDatabase* db, unsigned rowId,
             long style = 0);

    // Selects again what the column holds.
    virtual void Reload();
    virtual void OnChoice(wxCommandEvent& event);

    void Dump(std::ostream& out) const;

protected:
    kcDatabase* m_db;
    wxString m_table;
    wxString m_column;
    unsigned m_id;
};

class kcStringChoice : public kcChoice {
public:
    using kcChoice::kcChoice;

    void Reload() override;
    void OnChoice(wxCommandEvent& event) override;
};

// The shared owner handler: the sending choice stores itself.
void StoreSendingChoice(wxCommandEvent& event);
