/*
 * An SQL editor bound to a database column, and a panel that adds a server check to it. A change
 * to the text is not stored from inside the control's own notification: OnModified queues
 * StorePending, which raises a text event, and the owner's handler then calls Save. The binding
 * answers through ShowFaceText and ShowFaceState, and m_showing keeps its own texts from being
 * queued as edits. The control counts positions in bytes while the sqlText functions count
 * characters, so offsets pass through PositionOf and OffsetOf. In the panel, the button and F9
 * both lead to Check, which marks the error in the field and reports beside the button.
 */
#include "design/kcSqlItem.h"

#include "db/kcDatabase.h"
#include "db/kcShell.h"
#include "design/kcSqlNames.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <ostream>

namespace {

// The indicators and the marker the editor draws with.
enum { kParameterIndicator = 8, kErrorIndicator = 9 };
// A bit number in the margin's mask: 1 << 1 is 2, so the symbol margin shows this marker and no
// other.
enum { kErrorMarker = 1 };
// Lines the completion list shows at most.
constexpr int kListRows = 12;

// The desktop's colours, with the hues of the parts of SQL chosen to read on them: darker on
// a light background, lighter on a dark one.
struct Palette {
    wxColour text, background, margin, marginText, keyword, function, string, number, comment,
        parameter, error, braceBackground;
};

Palette DesktopPalette()
{
    Palette p;
    p.text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    p.background = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    p.margin = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    p.marginText = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    // Judged from the window background itself, so the hues follow whatever desktop theme is set.
    const bool dark = p.background.GetLuminance() < 0.5;
    p.keyword = dark ? wxColour(120, 170, 255) : wxColour(0, 50, 170);
    p.function = dark ? wxColour(220, 200, 120) : wxColour(120, 80, 0);
    p.string = dark ? wxColour(230, 150, 110) : wxColour(165, 30, 30);
    p.number = dark ? wxColour(150, 210, 150) : wxColour(0, 120, 70);
    p.comment = dark ? wxColour(150, 150, 150) : wxColour(100, 110, 100);
    p.parameter = dark ? wxColour(230, 140, 230) : wxColour(150, 0, 170);
    p.error = dark ? wxColour(255, 110, 100) : wxColour(210, 0, 0);
    p.braceBackground = dark ? wxColour(70, 90, 120) : wxColour(200, 220, 255);
    // Where the desktop gives both the same colour, the margin would not stand out: 120 makes it
    // lighter on a dark background, 95 slightly darker on a light one.
    if (p.margin == p.background)
        p.margin = p.background.ChangeLightness(dark ? 120 : 95);
    return p;
}

bool IsBrace(int c)
{
    return c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}';
}

}  // namespace

kcSqlItem::kcSqlItem(wxWindow* parent, wxWindowID id, const wxString& table,
                     const wxString& column, kcDatabase* db, unsigned rowId, kcSqlNames* names,
                     std::vector<sqlText::Parameter> parameters, bool several)
    : wxStyledTextCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_THEME),
      m_several(several), m_binding(*this, table, column, db, rowId), m_db(db), m_names(names),
      m_parameters(std::move(parameters))
{
    SetName(wxString::Format("%u", rowId));
    // Without a shared set of names the field makes its own. m_ownNames owns it, and m_names
    // points to whichever is in use.
    if (!m_names) {
        m_ownNames = std::make_unique<kcSqlNames>();
        m_names = m_ownNames.get();
    }
    SetUpStyles();
    // The first text goes in before the handlers are bound and m_ready is set, so it is not taken
    // for an edit. The undo buffer is emptied afterwards, or Ctrl+Z could go back to an empty
    // field.
    m_binding.ShowFirst();
    EmptyUndoBuffer();
    SetSavePoint();
    // Indicators and annotations also count as modifications to the control. The mask keeps them
    // out, so marking placeholders or an error does not start a store.
    SetModEventMask(wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT);
    Bind(wxEVT_STC_MODIFIED, &kcSqlItem::OnModified, this);
    Bind(wxEVT_STC_CHARADDED, &kcSqlItem::OnCharAdded, this);
    Bind(wxEVT_STC_UPDATEUI, &kcSqlItem::OnUpdateUi, this);
    Bind(wxEVT_KEY_DOWN, &kcSqlItem::OnKeyDown, this);
    Bind(wxEVT_CHAR_HOOK, &kcSqlItem::OnCharHook, this);
    Bind(wxEVT_SET_FOCUS, &kcSqlItem::OnFocus, this);
    Bind(wxEVT_KILL_FOCUS, &kcSqlItem::OnFocus, this);
    m_ready = true;
    // The names are read once the window is up, before the first key can want them.
    CallAfter([this] { Names(); });
}

