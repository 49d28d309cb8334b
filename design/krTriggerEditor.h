#pragma once
// The trigger editor: name, copies, output style and the settings of each route of one
// trigger, each stored as it changes. It runs modally inside its constructor; the caller
// destroys it.

#include <wx/dialog.h>

#include <iosfwd>

class kcChoice;
class kcDatabase;
class kcItem;
class wxButton;
class wxCheckBox;
class wxStaticText;

class krTriggerEditor : public wxDialog {
public:
    enum {
        kFieldId = 8800,
        kStyleId = 8801,
        kTextOnlyId = 8802,
        kPassiveId = 8803,
        kPrintSetupId = 8805,
        kServerId = 8806,
        kPathId = 8807,
        kUsernameId = 8808,
        kPasswordId = 8809,
        kBrowseId = 8810,
        kAttachmentId = 8811,
    };

    krTriggerEditor(wxWindow* parent, kcDatabase* db, unsigned triggerId);

    void Dump(std::ostream& out) const;

private:
    void OnText(wxCommandEvent& event);
    void OnStyle(wxCommandEvent& event);
    void OnCheck(wxCommandEvent& event);
    void OnPrintSetup(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);
    // Enables the rows the selected output style uses.
    void ApplyStyle();

    kcDatabase* m_db;
    unsigned m_id;
    kcChoice* m_style = nullptr;
    wxButton* m_printSetup = nullptr;
    wxButton* m_browse = nullptr;
    wxCheckBox* m_passive = nullptr;
    struct Row {
        wxStaticText* label;
        kcItem* field;
    };
    Row m_path{}, m_attachment{}, m_server{}, m_username{}, m_password{};

    wxDECLARE_EVENT_TABLE();
};
