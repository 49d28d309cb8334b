#include "app/kfReport.h"

#include "app/KAVOFrame.h"
#include "app/kfSaveDialog.h"
#include "app/myConfig.h"
#include "db/kcDatabase.h"
#include "report/tables.h"
#include "design/krParam.h"
#include "design/krPreview.h"
#include "design/krQuery.h"
#include "design/krReport.h"
#include "delivery/krFtpDestination.h"
#include "engine/krRunner.h"
#include "engine/storedReport.h"
#include "design/krTarget.h"
#include "design/krTrigger.h"
#include "design/reportRows.h"
#include "db/settings.h"
#include "resources/images.h"
#include "tools/KAVOBackup.h"
#include "tools/KAVOQuickPicks.h"

#include <wx/accel.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/printdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/textdlg.h>

#include <algorithm>
#include <memory>
#include <ostream>

namespace {

// A picture button, or a text button when the picture is missing.
wxButton* ToolButton(wxWindow* parent, int id, const char* picture, const wxString& label)
{
    const wxBitmap bitmap = GetBuiltinBitmap(picture, wxSize(64, 64));
    if (bitmap.IsOk())
        return new wxBitmapButton(parent, id, bitmap);
    auto* button = new wxButton(parent, id, label);
    const wxSize best = button->GetBestSize();
    button->SetMinSize(wxSize(std::max(best.x, 80), std::max(best.y, 72)));
    return button;
}

// Wide enough for its group's title, which the group's frame does not make room for.
void FitTitle(wxButton* button, const wxString& title)
{
    const int titleWidth = button->GetTextExtent(title).x + 24;
    const wxSize min = button->GetEffectiveMinSize();
    if (min.x < titleWidth)
        button->SetMinSize(wxSize(titleWidth, min.y));
}

// The page setup that the next print starts from: the frame's, or without a frame (a page
// made on its own) one kept here for the same purpose.
wxPageSetupDialogData& SharedPageSetup()
{
    if (KAVOFrame* frame = MainFrame())
        return frame->GetPageSetupData();
    static wxPageSetupDialogData withoutFrame;
    return withoutFrame;
}

// A short note in the main frame's status bar (nothing without a frame).
void ShowStatus(const wxString& text)
{
    if (KAVOFrame* frame = MainFrame())
        if (frame->GetStatusBar())
            frame->SetStatusText(text);
}

}  // namespace

kfReport::kfReport(wxNotebook* notebook, kcDatabase* db, unsigned reportId)
    : KAVOPage(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
               wxTAB_TRAVERSAL | wxWANTS_CHARS, "Report"),
      m_db(db), m_reportId(reportId)
{
    SetName(reportId == kStoredReportsId ? wxString(_("Stored Reports"))
                                         : db->GetString(tables::kReports, "name", reportId));
    Bind(wxEVT_BUTTON, &kfReport::OnAction, this, kViewId, kQuickPicksId);
    Bind(wxEVT_BUTTON, &kfReport::OnDeleteReport, this, kDeleteReportId);
    if (reportId == kStoredReportsId)
        BuildStoredReports();
    else
        BuildDesigner();
}

