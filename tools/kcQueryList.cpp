/*
 * Fills a tree with database rows in two stages: fetching them, then turning them into tree items.
 * Expanding an entry leads to OpenEntry, which runs the statement, copies the rows into a Waiting
 * record, lists the first chunk and parks the rest in m_waiting. From there OnIdle, OnChar,
 * FillEntry and FillAll move rows into the tree through List. Each parked record names its entry
 * by tree item, so the delete overrides drop records before the items go. m_opening holds idle
 * listing back while an entry is being fetched.
 */
#include "tools/kcQueryList.h"

#include "db/kcShell.h"
#include "db/kcDatabase.h"
#include "db/kcProgress.h"
#include "db/loggedQuery.h"
#include "tools/fetchRows.h"

#include <wx/dcclient.h>
#include <wx/log.h>
#include <wx/progdlg.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <algorithm>
#include <new>
#include <ostream>

namespace {

// The shell's page font may differ from one call to the next, so callers ask again whenever they
// open an entry or list rows; without a shell the given window's own font serves.
wxFont MainFrameFont(wxWindow* fallback)
{
    if (kcShell* shell = kcShell::Get())
        return shell->PageFont();
    return fallback->GetFont();
}

// Rows listed in idle time: a step takes about kIdleStepMs, so keys and paints still come
// through; its rows go in batches of kIdleBatch between looks at the clock.
constexpr long kIdleStepMs = 25;
// The clock is read only after a batch, so even a step whose time is already up lists one batch.
constexpr std::size_t kIdleBatch = 100;

const wxColour& EntryBackground()
{
    // The name is looked up in the toolkit's colour database, so the colour is made on the first
    // call and not during static initialisation.
    static const wxColour white("WHITE");
    return white;
}

}  // namespace

void kcQueryListItem::Dump(std::ostream& out) const { out << "Dump : kcQueryListItem\n"; }

kcQueryList::kcQueryList(kcDatabase* db, wxWindow* parent, wxWindowID id,
                         const wxString& rootLabel)
    : wxTreeCtrl(parent, id, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_ROW_LINES | wxTR_HIDE_ROOT),
      m_db(db), m_rootLabel(rootLabel)
{
    SetFont(MainFrameFont(parent));
    // The root is never shown, but it must exist: AddQuery appends its entries below it.
    AddRoot(rootLabel);
    Bind(wxEVT_TREE_ITEM_EXPANDING, &kcQueryList::OnExpanding, this);
    Bind(wxEVT_TREE_ITEM_COLLAPSED, &kcQueryList::OnCollapsed, this);
    Bind(wxEVT_KEY_UP, &kcQueryList::OnKeyUp, this);
    Bind(wxEVT_CHAR, &kcQueryList::OnChar, this);
    Bind(wxEVT_IDLE, &kcQueryList::OnIdle, this);
}

wxTreeItemId kcQueryList::AddQuery(const wxString& title, const wxString& query)
{
    const wxTreeItemId item = AppendItem(GetRootItem(), title, -1, -1,
                                         new kcQueryListItem(0, query));
    // Without this the entry would have no button, as it has no child yet, and the user could not
    // start the expansion that runs its statement.
    SetItemHasChildren(item, true);
    SetItemBackgroundColour(item, EntryBackground());
    return item;
}

// Gives nullptr for an invalid id and for the hidden root, which was added without data, so
// callers test the result. The cast relies on item data being a kcQueryListItem; an item added
// with another kind of data would break it.
kcQueryListItem* kcQueryList::Record(const wxTreeItemId& item) const
{
    return item.IsOk() ? static_cast<kcQueryListItem*>(GetItemData(item)) : nullptr;
}

unsigned kcQueryList::GetSelectedId() const
{
    const kcQueryListItem* record = Record(GetSelection());
    return record ? record->RowId() : 0;
}

// Advances nextByte but leaves `next` to the caller, which must raise it by one after each call or
// the lengths and the bytes drift apart. With 2 label columns and next at 3, the row's lengths are
// at indexes 6 and 7.
wxString kcQueryList::Waiting::TakeLabel()
{
    wxString label;
    const std::size_t* length = lengths.data() + next * columns;
    for (unsigned c = 0; c < columns; ++c, ++length) {
        label += FromUtf8(bytes.data() + nextByte, *length);
        nextByte += *length;
    }
    return label;
}

