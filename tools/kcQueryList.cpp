#include "tools/kcQueryList.h"

#include "db/kcShell.h"
#include "db/kcDatabase.h"
#include "db/kcProgress.h"
#include "db/loggedQuery.h"
#include "tools/fetchRows.h"

#include <wx/dcclient.h>
#include <wx/log.h>
#include <wx/progdlg.h>
#include <wx/utils.h>

#include <new>
#include <ostream>

namespace {

wxFont MainFrameFont(wxWindow* fallback)
{
    if (kcShell* shell = kcShell::Get())
        return shell->PageFont();
    return fallback->GetFont();
}

// Labels measured at a time while rows come in: a drawing context for measuring costs about
// as much as 50 labels.
constexpr unsigned kMeasureBatch = 1000;

const wxColour& EntryBackground()
{
    static const wxColour white("WHITE");
    return white;
}

}  // namespace

void kcQueryListItem::Dump(std::ostream& out) const { out << "Dump : kcQueryListItem\n"; }

kcQueryList::kcQueryList(kcDatabase* db, wxWindow* parent, wxWindowID id,
                         const wxString& rootLabel)
    : wxTreeCtrl(parent, id, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_ROW_LINES | wxTR_HIDE_ROOT),
      m_db(db),
      m_rootLabel(rootLabel)
{
    SetFont(MainFrameFont(parent));
    AddRoot(rootLabel);
    Bind(wxEVT_TREE_ITEM_EXPANDING, &kcQueryList::OnExpanding, this);
    Bind(wxEVT_TREE_ITEM_COLLAPSED, &kcQueryList::OnCollapsed, this);
    Bind(wxEVT_KEY_UP, &kcQueryList::OnKeyUp, this);
}

wxTreeItemId kcQueryList::AddQuery(const wxString& title, const wxString& query)
{
    const wxTreeItemId item = AppendItem(GetRootItem(), title, -1, -1,
                                         new kcQueryListItem(0, query));
    SetItemHasChildren(item, true);
    SetItemBackgroundColour(item, EntryBackground());
    return item;
}

kcQueryListItem* kcQueryList::Record(const wxTreeItemId& item) const
{
    return item.IsOk() ? static_cast<kcQueryListItem*>(GetItemData(item)) : nullptr;
}

unsigned kcQueryList::GetSelectedId() const
{
    const kcQueryListItem* record = Record(GetSelection());
    return record ? record->RowId() : 0;
}

wxString kcQueryList::RowLabel(const kcResult& row)
{
    wxString label;
    const unsigned n = row.FieldCount();
    for (unsigned i = 1; i < n; ++i)
        label += row.Field(i);
    return label;
}

void kcQueryList::OpenEntry(const wxTreeItemId& item)
{
    const kcQueryListItem* record = Record(item);
    if (!record)
        return;
    const wxFont font = MainFrameFont(GetParent());
    SetFont(font);
    if (record->Query().empty() || IsExpanded(item))
        return;

    wxBusyCursor busy;
    Disable();
    kcResult result;
    {
        const auto asking =
            MakeProgress({"Getting Information", "Asking Database", 1, GetParent(), wxPD_APP_MODAL});
        result = RunLoggedQuery(*m_db, record->Query());
    }
    if (!result) {
        Enable();
        return;
    }

    SetItemBackgroundColour(item, EntryBackground());
    const unsigned total = m_db->GetRowCount(result);
    const auto fetching = MakeProgress(
        {"Getting Information", "Fetching Data", static_cast<int>(total), this,
         wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_AUTO_HIDE | wxPD_REMAINING_TIME});
    const bool sameFont = GetFont() == font;
    std::vector<wxTreeItemId> unmeasured;
    bool stop = false;
    const unsigned fetched =
        FetchRows(result, total, *fetching, stop, [&](const kcResult& row, unsigned count) {
            if (count % kMeasureBatch == 0)
                MeasureLabels(unmeasured);
            std::size_t length = 0;
            if (!row.RawField(0, &length) || length == 0)
                return;
            auto* child = new (std::nothrow) kcQueryListItem(ParseRowId(row.Field(0)), wxString());
            if (!child) {
                wxLogMessage("Out of Memory on Query List");
                return;
            }
            const wxTreeItemId id = AppendItem(item, RowLabel(row), -1, -1, child);
            if (!id.IsOk()) {
                delete child;
                wxLogMessage("Could not Add Item to Query List");
                return;
            }
            SetItemBackgroundColour(id, EntryBackground());
            // A font of its own makes the tree measure the label again; the tree already
            // has the main frame's font, and with 100,000 rows that doubles the time.
            if (!sameFont)
                SetItemFont(id, font);
            SetItemHasChildren(id, false);
            unmeasured.push_back(id);
        });
    MeasureLabels(unmeasured);
    if (fetched == 0)
        SetItemHasChildren(item, false);
    Enable();
}

void kcQueryList::MeasureLabels(std::vector<wxTreeItemId>& items)
{
#ifdef wxHAS_GENERIC_TREECTRL
    // The toolkit's own tree measures every label of an opening entry at once, after the
    // fetch, when nothing can be cancelled any more: for 100,000 rows that is over a second
    // of a window that does not answer. Measured batch by batch while the progress dialog
    // still runs, the labels are known when the entry opens and only their places remain.
    if (!items.empty()) {
        wxClientDC dc(this);
        PrepareDC(dc);
        dc.SetFont(m_normalFont);
        int y = 0;
        for (const wxTreeItemId& id : items)
            CalculateLevel(static_cast<wxGenericTreeItem*>(id.GetID()), dc, 2, y);
    }
#endif
    items.clear();
}

void kcQueryList::CloseEntry(const wxTreeItemId& item)
{
    const kcQueryListItem* record = Record(item);
    if (!record || record->Query().empty())
        return;
    if (IsExpanded(item))
        Collapse(item);
    DeleteChildren(item);
}

void kcQueryList::OnExpanding(wxTreeEvent& event)
{
    OpenEntry(event.GetItem());
    event.Skip();
}

void kcQueryList::OnCollapsed(wxTreeEvent& event)
{
    CloseEntry(event.GetItem());
    event.Skip();
}

void kcQueryList::OnKeyUp(wxKeyEvent& event)
{
    wxWindow* parent = GetParent();
    if (parent && event.GetKeyCode() == WXK_TAB) {
        wxNavigationKeyEvent nav;
        nav.SetDirection(!event.ShiftDown());
        nav.SetWindowChange(event.ControlDown());
        nav.SetFromTab(true);
        nav.SetCurrentFocus(this);
        nav.SetEventObject(this);
        if (parent->GetEventHandler()->ProcessEvent(nav))
            return;
    } else if (parent &&
               (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER)) {
        wxTreeEvent activated(wxEVT_TREE_ITEM_ACTIVATED, this, GetSelection());
        if (parent->GetEventHandler()->ProcessEvent(activated))
            return;
    }
    event.Skip();
}

void kcQueryList::Dump(std::ostream& out) const { out << "Dump : kcQueryList\n"; }