void kfReport::BuildStoredReports()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* storedReports =
        new krTarget(this, m_db, 0, [](wxWindow* parent, kcDatabase* db, unsigned id) {
            const wxString name = StoredReportLabel(*db, id);
            ShowStatus(
                RunStoredReport(parent, db, id)
                    ? wxString::Format(_("Stored report %s ran"), name)
                    : wxString::Format(_("Stored report %s did not run to the end"), name));
        });
    // A report that is gone is no longer the one the status bar names.
    storedReports->SetOnDeleted([](const wxString& name) {
        ShowStatus(wxString::Format(_("Stored report \"%s\" deleted"), name));
    });
    row->Add(storedReports, 1, wxEXPAND);
    m_start = storedReports->GetList();

    auto* grid = new wxGridSizer(2, 3, 0);
    auto group = [this, grid](const wxString& title, wxButton* button) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, title);
        button->Reparent(box->GetStaticBox());
        FitTitle(button, title);
        box->Add(button, 0, wxALIGN_CENTER | wxALL, 5);
        grid->Add(box, 0, wxALIGN_CENTER | wxALL, 10);
        return button;
    };
    // Buttons are made as children of their group's box, which the toolkit prefers.
    group(_("Quick Picks"),
          ToolButton(this, kQuickPicksId, "BUTTONQUICKPICKS", _("Quick Picks")));
    group(_("Report Editor"),
          ToolButton(this, kReportEditorId, "BUTTONTOOLS", _("Report Editor")));
    group(_("Backup Reports"),
          ToolButton(this, kBackupReportsId, "buttonReport", _("Backup Reports")));
    group(_("Backup Database"),
          ToolButton(this, kBackupDatabaseId, "BUTTONBACKUP", _("Backup Database")));
    group(_("Restore"), ToolButton(this, kRestoreId, "BUTTONRESTORE", _("Restore")));

    auto* logoutBox = new wxStaticBoxSizer(wxVERTICAL, this, _("&Logout"));
    wxButton* logout = ToolButton(logoutBox->GetStaticBox(), kLogoutId, "buttonLogout",
                                  _("Logout"));
    FitTitle(logout, _("Logout"));
    logout->SetName("1");
    logout->SetToolTip(_("Change user"));
    logoutBox->Add(logout, 1, wxALIGN_CENTER | wxALL, 5);
    grid->Add(logoutBox, 1, wxALIGN_CENTER | wxALL, 3);

    row->Add(grid, 1, wxEXPAND | wxALL, 5);
    top->Add(row, 1, wxEXPAND | wxALL, 5);
    SetSizer(top);

    // Alt+L acts as the Logout button; the frame handles the command.
    wxAcceleratorEntry keys[] = {wxAcceleratorEntry(wxACCEL_ALT, 'L', kLogoutId)};
    SetAcceleratorTable(wxAcceleratorTable(1, keys));
    Bind(
        wxEVT_MENU,
        [logout](wxCommandEvent&) {
            wxCommandEvent click(wxEVT_BUTTON, kLogoutId);
            click.SetEventObject(logout);
            logout->ProcessWindowEvent(click);
        },
        kLogoutId);

    FitInside();
    FocusStart();
}

void kfReport::FocusStart()
{
    if (m_start)
        m_start->SetFocus();
}

