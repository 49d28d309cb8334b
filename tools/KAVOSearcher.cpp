/*
 * Runs a modal search over one table: the typed text becomes a statement, the rows it returns are
 * copied as text into a virtual list, and opening a row ends the dialog with that row's id. Search
 * sets the table and columns and then blocks in ShowModal; from there the events lead to
 * RunSearch, which fills the list, or to OnOpen and OnCancel, which finish through EndWith. The
 * text, the options and m_sortKey are read afresh by BuildStatement, so a change to them shows
 * only after the next RunSearch. The list's columns and m_columns run in parallel, with the id at
 * index 0.
 */
#include "tools/KAVOSearcher.h"

#include "db/kcDatabase.h"
#include "db/kcBell.h"
#include "db/kcProgress.h"
#include "db/loggedQuery.h"
#include "tools/fetchRows.h"
#include "tools/searchStatement.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <ostream>

namespace {
// More rows than this are only listed when the user says so.
constexpr unsigned kQuestionAbove = 1000;
}  // namespace

// The results list keeps its texts itself and the list control asks for the rows it shows:
// a list control that holds 100,000 rows of its own measures every cell as it is set.
class KAVOSearcher::Results : public wxListCtrl {
public:
    Results(wxWindow* parent, wxWindowID id)
        : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize,
                     wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VIRTUAL)
    {
    }

    void AddColumn(const wxString& heading)
    {
        InsertColumn(GetColumnCount(), heading, wxLIST_FORMAT_LEFT);
        // Starting from the heading keeps a column at least as wide as its title. The size of
        // m_widest is also the column count by which m_cells is divided into rows.
        m_widest.push_back(heading);
    }
    void Clear()
    {
        // m_widest is kept, so columns do not get narrower from one search to the next.
        m_cells.clear();
        SetItemCount(0);
        Refresh();
    }
    // Appends one row of GetColumnCount() texts; shown by Publish.
    void Append(std::vector<wxString>& row)
    {
        // A row must have one text per column, or all later rows would shift. The texts are moved
        // out, so the caller has to assign them again before the next call.
        for (std::size_t c = 0; c < row.size(); ++c) {
            // Compares character counts, which is cheap for each cell; Publish then measures just
            // one text per column in pixels.
            if (row[c].length() > m_widest[c].length())
                m_widest[c] = row[c];
            m_cells.push_back(std::move(row[c]));
        }
    }
    // Shows the rows appended so far, each column as wide as its longest text.
    void Publish()
    {
        const std::size_t columns = m_widest.size();
        // With 3 columns, 12 cells make 4 rows. Without columns the division is avoided and the
        // list is empty.
        SetItemCount(columns ? static_cast<long>(m_cells.size() / columns) : 0);
        for (std::size_t c = 0; c < columns; ++c)
            SetColumnWidth(static_cast<int>(c), GetTextExtent(m_widest[c] + "MM").x);
        Refresh();
    }

    void Dump(std::ostream& out) const { out << "Dump : KAVOSearcher::Results\n"; }

protected:
    wxString OnGetItemText(long item, long column) const override
    {
        // With 3 columns, row 2, column 1 is cell 2 * 3 + 1 = 7. An index past the end gives an
        // empty text.
        const std::size_t i = static_cast<std::size_t>(item) * m_widest.size() + column;
        return i < m_cells.size() ? m_cells[i] : wxString();
    }

private:
    std::vector<wxString> m_cells;  // row by row
    std::vector<wxString> m_widest;
};

wxBEGIN_EVENT_TABLE(KAVOSearcher, wxDialog)
    EVT_TEXT(KAVOSearcher::ID_TEXT, KAVOSearcher::OnText)
    EVT_CHECKBOX(KAVOSearcher::ID_CASE, KAVOSearcher::OnOption)
    EVT_CHECKBOX(KAVOSearcher::ID_WHOLE, KAVOSearcher::OnOption)
    EVT_BUTTON(KAVOSearcher::ID_START, KAVOSearcher::OnStart)
    EVT_BUTTON(KAVOSearcher::ID_OPEN, KAVOSearcher::OnOpen)
    EVT_BUTTON(KAVOSearcher::ID_CANCEL, KAVOSearcher::OnCancel)
    EVT_LIST_ITEM_ACTIVATED(KAVOSearcher::ID_LIST, KAVOSearcher::OnActivated)
    EVT_LIST_COL_CLICK(KAVOSearcher::ID_LIST, KAVOSearcher::OnColumnClick)
    EVT_CHAR_HOOK(KAVOSearcher::OnCharHook)