void kcQueryList::OpenEntry(const wxTreeItemId& item)
{
    const kcQueryListItem* record = Record(item);
    if (!record)
        return;
    SetFont(MainFrameFont(GetParent()));
    // Children carry no statement and stop here; an entry that is already open is not fetched a
    // second time.
    if (record->Query().empty() || IsExpanded(item))
        return;

    wxBusyCursor busy;
    // The progress dialogs let events through, so the tree takes no input until the fetch ends.
    // Each return below this point has to enable it again.
    Disable();
    // Idle time lists no other entry's rows while this one fetches.
    struct Opening {
        // Cleared by the destructor, so the early return after a failed statement resets the flag
        // too.
        bool& flag;
        explicit Opening(bool& f) : flag(f) { flag = true; }
        ~Opening() { flag = false; }
    } opening(m_opening);
    // Declared outside the block so that it outlives the first progress, which closes at the brace
    // before the fetching one opens.
    kcResult result;
    {
        const auto asking = MakeProgress(
            {_("Getting Information"), _("Asking Database"), 1, GetParent(), wxPD_APP_MODAL});
        result = RunLoggedQuery(*m_db, record->Query());
    }
    // The entry keeps its expand button after a failed statement, so it can be opened again.
    if (!result) {
        Enable();
        return;
    }

    SetItemBackgroundColour(item, EntryBackground());
    const unsigned total = m_db->GetRowCount(result);
    const auto fetching = MakeProgress(
        {_("Getting Information"), _("Fetching Data"), static_cast<int>(total), this,
         wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_AUTO_HIDE | wxPD_REMAINING_TIME});
    Waiting waiting;
    waiting.entry = item;
    const unsigned columns = result.FieldCount();
    // The first field is the id: 3 fields give 2 label columns. The test keeps a result without
    // fields from wrapping round below zero.
    waiting.columns = columns > 0 ? columns - 1 : 0;
    waiting.ids.reserve(total);
    // The cast comes before the multiplication, so the product is formed in size_t rather than in
    // unsigned.
    waiting.lengths.reserve(std::size_t(total) * waiting.columns);
    bool stop = false;
    // Rows are kept as bytes: making text of 100,000 labels would take longer than the fetch.
    const unsigned fetched = FetchRows(result, total, *fetching, stop,
                                       [&](const kcResult& row, unsigned) {
                                           std::size_t length = 0;
                                           const char* id = row.RawField(0, &length);
                                           // A row without an id is dropped before anything of it
                                           // is stored, which keeps ids, lengths and bytes in
                                           // step.
                                           if (!id || length == 0)
                                               return;
                                           waiting.ids.push_back(ParseRowId(id, length));
                                           for (unsigned c = 1; c <= waiting.columns; ++c) {
                                               const char* bytes = row.RawField(c, &length);
                                               if (bytes)
                                                   waiting.bytes.append(bytes, length);
                                               // Stored for a missing value as well, because
                                               // TakeLabel steps through exactly `columns` lengths
                                               // a row.
                                               waiting.lengths.push_back(length);
                                           }
                                       });
    if (fetched == 0)
        SetItemHasChildren(item, false);
    // A cancelled fetch is treated like a short one: cancelling at row 200 lists those 200. Of
    // 2500 rows, 1000 are listed here and 1500 go to m_waiting.
    List(waiting, kChunk);
    if (waiting.ToCome() > 0)
        m_waiting.push_back(std::move(waiting));
    Enable();
}

// Uses up rows from the front of `waiting`, at most as many as are left. A row whose item cannot
// be made is still used up, so the loop ends and the following rows keep their own bytes.
void kcQueryList::List(Waiting& waiting, std::size_t count, std::vector<wxTreeItemId>* listed)
{
    const wxFont font = MainFrameFont(GetParent());
    const bool sameFont = GetFont() == font;
    const std::size_t end = std::min(waiting.ids.size(), waiting.next + count);
    while (waiting.next < end) {
        const unsigned rowId = waiting.ids[waiting.next];
        // Taken before `next` moves on, since TakeLabel finds the row's lengths through it.
        const wxString label = waiting.TakeLabel();
        ++waiting.next;
        auto* child = new (std::nothrow) kcQueryListItem(rowId, wxString());
        if (!child) {
            wxLogMessage("Out of Memory on Query List");
            continue;
        }
        const wxTreeItemId id = AppendItem(waiting.entry, label, -1, -1, child);
        // The tree owns the record once the item exists; without an item it is deleted here.
        if (!id.IsOk()) {
            delete child;
            wxLogMessage("Could not Add Item to Query List");
            continue;
        }
        SetItemBackgroundColour(id, EntryBackground());
        // A font of its own makes the tree measure the label again; the tree already
        // has the main frame's font.
        if (!sameFont)
            SetItemFont(id, font);
        SetItemHasChildren(id, false);
        if (listed)
            listed->push_back(id);
    }
}