kcSqlItem::~kcSqlItem()
{
    // A change the event loop had no turn to store yet (the dialog closed right after it)
    // is stored still; its owner is going, so the field stores it itself.
    if (m_storePending) {
        m_storePending = false;
        m_ready = false;  // nothing is queued on a window that goes
        // Calls the binding directly, because Save does nothing once m_ready is false. The binding
        // and the control still exist here, since members and base classes are destroyed after
        // this body.
        m_binding.Save();
    }
}

void kcSqlItem::SetUpStyles()
{
    const wxFont base = GetParent() ? GetParent()->GetFont() : *wxNORMAL_FONT;
    const wxFont mono(wxFontInfo(base.GetPointSize()).Family(wxFONTFAMILY_TELETYPE));
    StyleSetFont(wxSTC_STYLE_DEFAULT, mono);
    SetLexer(wxSTC_LEX_SQL);
    SetKeyWords(0, sqlText::LexerWords(sqlText::Keywords()));
    // List 4 is the lexer's first user list; its words get the style wxSTC_SQL_USER1, which
    // ApplyColours gives the function colour.
    SetKeyWords(4, sqlText::LexerWords(sqlText::Functions()));
    // Tab puts four blanks.
    SetUseTabs(false);
    SetTabWidth(4);
    SetIndent(4);
    SetTabIndents(true);
    SetBackSpaceUnIndents(true);
    SetWrapMode(wxSTC_WRAP_NONE);
    // A scroll bar only for lines wider than the field.
    SetScrollWidth(1);
    SetScrollWidthTracking(true);
    SetMarginType(0, wxSTC_MARGIN_NUMBER);
    SetMarginType(1, wxSTC_MARGIN_SYMBOL);
    SetMarginMask(1, 1 << kErrorMarker);
    SetMarginWidth(1, FromDIP(12));
    IndicatorSetStyle(kParameterIndicator, wxSTC_INDIC_TEXTFORE);
    IndicatorSetStyle(kErrorIndicator, wxSTC_INDIC_SQUIGGLE);
    IndicatorSetUnder(kErrorIndicator, false);
    // The default separator is a blank, which would split an entry that contains one.
    AutoCompSetSeparator('\n');
    AutoCompSetIgnoreCase(true);
    AutoCompSetCaseInsensitiveBehaviour(wxSTC_CASEINSENSITIVEBEHAVIOUR_IGNORECASE);
    AutoCompSetOrder(wxSTC_ORDER_PERFORMSORT);
    AutoCompSetAutoHide(true);
    AutoCompSetMaxHeight(kListRows);
    AnnotationSetVisible(wxSTC_ANNOTATION_BOXED);
    // Comes before the line number margin is measured, since it copies the default font to the
    // line number style.
    ApplyColours(false);
    // Room for four digits of line numbers.
    SetMarginWidth(0, TextWidth(wxSTC_STYLE_LINENUMBER, "_9999"));
}