void kfReport::BuildDesigner()
{
    // The preview first: the layout editor and the queries list draw through it.
    m_preview = new krPreview(this, m_db, m_reportId);
    auto* layout = new krReport(this, m_db, m_reportId, m_preview);

    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(layout, 0, wxEXPAND);
    left->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxTOP | wxBOTTOM, 3);
    left->Add(new krTrigger(this, m_db, m_reportId), 0, wxEXPAND);
    left->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxTOP | wxBOTTOM, 3);
    left->Add(new krParam(this, m_db, m_reportId), 1, wxEXPAND);

    auto* queries = new krQuery(this, m_db, m_reportId, m_preview);
    // A box clicked in the preview selects its query, as selecting the query shows its box;
    // a query another workstation added since the list was filled is listed first.
    m_preview->SetClickHandler([queries](unsigned id) {
        if (queries->GetIds().Index(static_cast<int>(id)) == wxNOT_FOUND)
            queries->FillList();
        queries->SelectId(id);
    });

    // The output buttons above the preview: on a small screen the page scrolls, and the
    // buttons a user looks for first stay in sight.
    auto* right = new wxBoxSizer(wxVERTICAL);
    auto* firstRow = new wxBoxSizer(wxHORIZONTAL);
    firstRow->Add(new wxButton(this, kViewId, _("&View")), 0, wxALIGN_CENTER | wxALL, 5);
    firstRow->Add(new wxButton(this, kPrintId, _("&Print")), 0, wxALIGN_CENTER | wxALL, 5);
    right->Add(firstRow, 0, wxALIGN_CENTER | wxALL, 5);
    auto* secondRow = new wxBoxSizer(wxHORIZONTAL);
    secondRow->Add(new wxButton(this, kSaveId, _("&Save")), 0, wxALIGN_CENTER | wxALL, 5);
    secondRow->Add(new wxButton(this, kSendId, _("Se&nd")), 0, wxALIGN_CENTER | wxALL, 5);
    right->Add(secondRow, 0, wxALIGN_CENTER | wxALL, 5);
    right->Add(m_preview, 1, wxEXPAND);
    right->Add(new wxButton(this, kDeleteReportId, _("Delete report")), 0, wxALIGN_CENTER | wxALL,
               5);

    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    columns->Add(left, 0, wxEXPAND | wxALL, 3);
    columns->Add(queries, 0, wxEXPAND | wxALL, 3);
    columns->Add(right, 1, wxEXPAND | wxALL, 3);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(columns, 1, wxEXPAND);
    SetSizer(top);

    // The layout editor's name field: the tab and the Go item follow the name.
    Bind(wxEVT_TEXT, &kfReport::OnNameChanged, this, krReport::kNameId);

    Layout();
    m_preview->Redraw();
    layout->ShowStoredValues();
    FitInside();
}

void kfReport::OnNameChanged(wxCommandEvent& event)
{
    event.Skip();
    const wxString name = m_db->GetString(tables::kReports, "name", m_reportId);
    // A name that could not be read is no reason to show the page as nameless.
    if (m_db->HasError())
        return;
    SetName(name);
    if (KAVOFrame* frame = MainFrame())
        frame->PageRenamed(this);
}

void kfReport::OnDeleteReport(wxCommandEvent&)
{
    const wxString question = wxString::Format(
        _("Delete the report \"%s\"?\nIts layout, queries, parameters, triggers and background "
          "picture are deleted with it. This cannot be undone."),
        GetShownName());
    if (wxMessageBox(question, _("Delete report"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING,
                     this) != wxYES)
        return;
    wxString error;
    if (!DeleteReportRows(*m_db, m_reportId, &error)) {
        wxMessageBox(wxString::Format(_("The report was not deleted:\n%s"), error),
                     _("Delete report"), wxOK | wxICON_ERROR, this);
        return;
    }
    ShowStatus(wxString::Format(_("Report \"%s\" deleted"), GetShownName()));
    // The page goes once the click that asked for it has finished.
    if (KAVOFrame* frame = MainFrame()) {
        CallAfter([frame, this] {
            wxNotebook* book = frame->GetNotebook();
            const int index = book->FindPage(this);
            if (index != wxNOT_FOUND) {
                book->SetSelection(index);
                frame->Dispatch(kCmdDone, 1);
            }
        });
    }
}

void kfReport::OnAction(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case kViewId:
        View();
        break;
    case kPrintId:
        Print();
        break;
    case kSaveId:
        Save();
        break;
    case kSendId:
        Send();
        break;
    case kReportEditorId:
        if (KAVOFrame* frame = MainFrame())
            frame->Dispatch(kCmdOpenReport, 0);
        break;
    case kBackupDatabaseId: {
        KAVOBackup backup(m_db, this, *myConfig::Get());
        backup.ShowBackup();
        break;
    }
    case kBackupReportsId: {
        KAVOBackup backup(m_db, this, *myConfig::Get());
        backup.ShowBackupReports();
        break;
    }
    case kRestoreId: {
        KAVOBackup backup(m_db, this, *myConfig::Get());
        backup.ShowRestore();
        break;
    }
    case kQuickPicksId: {
        // Runs modally while it is being made.
        KAVOQuickPicks quickPicks(this, m_db);
        break;
    }
    default:
        event.Skip();
    }
}