void kcQueryList::ListFor(Waiting& waiting, long budgetMs)
{
    // The tree measures new labels all at once when it next lays itself out; measured here,
    // batch by batch, an idle step stops when its time is up, on a slow machine as well.
    wxStopWatch watch;
#ifdef wxHAS_GENERIC_TREECTRL
    wxClientDC dc(this);
    PrepareDC(dc);
    dc.SetFont(m_normalFont);
#endif
    std::vector<wxTreeItemId> listed;
    // The body runs before the clock is read, so every call makes progress however small the
    // budget. With 250 rows waiting and time to spare, the batches are 100, 100 and 50.
    do {
        listed.clear();
        List(waiting, kIdleBatch, &listed);
#ifdef wxHAS_GENERIC_TREECTRL
        // Only the measuring counts here; the final positions come from LayOut below.
        int y = 0;
        for (const wxTreeItemId& id : listed)
            CalculateLevel(static_cast<wxGenericTreeItem*>(id.GetID()), dc, 2, y);
#endif
    } while (waiting.ToCome() > 0 && watch.Time() < budgetMs);
    // The new rows in their places before anything paints.
    LayOut();
}

void kcQueryList::LayOut()
{
#ifdef wxHAS_GENERIC_TREECTRL
    // Does the tree's pending layout now instead of leaving it to idle time, so that rectangles
    // asked for next are up to date.
    if (m_dirty)
        DoDirtyProcessing();
#endif
}

void kcQueryList::FillEntry(const wxTreeItemId& item)
{
    for (auto w = m_waiting.begin(); w != m_waiting.end(); ++w) {
        if (w->entry == item) {
            wxBusyCursor busy;
            List(*w, w->ToCome());
            // Erasing invalidates the iterator, so the loop must not go on after this.
            m_waiting.erase(w);
            // The labels are measured now, under the busy cursor, not at the next paint.
            LayOut();
            return;
        }
    }
}

void kcQueryList::FillAll()
{
    if (m_waiting.empty())
        return;
    wxBusyCursor busy;
    for (Waiting& w : m_waiting)
        List(w, w.ToCome());
    m_waiting.clear();
    LayOut();
}

void kcQueryList::FillAhead()
{
    // Rows listed up to two pages beyond the view and the focused row: Down and Page Down
    // then always find the next row in place.
    LayOut();
    // Heights are in client pixels. With a page of 600 and the focused row ending at 900, the
    // limit is 900 + 1200 = 2100, so an entry whose last row starts at 1800 gets another chunk.
    const int page = std::max(1, GetClientSize().y);
    int bottom = page;
    wxRect rect;
    const wxTreeItemId focused = GetFocusedItem();
    if (focused.IsOk() && GetBoundingRect(focused, rect))
        bottom = std::max(bottom, rect.GetBottom());
    bool listed = false;
    for (Waiting& w : m_waiting) {
        const wxTreeItemId last = GetLastChild(w.entry);
        // An entry with no listed row, or whose last row has no rectangle, counts as near and gets
        // a chunk too.
        if (!last.IsOk() || !GetBoundingRect(last, rect) || rect.y < bottom + 2 * page) {
            List(w, kChunk);
            listed = true;
        }
    }
    if (!listed)
        return;
    // Finished records go only after the loop, which holds references into the vector.
    m_waiting.erase(std::remove_if(m_waiting.begin(), m_waiting.end(),
                                   [](const Waiting& w) { return w.ToCome() == 0; }),
                    m_waiting.end());
    LayOut();
}

std::size_t kcQueryList::RowsToCome(const wxTreeItemId& item) const
{
    for (const Waiting& w : m_waiting)
        if (w.entry == item)
            return w.ToCome();
    return 0;
}

std::size_t kcQueryList::RowsToCome() const
{
    std::size_t rows = 0;
    for (const Waiting& w : m_waiting)
        rows += w.ToCome();
    return rows;
}

// Climbs parent by parent until the id above the root is invalid, so both items must still be in
// the tree.
bool kcQueryList::IsWithin(const wxTreeItemId& item, const wxTreeItemId& ancestor) const
{
    for (wxTreeItemId i = item; i.IsOk(); i = GetItemParent(i))
        if (i == ancestor)
            return true;
    return false;
}

