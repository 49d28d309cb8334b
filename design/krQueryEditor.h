#pragma once
// The query layout editor: a query's name and SQL text and everything about how its rows are
// drawn. Every control is bound to its column and stores each change at once, so the dialog
// has only "&Done" (which returns wxID_CANCEL); "&Open" returns 0 after opening the
// sub-report's page.

#include <wx/dialog.h>

#include <iosfwd>

class kcChoice;
class kcDatabase;
class kcItem;
class kcSqlEditor;
class kcSqlNames;
class kcQuery;
class krPreview;
class wxButton;
class wxStaticText;

class krQueryEditor : public wxDialog {
public:
    enum {
        kFieldId = 9000,
        kQueryTextId = 9001,
        kTypeId = 9002,
        kFontId = 9003,
        kLineSpaceId = 9004,
        kChooseId = 9005,
        kShowOnId = 9006,
        kOpenId = 9007,
        kSubReportNameId = 9008,
        kValueSeparatorId = 9010,
        kRecordSeparatorId = 9011,
        kImageWidthId = 9012,
        kImageHeightId = 9013,
    };

    // `names`: the page's table and column names for the query's completion (borrowed);
    // without them the editor reads its own.
    // Lines the query text shows at least, and as many as it shows where the screen has room.
    static constexpr int kQueryMinLines = 5;
    static constexpr int kQueryLines = 24;

    krQueryEditor(wxWindow* parent, kcDatabase* db, unsigned queryId, krPreview* preview,
                  kcSqlNames* names = nullptr);

    kcSqlEditor* QueryText() const { return m_queryText; }

    // The stored font of a Text layout, on top of the toolkit's default font.
    wxFont LoadFont();
    // Stores a font; one without a face name stores nothing.
    void SaveFont(const wxFont& font);
    // Enables and shows the controls that the layout type `type` uses.
    void ApplyType(int type);
    // Stores the chosen sub-report and shows its name.
    void SetSubReport(unsigned reportId);

    void Dump(std::ostream& out) const;

private:
    void OnText(wxCommandEvent& event);
    void OnChoiceChanged(wxCommandEvent& event);
    void OnFont(wxCommandEvent& event);
    void OnChooseSubReport(wxCommandEvent& event);
    void OnOpenSubReport(wxCommandEvent& event);

    bool m_ready = false;
    kcDatabase* m_db;
    unsigned m_queryId;
    krPreview* m_preview;

    kcChoice* m_type = nullptr;
    wxButton* m_font = nullptr;
    wxStaticText* m_lineSpaceLabel = nullptr;
    kcItem* m_lineSpace = nullptr;
    kcItem* m_separators[2] = {};
    kcItem* m_imageSize[2] = {};
    wxButton* m_choose = nullptr;
    wxButton* m_open = nullptr;
    kcQuery* m_subReportName = nullptr;
    kcSqlEditor* m_queryText = nullptr;

    wxDECLARE_EVENT_TABLE();
};