void kfReport::View()
{
    ShowStatus(wxString());
    auto runner = std::make_unique<krRunner>(this, m_db, m_reportId);
    runner->ForEachPage([&](int page) { return runner->View(m_reportId, page); });
}

void kfReport::Print()
{
    wxPageSetupDialogData setup = SharedPageSetup();
    setup.EnableMargins(true);
    {
        // GTK makes its dialog transient for this window: it must be the frame, not the page.
        wxPageSetupDialog dialog(wxGetTopLevelParent(this), &setup);
        if (dialog.ShowModal() != wxID_OK)
            return;
        setup = dialog.GetPageSetupDialogData();
    }
    // Kept, so that the next print starts from this choice.
    SharedPageSetup() = setup;
    auto runner = std::make_unique<krRunner>(this, m_db, m_reportId);
    runner->ForEachPage(
        [&](int page) { return runner->Print(m_reportId, setup.GetPrintData(), page); });
}

void kfReport::Save()
{
    kfSaveDialog dialog(this);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The name's extension decides the kind of output; a name without one takes the type's.
    const wxString path = PathForSaveType(dialog.GetPath(), dialog.GetFilterIndex());
    settings::RememberFolder(path);
    if (path != dialog.GetPath() && wxFileName::FileExists(path) &&
        wxMessageBox(wxString::Format(_("%s already exists.\nDo you want to replace it?"), path),
                     _("Save report"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) != wxYES)
        return;
    ShowStatus(wxString());
    auto runner = std::make_unique<krRunner>(this, m_db, m_reportId);
    runner->SetCsvByteOrderMark(dialog.ByteOrderMark());
    runner->SetCsvSeparator(dialog.CsvSeparator());
    runner->SetCsvHeader(dialog.CsvHeader());
    int pages = 0;
    const bool written = runner->ForEachPage([&](int page) {
        pages = page;
        return runner->Save(m_reportId, path, false, page);  // the path's kind decides
    });
    if (written && !runner->IsCancelled() && !runner->HasFailed())
        ShowStatus(pages > 1 ? wxString::Format(wxPLURAL("Report saved to %s (%d page)",
                                                         "Report saved to %s (%d pages)", pages),
                                                path, pages)
                             : wxString::Format(_("Report saved to %s"), path));
}

void kfReport::Send()
{
    // The same destinations a trigger reaches; one that names no server or no file is
    // asked for again, as typed, with the reason.
    wxString connect;
    krFtpDestination to;
    for (;;) {
        connect = wxGetTextFromUser(wxGetTranslation(kConnectStringForms), _("Ftp Destination"),
                                    connect, this, wxDefaultCoord, wxDefaultCoord, true);
        if (connect.empty())
            return;
        to = SplitConnectString(connect);
        const wxString problem = DestinationProblem(to);
        if (problem.empty())
            break;
        wxMessageBox(problem, _("Ftp Destination"), wxOK | wxICON_ERROR, this);
    }
    ShowStatus(wxString());
    auto runner = std::make_unique<krRunner>(this, m_db, m_reportId);
    const bool sent = runner->ForEachPage(
        [&](int page) { return runner->Send(m_reportId, to, page); });
    const wxString where = wxString::Format(_("%s on %s"), to.remotePath, to.host);
    if (sent && !runner->IsCancelled() && !runner->HasFailed()) {
        ShowStatus(wxString::Format(_("Report sent to %s"), where));
        wxMessageBox(wxString::Format(_("The report was sent to %s."), where), _("Send"),
                     wxOK | wxICON_INFORMATION, this);
    } else {
        // Whatever went wrong has been told; the status bar must not be left saying less.
        ShowStatus(wxString::Format(_("The report was not sent to %s"), where));
    }
}

void kfReport::Dump(std::ostream& out) const { out << "Dump : kfReport\n"; }