// Sets every colour anew, for normal text or for text that is not stored as typed. In red, the
// parts of SQL get no hues of their own, so the whole statement stands out.
void kcSqlItem::ApplyColours(bool red)
{
    const Palette p = DesktopPalette();
    StyleSetForeground(wxSTC_STYLE_DEFAULT, red ? p.error : p.text);
    StyleSetBackground(wxSTC_STYLE_DEFAULT, p.background);
    // Overwrites all styles with the default one, so the default must be complete before it and
    // the special styles can only come after it.
    StyleClearAll();  // every style from the default one, then the parts of SQL
    if (!red) {
        for (int style : {wxSTC_SQL_WORD, wxSTC_SQL_WORD2})
            StyleSetForeground(style, p.keyword);
        StyleSetBold(wxSTC_SQL_WORD, true);
        StyleSetForeground(wxSTC_SQL_USER1, p.function);
        for (int style : {wxSTC_SQL_STRING, wxSTC_SQL_CHARACTER})
            StyleSetForeground(style, p.string);
        StyleSetForeground(wxSTC_SQL_NUMBER, p.number);
        for (int style : {wxSTC_SQL_COMMENT, wxSTC_SQL_COMMENTLINE, wxSTC_SQL_COMMENTDOC,
                          wxSTC_SQL_COMMENTLINEDOC}) {
            StyleSetForeground(style, p.comment);
            StyleSetItalic(style, true);
        }
        StyleSetForeground(wxSTC_SQL_QUOTEDIDENTIFIER, p.text);
    }
    StyleSetForeground(wxSTC_STYLE_LINENUMBER, p.marginText);
    StyleSetBackground(wxSTC_STYLE_LINENUMBER, p.margin);
    StyleSetForeground(wxSTC_STYLE_BRACELIGHT, p.text);
    StyleSetBackground(wxSTC_STYLE_BRACELIGHT, p.braceBackground);
    StyleSetBold(wxSTC_STYLE_BRACELIGHT, true);
    StyleSetForeground(wxSTC_STYLE_BRACEBAD, p.error);
    StyleSetBold(wxSTC_STYLE_BRACEBAD, true);
    // The error annotation under a line: the error colour on the margin's.
    StyleSetForeground(wxSTC_STYLE_LASTPREDEFINED + 1, p.error);
    StyleSetBackground(wxSTC_STYLE_LASTPREDEFINED + 1, p.margin);
    SetMarginBackground(1, p.margin);
    SetFoldMarginColour(true, p.margin);
    SetFoldMarginHiColour(true, p.margin);
    SetCaretForeground(p.text);
    SetSelBackground(true, wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
    SetSelForeground(true, wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
    IndicatorSetForeground(kParameterIndicator, red ? p.error : p.parameter);
    IndicatorSetForeground(kErrorIndicator, p.error);
    MarkerDefine(kErrorMarker, wxSTC_MARK_ARROW, p.error, p.error);
    // The completion list in the desktop's colours too.
    wxStyledTextCtrl::SetForegroundColour(red ? wxColour("RED") : p.text);
    // Has the lexer go over the whole text again; -1 stands for its end.
    Colourise(0, -1);
}

const sqlText::SchemaNames& kcSqlItem::Names()
{
    // Static, because the function returns a reference that must outlive the call when there is no
    // database.
    static const sqlText::SchemaNames none;
    return m_db ? m_names->Get(*m_db) : none;
}

void kcSqlItem::RefreshNames()
{
    if (m_db)
        m_names->Refresh(*m_db);
}

// Converts a character offset to the control's byte position. In "é = 1" the first letter takes
// two bytes in UTF-8, so offset 1 is position 2; OffsetOf goes the other way.
int kcSqlItem::PositionOf(size_t offset) { return PositionRelative(0, static_cast<int>(offset)); }

size_t kcSqlItem::OffsetOf(int position)
{
    return static_cast<size_t>(CountCharacters(0, position));
}

// Offers what fits at the caret and returns whether a list was shown. `asked` is true for
// Ctrl+Space, which also lists for a short or empty word; while typing, the list waits for a
// reason to appear.
bool kcSqlItem::ShowCompletion(bool asked)
{
    const int caret = GetCurrentPos();
    const sqlText::Completion completion = sqlText::CompletionAt(GetValue(), OffsetOf(caret),
                                                                 Names(), m_parameters);
    // In "t.na" the word starts at offset 2 and the character before it is the dot, so the word is
    // part of a qualified name.
    const bool qualified = completion.wordStart > 0 &&
                           GetValue()[completion.wordStart - 1] == '.';
    const bool parameter = completion.typed.StartsWith("%");
    // While typing, "s" shows nothing but "se" does; after a dot or with a leading "%" one
    // character or none is enough.
    if (!asked && completion.typed.length() < 2 && !qualified && !parameter)
        return false;
    m_offered = completion.items;
    if (completion.items.empty()) {
        if (AutoCompActive())
            AutoCompCancel();
        return false;
    }
    wxString list;
    for (const wxString& item : completion.items)
        list << (list.empty() ? "" : "\n") << item;
    // The control wants the length of what is already typed in bytes, hence the difference of two
    // positions and not of two offsets.
    AutoCompShow(caret - PositionOf(completion.wordStart), list);
    return true;
}

void kcSqlItem::OnCharAdded(wxStyledTextEvent& event)
{
    const int key = event.GetKey();
    // A dot is let through because it ends the word the open list was made for, and the part after
    // it needs another list.
    if (AutoCompActive() && key != '.')
        return;  // the list narrows itself as the word grows
    // Codes from 128 up are left out before wxIsalnum is asked, which may accept letters beyond
    // ASCII.
    if (key == '.' || key == '%' || (key < 128 && (wxIsalnum(key) || key == '_')))
        ShowCompletion(false);
}

void kcSqlItem::OnUpdateUi(wxStyledTextEvent& event)
{
    event.Skip();
    // The bracket at the caret, or just before it, and its match.
    int at = GetCurrentPos();
    // With the caret right after the bracket in "(a)", the character at the caret is none, so the
    // one before it is taken. A bracket at the caret itself goes first.
    if (!IsBrace(GetCharAt(at)) && at > 0 && IsBrace(GetCharAt(at - 1)))
        --at;
    if (!IsBrace(GetCharAt(at))) {
        // Takes away the highlight left from the caret's last place.
        BraceHighlight(wxSTC_INVALID_POSITION, wxSTC_INVALID_POSITION);
        return;
    }
    const int match = BraceMatch(at);
    if (match == wxSTC_INVALID_POSITION)
        BraceBadLight(at);
    else
        BraceHighlight(at, match);
}

// Notes that the text changed and queues a single store. Texts the binding shows, and changes
// before the field is ready, are passed over.
void kcSqlItem::OnModified(wxStyledTextEvent& event)
{
    event.Skip();
    if (m_showing || !m_ready)
        return;
    if (!(event.GetModificationType() & (wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT)))
        return;
    // The text may not be changed from inside the control's own change: the store (which
    // may show another workstation's value) follows once the change is complete, one store
    // for everything one key or one completion changed.
    if (!m_storePending) {
        m_storePending = true;
        CallAfter(&kcSqlItem::StorePending);
    }
}

void kcSqlItem::StorePending()
{
    // OnFocus calls this directly, ahead of the queued call; that call then finds the flag cleared
    // and does nothing.
    if (!m_storePending)
        return;
    // Cleared before the event goes out, so that a change made by a handler can queue a store of
    // its own.
    m_storePending = false;
    // The mark and its message belong to the text that was checked, which is no longer the text in
    // the field.
    ClearCheckMark();
    MarkPlaceholders();
    // The owner stores it, as it does for a text field's change.
    wxCommandEvent changed(wxEVT_TEXT, GetId());
    // SaveSendingItem finds the field by the event's object, so without it nothing would be
    // stored.
    changed.SetEventObject(this);
    changed.SetString(GetValue());
    // ProcessEvent runs the handlers before it returns. OnFocus relies on this: the owner has had
    // its turn to store by the time the binding compares the texts.
    GetEventHandler()->ProcessEvent(changed);
}

void kcSqlItem::Save()
{
    if (m_ready)
        m_binding.Save();
}

bool kcSqlItem::IsNotStored() const
{
    return m_binding.GetState() == kcBinding::State::kNotStored;
}

void kcSqlItem::ShowFaceText(const wxString& text)
{
    // SetText reports a deletion and an insertion like typing does; the flag makes OnModified
    // ignore both.
    m_showing = true;
    const int caret = GetCurrentPos();
    SetText(text);
    // The caret stays where it was, or goes to the end when the new text is shorter.
    GotoPos(std::min(caret, GetLength()));
    // What is shown now came from the database: undo does not go back over it.
    EmptyUndoBuffer();
    m_showing = false;
    MarkPlaceholders();
}

void kcSqlItem::ShowFaceState(kcBinding::State state, const wxString& notStoredText)
{
    const bool red = state != kcBinding::State::kStored;
    // The window's foreground colour, set last by ApplyColours, doubles as the record of which
    // colours are in use. Styles are rebuilt only on a change between red and normal, not at every
    // store.
    if (red != (GetForegroundColour() == wxColour("RED")))
        ApplyColours(red);
    if (!red)
        SetSavePoint();
    Refresh();
    m_notice.Show(this, state, notStoredText);
}

// Colours the places where sample values would go in. The text is run through the same
// substitution, and the replacements are traced back to where they stood in the original.
void kcSqlItem::MarkPlaceholders()
{
    SetIndicatorCurrent(kParameterIndicator);
    IndicatorClearRange(0, GetLength());
    const wxString text = GetValue();
    // A copy, so that PAGE is marked here without joining the field's own parameters.
    std::vector<sqlText::Parameter> marked = m_parameters;
    marked.push_back({"PAGE", storedCodes::ParameterType::kNumber});
    const sqlText::Sampled sampled = sqlText::WithSampleValues(text, marked, wxDateTime::Today());
    for (const auto& r : sampled.replacements) {
        // r.at counts in the text with the samples filled in, where earlier replacements have
        // shifted what follows, so it is taken back to the original first. A replacement of 6
        // characters at original offset 10 then marks offsets 10 to 15.
        const size_t at = sampled.ToOriginal(r.at);
        const int from = PositionOf(at);
        IndicatorFillRange(from, PositionOf(at + r.original) - from);
    }
}

void kcSqlItem::ShowCheck(const SqlCheck& check)
{
    ClearCheckMark();
    // A valid statement, or an error without a place, leaves the field unmarked; the panel still
    // shows the outcome beside the button.
    if (check.valid || check.errorAt == wxString::npos)
        return;
    const int from = PositionOf(check.errorAt);
    // A missing length counts as one character. The range is measured between two positions, so
    // characters of several bytes are covered whole.
    const int length = PositionOf(check.errorAt + std::max<size_t>(check.errorLength, 1)) - from;
    m_markedLine = LineFromPosition(from);
    MarkerAdd(m_markedLine, kErrorMarker);
    SetIndicatorCurrent(kErrorIndicator);
    // An error at the very end of the text has no character after it, and the computed length can
    // then be zero or negative; the range gets at least one byte.
    IndicatorFillRange(from, std::max(length, 1));
    AnnotationSetText(m_markedLine, sqlText::ErrorInBrief(check.error));
    AnnotationSetStyle(m_markedLine, wxSTC_STYLE_LASTPREDEFINED + 1);
    GotoPos(from);
    // The marked line with the error under it, towards the middle of the field.
    SetFirstVisibleLine(std::max(0, VisibleFromDocLine(m_markedLine) - LinesOnScreen() / 2 + 1));
}

void kcSqlItem::ClearCheckMark()
{
    // -1 means that nothing is marked, which spares the clearing at every change of the text.
    if (m_markedLine < 0)
        return;
    MarkerDeleteAll(kErrorMarker);
    SetIndicatorCurrent(kErrorIndicator);
    IndicatorClearRange(0, GetLength());
    AnnotationClearAll();
    m_markedLine = -1;
}

// Handles the field's own keys. Those return without Skip, so the control does not act on them
// too; other keys go on to it.
void kcSqlItem::OnKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    const int modifiers = event.GetModifiers();
    if (key == WXK_SPACE && modifiers == wxMOD_CONTROL) {
        ShowCompletion(true);
        return;
    }
    if (key == WXK_F5 && modifiers == wxMOD_NONE) {
        RefreshNames();
        return;
    }
    if (key == WXK_F9 && modifiers == wxMOD_NONE) {
        if (m_onCheck)
            m_onCheck();
        return;
    }
    // Tab indents here; Ctrl+Tab leaves the field as Tab leaves the others.
    if (key == WXK_TAB && (modifiers & wxMOD_CONTROL)) {
        if (wxWindow* target = NextFocusTarget(this, !(modifiers & wxMOD_SHIFT)))
            target->SetFocus();
        return;
    }
    event.Skip();
}

void kcSqlItem::OnCharHook(wxKeyEvent& event)
{
    // Escape closes the list, not the dialog.
    if (event.GetKeyCode() == WXK_ESCAPE && AutoCompActive()) {
        AutoCompCancel();
        return;
    }
    event.Skip();
}

void kcSqlItem::OnFocus(wxFocusEvent& event)
{
    // As in kcItem, a hidden parent or a closing program starts no store or read.
    const kcShell* shell = kcShell::Get();
    if ((GetParent() && !GetParent()->IsShown()) || (shell && shell->IsClosing()))
        return;
    // A change not stored yet goes in before the field compares with the database.
    StorePending();
    m_binding.Focus();
    event.Skip();
}

void kcSqlItem::Dump(std::ostream& out) const { out << "Dump : kcSqlItem\n"; }

// The control id goes to the field and the panel gets none of its own. The owner can thus route
// the field's text event by that id, as for a bare field; command events travel up through the
// panel.
kcSqlEditor::kcSqlEditor(wxWindow* parent, wxWindowID id, const wxString& table,
                         const wxString& column, kcDatabase* db, unsigned rowId,
                         kcSqlNames* names, std::vector<sqlText::Parameter> parameters,
                         bool several)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
              wxTAB_TRAVERSAL | wxBORDER_NONE),
      m_db(db)
{
    SetFont(parent->GetFont());
    m_field = new kcSqlItem(this, id, table, column, db, rowId, names, std::move(parameters),
                            several);
    m_check = new wxButton(this, kCheckId, _("Check"));
    m_check->SetToolTip(_("Has the server check the statement without running it (F9)"));
    // One line beside the button; the server's whole text is its tooltip.
    m_outcome = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               wxTE_READONLY | wxBORDER_NONE);
    m_outcome->SetBackgroundColour(GetBackgroundColour());
    m_check->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Check(); });
    // Gives F9 in the field the same action as the button.
    m_field->SetCheckHandler([this] { Check(); });

    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(m_field, 1, wxEXPAND);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_check, 0, wxTOP | wxRIGHT, 3);
    row->Add(m_outcome, 1, wxALIGN_CENTER_VERTICAL | wxTOP, 3);
    box->Add(row, 0, wxEXPAND);
    SetSizer(box);
}

// Checks the text as it stands in the field, not the stored column, so a text the database refused
// or never received can be checked as well.
SqlCheck kcSqlEditor::Check()
{
    SqlCheck check;
    if (!m_db) {
        check.error = _("There is no connection to check with");
    } else {
        // The busy cursor lasts until the end of this block, that is, for the server's answer
        // only.
        wxBusyCursor busy;
        check = CheckSql(*m_db, m_field->GetValue(), m_field->Parameters(),
                         m_field->HoldsSeveral(), wxDateTime::Today());
    }
    m_field->ShowCheck(check);
    m_outcome->SetForegroundColour(
        check.valid ? wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT) : wxColour("RED"));
    // ChangeValue raises no text event, which would otherwise travel up to the owner like one from
    // the field.
    m_outcome->ChangeValue(check.valid ? check.Summary() : sqlText::ErrorInBrief(check.error));
    m_outcome->SetToolTip(check.Summary());
    return check;
}

wxString kcSqlEditor::Outcome() const { return m_outcome->GetValue(); }
