/*
 * Edits one stored report: its label, the trigger it runs and three SQL texts. The dialog runs
 * itself: the constructor builds the controls, shows them modally and returns only once the dialog
 * is closed, so a caller just constructs it. In the meantime OnText and OnRuns write each change
 * to the row, and there is nothing left to save at the end.
 */
#include "design/krTargetEditor.h"

#include "db/kcDatabase.h"
#include "report/tables.h"
#include "design/kcChoice.h"
#include "design/kcItem.h"
#include "design/kcSqlItem.h"
#include "design/kcSqlNames.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <ostream>

wxBEGIN_EVENT_TABLE(krTargetEditor, wxDialog)
    EVT_TEXT(krTargetEditor::kLabelId, krTargetEditor::OnText)
    EVT_TEXT(krTargetEditor::kParamQueryId, krTargetEditor::OnText)
    EVT_TEXT(krTargetEditor::kInitQueryId, krTargetEditor::OnText)
    EVT_TEXT(krTargetEditor::kCleanQueryId, krTargetEditor::OnText)
    EVT_CHOICE(krTargetEditor::kRunsId, krTargetEditor::OnRuns)
wxEND_EVENT_TABLE()

krTargetEditor::krTargetEditor(wxWindow* parent, kcDatabase* db, unsigned storedReportId,
                               kcSqlNames* names)
    : wxDialog(parent, wxID_ANY, _("Stored Report Editor"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_db(db), m_id(storedReportId)
{
    if (parent)
        SetFont(parent->GetFont());
    const char* const table = tables::kStoredReports;
    auto label = [this](const wxString& text) { return new wxStaticText(this, wxID_ANY, text); };
    // Captures by reference, table and storedReportId included, which is sound only because it is
    // called during construction and never kept.
    auto field = [&](int id, const char* column, long style) {
        return new kcItem(this, id, table, column, db, storedReportId, wxDefaultValidator, style);
    };
    const int labelFlags = wxALIGN_CENTER_VERTICAL | wxALL;

    auto* box = new wxBoxSizer(wxVERTICAL);
    // As wxID_CANCEL the button closes the dialog without a handler of its own, and Escape does
    // the same. It discards nothing, since changes are already stored.
    box->Add(new wxButton(this, wxID_CANCEL, _("Done")), 0, wxALIGN_CENTER | wxALL, 5);

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(label(_("Label")), 0, labelFlags, 5);
    top->Add(field(kLabelId, "name", 0), 1, wxALIGN_CENTER_VERTICAL);
    top->Add(label(_("Runs")), 0, labelFlags, 5);
    // Starts with no entries; they come from the query below. The trigger is stored by name, so
    // the choice works with strings and not with an index.
    m_runs = new kcStringChoice(this, kRunsId, 0, nullptr, table, "trigger", db, storedReportId);
    // Distinct, because triggers of several reports may share a name: two called "Daily" give one
    // entry. If the query fails the choice simply stays empty.
    if (kcResult triggers = db->RunQuery(
            wxString::Format("select distinct name from %s order by name",
                             tables::kReportTriggers))) {
        while (triggers.Next())
            if (!triggers.Field(0).empty())
                m_runs->Append(triggers.Field(0));
    }
    // Has to follow the appends: the stored trigger can be selected only once its name is among
    // the entries.
    m_runs->Reload();
    m_runs->SetMinSize(wxSize(FromDIP(160), -1));
    top->Add(m_runs, 0, labelFlags, 5);
    box->Add(top, 0, wxEXPAND | wxALL, 5);

    // The parameter query is one statement; the pre- and post-run fields hold several,
    // separated by ";" as the run splits them. None of them has parameters.
    const struct {
        const char* title;
        int id;
        const char* column;
        bool several;
    } queries[] = {
        {wxTRANSLATE("Parameter Query"), kParamQueryId, "paramQuery", false},
        {wxTRANSLATE("Pre-Run Query"), kInitQueryId, "initQuery", true},
        {wxTRANSLATE("Post-Run Query"), kCleanQueryId, "cleanQuery", true},
    };
    for (const auto& q : queries) {
        box->Add(label(wxGetTranslation(q.title)), 0, wxLEFT | wxTOP, 5);
        // The empty braces stand for no parameters, and the last argument tells the editor whether
        // the text may hold several statements.
        auto* editor = new kcSqlEditor(this, q.id, table, q.column, db, storedReportId, names, {},
                                       q.several);
        editor->SetMinSize(wxSize(FromDIP(520), FromDIP(120)));
        box->Add(editor, 1, wxEXPAND | wxALL, 5);
    }

    SetSizerAndFit(box);
    Centre(wxBOTH);
    // Must stay the last step, as events are handled from inside this call and OnRuns uses m_runs.
    ShowModal();
}

void krTargetEditor::OnText(wxCommandEvent& event) { SaveSendingItem(event); }

void krTargetEditor::OnRuns(wxCommandEvent& event) { m_runs->OnChoice(event); }

void krTargetEditor::Dump(std::ostream& out) const { out << "Dump : krTargetEditor\n"; }
