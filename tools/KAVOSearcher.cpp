#include "tools/KAVOSearcher.h"

#include "db/kcDatabase.h"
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
    : wxDialog(parent, id, "Chooser", wxDefaultPosition, wxDefaultSize, style), m_db(db)
{
    if (parent)
        SetFont(parent->GetFont());

    auto* searchRow = new wxBoxSizer(wxHORIZONTAL);
    searchRow->Add(new wxStaticText(this, wxID_ANY, "Search for "), 0, wxALL, 5);
    m_text = new wxTextCtrl(this, ID_TEXT);
    searchRow->Add(m_text, 1, wxALL, 5);

    auto* optionRow = new wxBoxSizer(wxHORIZONTAL);
    m_start = new wxButton(this, ID_START, "Start");
    optionRow->Add(m_start, 0, wxALL, 5);
    optionRow->Add(new wxButton(this, ID_CANCEL, "Cancel"), 0, wxALL, 5);
    m_caseSensitive = new wxCheckBox(this, ID_CASE, "Case Sensitive");
    optionRow->Add(m_caseSensitive, 0, wxALL, 5);
    m_wholeWord = new wxCheckBox(this, ID_WHOLE, "Whole Word");
    optionRow->Add(m_wholeWord, 0, wxALL, 5);

    auto* results = new wxStaticBoxSizer(wxHORIZONTAL, this, "Results");
    m_open = new wxButton(results->GetStaticBox(), ID_OPEN, "Open");
    results->Add(m_open, 0, wxALL, 5);
    m_list = new wxListCtrl(results->GetStaticBox(), ID_LIST, wxDefaultPosition, wxDefaultSize,
                            wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES);
    results->Add(m_list, 4, wxEXPAND);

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
    m_columns.insert(m_columns.end(), columns.begin(), columns.end());

    m_list->InsertColumn(0, "id", wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE);
    for (std::size_t i = 0; i < columns.size(); ++i)
        m_list->InsertColumn(static_cast<long>(i + 1), columns[i], wxLIST_FORMAT_LEFT,
                             wxLIST_AUTOSIZE);

    m_start->Disable();
    m_open->Disable();
    m_text->SetFocus();
    if (!text.empty()) {
        m_text->ChangeValue(text);
        RunSearch();
    }
    m_chosen = 0;
    ShowModal();
    return m_chosen;
}

wxString KAVOSearcher::BuildStatement()
{
    return SearchStatement(m_table, m_columns, m_db->Escape(LikeText(m_text->GetValue())),
                           m_caseSensitive->IsChecked(), m_wholeWord->IsChecked(), m_sortKey);
}

void KAVOSearcher::RunSearch()
{
    wxBusyCursor busy;
    Disable();
    m_list->DeleteAllItems();

    kcResult result;
    {
        kcFetchProgress building("Getting Information", "Building Question", 2, GetParent(),
                                 wxPD_APP_MODAL);
        const wxString sql = BuildStatement();
        building.Update(1, "Asking Database");
        result = m_db->RunQuery(sql);
    }
    Enable();
    if (!result) {
        if (m_db->HasError())
            wxLogMessage("%s", m_db->GetError());
        return;
    }

    const unsigned total = m_db->GetRowCount(result);
    if (total > kQuestionAbove) {
        wxMessageDialog question(
            this,
            wxString::Format("There are %u results for your search.\nAre you sure you want to "
                             "see them all ?\nIf not, press no and refine your search.\nUse the "
                             "'Whole Word' or 'Case Sensitive' options to get a closer match.",
                             total),
            "Over 1000 results", wxYES_NO);
        if (question.ShowModal() != wxID_YES) {
            m_stop = false;
            return;
        }
    }

    unsigned fetched = 0;
    {
        kcFetchProgress fetching("Getting Information", "Fetching Data", static_cast<int>(total),
                                 this, wxPD_CAN_ABORT | wxPD_AUTO_HIDE | wxPD_REMAINING_TIME);
        m_stop = false;
        const long columns = static_cast<long>(m_columns.size());
        fetched = FetchRows(result, total, fetching, m_stop, [&](const kcResult& row, unsigned count) {
            const long item = m_list->InsertItem(m_list->GetItemCount(), wxString::Format("%u", count));
            for (long k = 0; k < columns; ++k)
                m_list->SetItem(item, k, row.Field(static_cast<unsigned>(k + 1)));
        });
        if (fetched > 0) {
            m_list->SetFocus();
            m_list->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                 wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
            m_open->SetDefault();
        } else {
            m_text->SetFocus();
        }
    }
    m_stop = false;
    m_open->Enable(m_list->GetItemCount() > 0);
    m_start->Disable();
}

void KAVOSearcher::EndWith(unsigned id)
{
    m_chosen = id;
    if (IsModal())
        EndModal(id ? wxID_OK : wxID_CANCEL);
}

void KAVOSearcher::OnText(wxCommandEvent&)
{
    m_start->Enable(!m_text->GetValue().empty());
    m_start->SetDefault();
    m_text->SetFocus();
}

void KAVOSearcher::OnOption(wxCommandEvent&) { m_start->Enable(); }

void KAVOSearcher::OnStart(wxCommandEvent&) { RunSearch(); }

void KAVOSearcher::OnOpen(wxCommandEvent&)
{
    if (m_list->GetSelectedItemCount() != 1) {
        RingBell();
        return;
    }
    const long item = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    const unsigned id = ParseRowId(m_list->GetItemText(item));
    m_list->DeleteAllItems();
    EndWith(id);
}

void KAVOSearcher::OnActivated(wxListEvent&)
{
    wxCommandEvent open;
    OnOpen(open);
}

void KAVOSearcher::OnColumnClick(wxListEvent& event)
{
    const int column = event.GetColumn();
    if (column < 0 || column >= static_cast<int>(m_columns.size()))
        return;
    m_sortKey = NextSortKey(m_sortKey, column == 0 ? wxString("id") : m_columns[column]);
    RunSearch();
}

void KAVOSearcher::OnCancel(wxCommandEvent&)
{
    m_list->DeleteAllItems();
    EndWith(0);
}

void KAVOSearcher::OnCharHook(wxKeyEvent& event)
{
    if (event.AltDown() && event.GetKeyCode() == '.') {
        m_stop = true;
        return;
    }
    event.Skip();
}

void KAVOSearcher::Dump(std::ostream& out) const { out << "Dump : KAVOSearcher\n"; }
