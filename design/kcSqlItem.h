#pragma once
// The SQL editor: a text field bound to one column, as kcItem is (it stores each change at
// once, shows a refused value in red, lets another workstation's change win; the owner routes
// its text-changed event, under the control id given here, to SaveSendingItem), drawn as SQL:
// keywords, strings, numbers, comments and the report's %name% placeholders in their own
// colours from the desktop's palette, matching brackets, line numbers, a monospaced font,
// Tab as four spaces. The undo is the control's own.
//
// Completion offers tables, columns, keywords, functions and the report's parameters after
// two letters, "." or "%" and on Ctrl+Space; F5 reads the names again. kcSqlEditor puts the
// field above a "Check" button (F9 in the field) that has the server check the text without
// running it and marks the place of its error.

#include "design/kcBinding.h"
#include "design/kcItem.h"
#include "design/sqlCheck.h"
#include "design/sqlText.h"

#include <wx/panel.h>
#include <wx/stc/stc.h>

#include <functional>
#include <memory>
#include <vector>

class kcDatabase;
class kcSqlNames;
class wxButton;
class wxTextCtrl;

class kcSqlItem : public wxStyledTextCtrl, public kcBoundControl, private kcBinding::Face {
public:
    // `names` is the page's (borrowed); without one the field reads its own. `several`: the
    // column holds statements separated by ";".
    kcSqlItem(wxWindow* parent, wxWindowID id, const wxString& table, const wxString& column,
              kcDatabase* db, unsigned rowId, kcSqlNames* names,
              std::vector<sqlText::Parameter> parameters, bool several);
    ~kcSqlItem() override;

    void Save() override;
    bool IsNotStored() const override;
    bool IsRefused() const { return m_binding.GetState() == kcBinding::State::kRefused; }
    const std::vector<sqlText::Parameter>& Parameters() const { return m_parameters; }
    bool HoldsSeveral() const { return m_several; }

    // Shows the completion list for the caret's place; `asked` (Ctrl+Space) shows it even
    // for a word shorter than two letters. False when nothing completes it.
    bool ShowCompletion(bool asked);
    // What the list shown last offered.
    const std::vector<wxString>& Offered() const { return m_offered; }
    // Reads the table and column names again (F5).
    void RefreshNames();
    // Marks the error place of a check (a text offset; npos for none), or takes the mark
    // away when `check` is valid.
    void ShowCheck(const SqlCheck& check);
    // The line (from 0) the error mark is on, or -1.
    int MarkedLine() const { return m_markedLine; }
    // Called on F9.
    void SetCheckHandler(std::function<void()> handler) { m_onCheck = std::move(handler); }

    void Dump(std::ostream& out) const;

private:
    void SetUpStyles();
    void ApplyColours(bool red);
    void OnModified(wxStyledTextEvent& event);
    void OnCharAdded(wxStyledTextEvent& event);
    void OnUpdateUi(wxStyledTextEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnFocus(wxFocusEvent& event);
    void StorePending();
    void MarkPlaceholders();
    void ClearCheckMark();
    const sqlText::SchemaNames& Names();
    // Character offsets of the text and the control's byte positions.
    int PositionOf(size_t offset);
    size_t OffsetOf(int position);

    wxString FaceText() const override { return GetValue(); }
    void ShowFaceText(const wxString& text) override;
    void ShowFaceState(kcBinding::State state, const wxString& notStoredText) override;
    void ForgetUndo() override { EmptyUndoBuffer(); }
    void Replaced(const wxString&) override {}

    bool m_ready = false;
    bool m_showing = false;
    bool m_storePending = false;
    bool m_several;
    kcBinding m_binding;
    kcFieldNotice m_notice;
    kcDatabase* m_db;
    kcSqlNames* m_names;
    std::unique_ptr<kcSqlNames> m_ownNames;
    std::vector<sqlText::Parameter> m_parameters;
    std::vector<wxString> m_offered;
    std::function<void()> m_onCheck;
    int m_markedLine = -1;
};

// The SQL field with its "Check" button and the line that tells the outcome.
class kcSqlEditor : public wxPanel {
public:
    enum { kCheckId = 9100 };
    // `id` is the field's: its text-changed events reach the owner under it.
    kcSqlEditor(wxWindow* parent, wxWindowID id, const wxString& table, const wxString& column,
                kcDatabase* db, unsigned rowId, kcSqlNames* names,
                std::vector<sqlText::Parameter> parameters, bool several = false);

    kcSqlItem* Field() const { return m_field; }
    // Checks the field's text and shows the outcome; returns it.
    SqlCheck Check();
    wxString Outcome() const;

private:
    kcSqlItem* m_field;
    wxButton* m_check;
    wxTextCtrl* m_outcome;
    kcDatabase* m_db;
};