wxEND_EVENT_TABLE()

KAVOSearcher::KAVOSearcher(kcDatabase* db, wxWindow* parent, wxWindowID id, long style)
    : wxDialog(parent, id, _("Find"), wxDefaultPosition, wxDefaultSize, style), m_db(db)
{
    if (parent)
        SetFont(parent->GetFont());

    auto* searchRow = new wxBoxSizer(wxHORIZONTAL);
    searchRow->Add(new wxStaticText(this, wxID_ANY, _("Search for ")), 0,
                   wxALL | wxALIGN_CENTER_VERTICAL, 5);
    m_text = new wxTextCtrl(this, ID_TEXT);
    searchRow->Add(m_text, 1, wxALL, 5);

    auto* optionRow = new wxBoxSizer(wxHORIZONTAL);
    m_start = new wxButton(this, ID_START, _("Start"));
    optionRow->Add(m_start, 0, wxALL, 5);
    optionRow->Add(new wxButton(this, ID_CANCEL, _("Cancel")), 0, wxALL, 5);
    m_caseSensitive = new wxCheckBox(this, ID_CASE, _("Case Sensitive"));
    optionRow->Add(m_caseSensitive, 0, wxALL, 5);
    m_wholeWord = new wxCheckBox(this, ID_WHOLE, _("Whole Word"));
    optionRow->Add(m_wholeWord, 0, wxALL, 5);

    auto* results = new wxStaticBoxSizer(wxHORIZONTAL, this, _("Results"));
    m_open = new wxButton(results->GetStaticBox(), ID_OPEN, _("Open"));
    results->Add(m_open, 0, wxALL, 5);
    m_list = new Results(results->GetStaticBox(), ID_LIST);
    results->Add(m_list, 4, wxEXPAND | wxALL, 5);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(searchRow, 1, wxEXPAND);
    top->Add(optionRow, 1, wxEXPAND);
    top->Add(results, 8, wxEXPAND);
    SetSizer(top);
    // As large as the parent, but never smaller than the controls need.
    SetMinSize(GetBestSize());
    if (parent)
        SetSize(parent->GetSize());
    Layout();
    CentreOnParent();
    Show();
}

unsigned KAVOSearcher::Search(const wxString& table, const std::vector<wxString>& columns,
                              const wxString& text)
{
    m_table = table;
    m_columns.assign(1, "ID");
    // The id goes in front so that a list column number can be used directly as an index into
    // m_columns.
    m_columns.insert(m_columns.end(), columns.begin(), columns.end());

    m_list->AddColumn("id");
    for (const wxString& c : columns)
        m_list->AddColumn(c);

    m_start->Disable();
    m_open->Disable();
    m_text->SetFocus();
    if (!text.empty()) {
        // ChangeValue sends no text event, so OnText does not run and Start stays disabled for a
        // search that is made right here.
        m_text->ChangeValue(text);
        RunSearch();
    }
    // Set before the modal loop, so that 0 is returned unless EndWith stores an id.
    m_chosen = 0;
    ShowModal();
    return m_chosen;
}

wxListCtrl* KAVOSearcher::GetList() const { return m_list; }

wxString KAVOSearcher::BuildStatement()
{
    return SearchStatement(m_table, m_columns, m_db->Escape(LikeText(m_text->GetValue())),
                           m_caseSensitive->IsChecked(), m_wholeWord->IsChecked(), m_sortKey);
}