size_t kcQueryList::GetChildrenCount(const wxTreeItemId& item, bool recursively) const
{
    size_t count = wxTreeCtrl::GetChildrenCount(item, recursively);
    // An entry with 1000 rows listed and 1500 to come counts 2500. Asked without recursion, the
    // root counts its entries but not their waiting rows.
    for (const Waiting& w : m_waiting)
        if (w.entry == item || (recursively && IsWithin(w.entry, item)))
            count += w.ToCome();
    return count;
}

unsigned int kcQueryList::GetCount() const
{
    return wxTreeCtrl::GetCount() + static_cast<unsigned>(RowsToCome());
}

// Has to run before the tree deletes anything, because IsWithin walks the live items. A record
// left behind would make the next idle step append rows to a deleted entry.
void kcQueryList::ForgetWaiting(const wxTreeItemId& item)
{
    m_waiting.erase(std::remove_if(m_waiting.begin(), m_waiting.end(),
                                   [&](const Waiting& w) { return IsWithin(w.entry, item); }),
                    m_waiting.end());
}

void kcQueryList::Delete(const wxTreeItemId& item)
{
    ForgetWaiting(item);
    wxTreeCtrl::Delete(item);
}

void kcQueryList::DeleteChildren(const wxTreeItemId& item)
{
    // The entry itself loses its rows to come as well: they would be its children.
    ForgetWaiting(item);
    wxTreeCtrl::DeleteChildren(item);
}

void kcQueryList::DeleteAllItems()
{
    m_waiting.clear();
    wxTreeCtrl::DeleteAllItems();
}

void kcQueryList::CloseEntry(const wxTreeItemId& item)
{
    const kcQueryListItem* record = Record(item);
    if (!record || record->Query().empty())
        return;
    // Collapsing sends the collapsed event, whose handler calls CloseEntry again; by then the
    // entry is closed, so that inner call goes straight to dropping the children.
    if (IsExpanded(item))
        Collapse(item);
    DeleteChildren(item);
}

void kcQueryList::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    // Idle events also arrive while OpenEntry's progress dialog is up, hence the test of
    // m_opening.
    if (m_waiting.empty() || m_opening || IsFrozen())
        return;
    // Records are served in the order they were opened; the next one waits until this one is used
    // up.
    Waiting& w = m_waiting.front();
    ListFor(w, kIdleStepMs);
    if (w.ToCome() == 0)
        m_waiting.erase(m_waiting.begin());
    // Without this request idle events would pause until the next user action, and the remaining
    // rows with them.
    if (!m_waiting.empty())
        event.RequestMore();
}

void kcQueryList::OnChar(wxKeyEvent& event)
{
    // The tree's own key handling runs after this handler returns, so it already finds the rows
    // listed below.
    event.Skip();
    if (m_waiting.empty())
        return;
    const int key = event.GetKeyCode();
    switch (key) {
    case WXK_END:
    case WXK_NUMPAD_END:
        FillAll();
        break;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN:
        FillAhead();
        break;
    default:
        // Typing finds the next row that starts with the letters: it walks every row.
        if (!event.HasModifiers() && ((key >= '0' && key <= '9') || (key >= 'a' && key <= 'z') ||
                                      (key >= 'A' && key <= 'Z') || key == '_'))
            FillAll();
        break;
    }
}

void kcQueryList::OnExpanding(wxTreeEvent& event)
{
    // Runs before the tree opens the entry, so the children are in place when it does.
    OpenEntry(event.GetItem());
    KeepFocus();
    event.Skip();
}

void kcQueryList::OnCollapsed(wxTreeEvent& event)
{
    CloseEntry(event.GetItem());
    KeepFocus();
    event.Skip();
}

void kcQueryList::KeepFocus()
{
    // The progress of an entry's query takes the focus as it goes; the next key (Down,
    // Enter) must still move in the tree, not on the dialog's buttons.
    CallAfter([this] {
        // Runs later from the event loop, when the tree may have been hidden in the meantime.
        if (IsShownOnScreen())
            SetFocus();
    });
}

void kcQueryList::OnKeyUp(wxKeyEvent& event)
{
    wxWindow* parent = GetParent();
    // Tab is turned into a navigation event for the parent: Shift reverses the direction and Ctrl
    // asks for a change of window. If the parent does not process it, the key goes on as usual.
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
        // Enter is reported to the parent as an activation of the selected item, sent straight to
        // the parent's handler.
        wxTreeEvent activated(wxEVT_TREE_ITEM_ACTIVATED, this, GetSelection());
        if (parent->GetEventHandler()->ProcessEvent(activated))
            return;
    }
    event.Skip();
}

void kcQueryList::Dump(std::ostream& out) const { out << "Dump : kcQueryList\n"; }