void KAVOSearcher::RunSearch()
{
    wxBusyCursor busy;
    Disable();
    m_list->Clear();

    kcResult result;
    {
        // The inner scope removes this progress window before the dialog is enabled again and
        // before the question about many rows can appear.
        const auto building = MakeProgress(
            {_("Getting Information"), _("Building Question"), 2, GetParent(), wxPD_APP_MODAL});
        const wxString sql = BuildStatement();
        building->Update(1, _("Asking Database"));
        result = RunLoggedQuery(*m_db, sql);
    }
    Enable();
    // After a failed query the list stays empty, because it was cleared before the question was
    // sent.
    if (!result)
        return;

    const unsigned total = m_db->GetRowCount(result);
    // Exactly 1000 rows are listed without asking; 1001 bring up the question.
    if (total > kQuestionAbove) {
        wxMessageDialog question(
            this,
            wxString::Format(
                wxPLURAL("There is %u result for your search.\nAre you sure you want to see it "
                         "?\nIf not, press no and refine your search.\nUse the 'Whole Word' or "
                         "'Case Sensitive' options to get a closer match.",
                         "There are %u results for your search.\nAre you sure you want to "
                         "see them all ?\nIf not, press no and refine your search.\nUse the "
                         "'Whole Word' or 'Case Sensitive' options to get a closer match.",
                         total),
                total),
            _("Over 1000 results"), wxYES_NO);
        if (question.ShowModal() != wxID_YES) {
            m_stop = false;
            return;
        }
    }

    unsigned fetched = 0;
    {
        const auto fetching = MakeProgress(
            {_("Getting Information"), _("Fetching Data"), static_cast<int>(total), this,
             wxPD_CAN_ABORT | wxPD_AUTO_HIDE | wxPD_REMAINING_TIME});
        // Alt+. may have set the flag while nothing was being fetched; left set, it would end
        // FetchRows before its first row.
        m_stop = false;
        const unsigned columns = static_cast<unsigned>(m_columns.size());
        // One buffer serves all rows: Append moves the texts out and the callback fills every
        // element again.
        std::vector<wxString> texts(columns);
        fetched = FetchRows(result, total, *fetching, m_stop, [&](const kcResult& row, unsigned) {
            // Column 0 is the id again (result column 1), so the item text is the row's id.
            for (unsigned k = 0; k < columns; ++k)
                texts[k] = row.Field(k + 1);
            m_list->Append(texts);
        });
        // Also reached after an abort, so the rows fetched up to then are shown.
        m_list->Publish();
    }
    // Once the progress has gone: a window it holds disabled takes no focus.
    if (fetched > 0) {
        m_list->SetFocus();
        m_list->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        m_open->SetDefault();
    } else {
        m_text->SetFocus();
    }
    m_stop = false;
    m_open->Enable(m_list->GetItemCount() > 0);
    // Start stays off until the text or an option changes. A click on a column heading searches
    // again without it.
    m_start->Disable();
}

void KAVOSearcher::EndWith(unsigned id)
{
    m_chosen = id;
    // EndModal is only allowed while ShowModal runs, and the constructor has already shown the
    // dialog before that.
    if (IsModal())
        EndModal(id ? wxID_OK : wxID_CANCEL);
}

void KAVOSearcher::OnText(wxCommandEvent&)
{
    m_start->Enable(!m_text->GetValue().empty());
    // Return now starts the search; after a search with rows RunSearch gives that role to Open.
    m_start->SetDefault();
    // Giving an entry the focus selects all of it: the next key would replace the text.
    if (wxWindow::FindFocus() != m_text) {
        m_text->SetFocus();
        m_text->SetInsertionPointEnd();
    }
}

void KAVOSearcher::OnOption(wxCommandEvent&) { m_start->Enable(); }

void KAVOSearcher::OnStart(wxCommandEvent&) { RunSearch(); }

void KAVOSearcher::OnOpen(wxCommandEvent&)
{
    // Without a selected row the dialog stays open and only the bell rings.
    if (m_list->GetSelectedItemCount() != 1) {
        RingBell();
        return;
    }
    const long item = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    // The item text is column 0, the id. It has to be read before Clear drops the cells. A text
    // that gives 0 ends the dialog as a cancel does.
    const unsigned id = ParseRowId(m_list->GetItemText(item));
    m_list->Clear();
    EndWith(id);
}

void KAVOSearcher::OnActivated(wxListEvent&)
{
    // OnOpen ignores its event and works from the selection, so an empty event will do.
    wxCommandEvent open;
    OnOpen(open);
}

void KAVOSearcher::OnColumnClick(wxListEvent& event)
{
    const int column = event.GetColumn();
    // A click beside the last heading arrives as column -1.
    if (column < 0 || column >= static_cast<int>(m_columns.size()))
        return;
    // Sorting is left to the database: the key goes into the statement and the whole search runs
    // again, with the text as it now stands. Column 0 is spelled "id" as in the initial key "id
    // DESC".
    m_sortKey = NextSortKey(m_sortKey, column == 0 ? wxString("id") : m_columns[column]);
    RunSearch();
}

void KAVOSearcher::OnCancel(wxCommandEvent&)
{
    m_list->Clear();
    EndWith(0);
}

void KAVOSearcher::OnCharHook(wxKeyEvent& event)
{
    if (event.AltDown() && event.GetKeyCode() == '.') {
        // FetchRows tests this flag before each row. The key is not skipped, so no control
        // receives it; other keys need Skip to reach theirs.
        m_stop = true;
        return;
    }
    event.Skip();
}

void KAVOSearcher::Dump(std::ostream& out) const { out << "Dump : KAVOSearcher\n"; }
