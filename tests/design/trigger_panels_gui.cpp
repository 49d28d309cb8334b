// The triggers panel and editor of a report's page, the stored reports panel and editor of
// the "Stored Reports" page.

#include "report/tables.h"
#include "design/kcChoice.h"
#include "design/kcItem.h"
#include "design/krTarget.h"
#include "design/krTargetEditor.h"
#include "design/krTrigger.h"
#include "design/krTriggerEditor.h"
#include "engine/storedReport.h"
#include "tests/design/designFixture.h"
#include "tests/engine/outputs_support.h"
#include "tests/support/printServer.h"

#include <wx/stattext.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/printdlg.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include <filesystem>

using design_testing::Click;
using design_testing::DesignTest;
using design_testing::ExpectWith;
using design_testing::PickChoice;
using design_testing::Toggle;

namespace {
// Copies the list's lines into a vector, so that a test can compare them with the expected ones in
// one step and see both when they differ.
std::vector<wxString> Lines(const krListPanel* p)
{
    const wxArrayString a = p->GetList()->GetStrings();
    return std::vector<wxString>(a.begin(), a.end());
}

// Gives each test one empty report of its own; the tests add the triggers and stored reports they
// need.
class TriggerPanels : public DesignTest {
protected:
    void SetUp() override
    {
        DesignTest::SetUp();
        report = db().NewRow(tables::kReports);
        db().NewRowWithId(tables::kReportLayouts, report);
    }
    // The column values are SQL expressions, not plain text: a number goes in as "3", a string
    // needs its quotes, as in "'Ann''s laser'" or through Quote. A null name leaves the column
    // unset. The new id is returned for later reads.
    unsigned AddTrigger(unsigned reportId, const char* name,
                        const std::map<wxString, wxString>& columns = {})
    {
        const char* t = tables::kReportTriggers;
        const unsigned id = db().NewRow(t);
        db().SetUnsigned(t, "reportId", id, reportId);
        if (name)
            db().SetField(t, "name", id, db().Quote(name));
        for (const auto& [column, expression] : columns) {
            db().SetField(t, column, id, expression);
            // Each write is checked here, so a misspelt column fails with its name instead of
            // showing up later as a wrong line in a list.
            EXPECT_TRUE(testing_support::Written(db())) << column;
        }
        return id;
    }
    // A column that holds NULL reads as an empty string, which the tests use to see that nothing
    // is stored.
    wxString Trigger(unsigned id, const char* column)
    {
        return db().GetString(tables::kReportTriggers, column, id);
    }
    unsigned report = 0;
};
}  // namespace

TEST_F(TriggerPanels, TriggerLinesTellNameCopiesAndRoute)
{
    AddTrigger(report, "view");
    AddTrigger(report, "paper", {{"runAmount", "3"}, {"outputStyle", "1"}});
    AddTrigger(report, "office", {{"outputStyle", "1"}, {"printer", "'Ann''s laser'"}});
    AddTrigger(report, "file", {{"outputStyle", "2"}, {"runAmount", "0"}});
    AddTrigger(report, "ftp", {{"outputStyle", "3"}});
    AddTrigger(report, "mail", {{"outputStyle", "4"}});
    // A trigger without a name still gets its line, an empty one, so lines and ids stay in step.
    AddTrigger(report, nullptr);
    // Belongs to another report id, so it must be missing from the list.
    AddTrigger(report + 1, "elsewhere");
    auto* list = new krTrigger(panel, &db(), report);
    Place(list);
    // The lines follow the order of creation. "view" sets no other column and reads "x 1 -->
    // Screen", so one copy to the screen is what an untouched trigger means. A printer is named
    // only where one is stored, otherwise the line says Default.
    EXPECT_EQ(Lines(list),
              (std::vector<wxString>{"view x 1 --> Screen", "paper x 3 --> Print to Default",
                                     "office x 1 --> Print to Ann's laser", "file x 0 --> Save",
                                     "ftp x 1 --> Send", "mail x 1 --> E-mail", ""}));
    EXPECT_TRUE(list->GetButton(krTrigger::kNewId)->IsEnabled());
    // Nothing is selected yet, so only New has something to work on.
    EXPECT_FALSE(list->GetButton(krTrigger::kEditId)->IsEnabled());
    EXPECT_FALSE(list->GetButton(krTrigger::kDeleteId)->IsEnabled());
}

TEST_F(TriggerPanels, TheTriggerButtonsSitInARowWithABorderOfItsOwn)
{
    // The list and each button keep 2 pixels around them, and the row 2 more.
    auto* list = new krTrigger(panel, &db(), report);
    Place(list);
    const wxRect listBox = list->GetList()->GetRect();
    const wxRect button = list->GetButton(krTrigger::kNewId)->GetRect();
    // GetBottom is the last pixel inside a rectangle, hence the extra 1: a list ending at 99 and a
    // button starting at 106 are 6 pixels apart. Those are the list's 2, the row's 2 and the
    // button's 2.
    EXPECT_EQ(button.GetTop() - listBox.GetBottom() - 1, 2 + 2 + 2);
    // Below the button there are only its own 2 and the row's 2.
    EXPECT_EQ(list->GetClientSize().y - button.GetBottom() - 1, 2 + 2);
}

TEST_F(TriggerPanels, NewEditAndDeleteATrigger)
{
    auto* list = new krTrigger(panel, &db(), report);
    Place(list);
    // The row is made before the editor opens, so closing the editor with Cancel still leaves the
    // new trigger in the list.
    wxTEST_DIALOG(Click(list->GetButton(krTrigger::kNewId)),
                  wxExpectDismissableModal<krTriggerEditor>(wxID_CANCEL));
    ASSERT_EQ(list->GetIds().size(), 1u);
    const unsigned id = list->GetIds()[0];
    EXPECT_EQ(Trigger(id, "reportId"), wxString::Format("%u", report));
    EXPECT_EQ(Lines(list), std::vector<wxString>{"New Trigger x 1 --> Screen"});

    // Selecting a line from code sends no event in wxWidgets, so OnSelect is called by hand to
    // bring the buttons up to date.
    list->Select(0);
    list->OnSelect();
    EXPECT_TRUE(list->GetButton(krTrigger::kEditId)->IsEnabled());
    // The editor stores each change as it is made. Cancel therefore only closes it, and the new
    // name and route are in the list afterwards.
    wxTEST_DIALOG(Click(list->GetButton(krTrigger::kEditId)),
                  ExpectWith<krTriggerEditor>([&](krTriggerEditor* ed) {
                      auto* name = dynamic_cast<kcItem*>(
                          ed->FindWindow(krTriggerEditor::kFieldId));
                      name->SetValue("Nightly");
                      PickChoice(ed->FindWindow(krTriggerEditor::kStyleId), 2);
                      return wxID_CANCEL;
                  }));
    EXPECT_EQ(Lines(list), std::vector<wxString>{"Nightly x 1 --> Save"});
    // The list was filled again after the edit, and the selection must survive that.
    EXPECT_EQ(list->GetSelection(), 0);

    // The first answer is No and must leave the entry alone; the second, Yes, removes it.
    wxTEST_DIALOG(Click(list->GetButton(krTrigger::kDeleteId)),
                  outputs_testing::ExpectMessage(
                      "Confirm Delete", "Are you sure you would like to delete this trigger ?",
                      wxID_NO));
    EXPECT_EQ(list->GetIds().size(), 1u);
    wxTEST_DIALOG(Click(list->GetButton(krTrigger::kDeleteId)),
                  wxExpectModal<wxMessageDialog>(wxYES));
    EXPECT_TRUE(list->GetIds().empty());
    // Counts the whole table, so the row has really gone and is not just hidden from this report's
    // list.
    EXPECT_EQ(db().QueryValue("select count(*) from reportTriggers"), "0");
}

TEST_F(TriggerPanels, TheEditorEnablesTheRowsOfTheChosenRoute)
{
    const unsigned id = AddTrigger(report, "route");
    // Guards against a dialog that never opened, in which case none of the checks in the lambda
    // would have run.
    bool checked = false;
    wxTEST_DIALOG(
        { krTriggerEditor editor(panel, &db(), id); },
        ExpectWith<krTriggerEditor>([&](krTriggerEditor* ed) {
            auto enabled = [ed](int windowId) { return ed->FindWindow(windowId)->IsEnabled(); };
            // Which of Print Setup, Browse, File Path, Server, Passive, Username, Password,
            // Attachment.
            auto state = [&] {
                // One sign per control, in the order of the list below, '+' for enabled.
                // "-++-----" means that only Browse and File Path can be used. A new control in
                // the list shifts the signs after it, so the expected strings have to change too.
                wxString s;
                for (int w : {krTriggerEditor::kPrintSetupId, krTriggerEditor::kBrowseId,
                              krTriggerEditor::kPathId, krTriggerEditor::kServerId,
                              krTriggerEditor::kPassiveId, krTriggerEditor::kUsernameId,
                              krTriggerEditor::kPasswordId, krTriggerEditor::kAttachmentId})
                    s += enabled(w) ? '+' : '-';
                return s;
            };
            EXPECT_EQ(state(), "--------") << "no style yet: the screen";
            PickChoice(ed->FindWindow(krTriggerEditor::kStyleId), 1);
            EXPECT_EQ(state(), "+-------");
            PickChoice(ed->FindWindow(krTriggerEditor::kStyleId), 2);
            EXPECT_EQ(state(), "-++-----");
            // Sending to a server uses the path, the server, passive mode and the login, but not
            // Browse, as the path is not on this machine's disk.
            PickChoice(ed->FindWindow(krTriggerEditor::kStyleId), 3);
            EXPECT_EQ(state(), "--+++++-");
            EXPECT_TRUE(ed->FindWindow(krTriggerEditor::kPasswordId)->HasFlag(wxTE_PASSWORD));
            // E-mail: the recipients in the path, the attachment's name of its own.
            // The label of the path's row says what the row holds.
            auto pathLabel = [ed] {
                // The label has no id of its own, so it is found by its text among the editor's
                // direct children. With neither text present the result is empty and the
                // comparison fails.
                for (wxWindow* child : ed->GetChildren())
                    if (auto* text = dynamic_cast<wxStaticText*>(child);
                        text &&
                        (text->GetLabel() == "File Path" || text->GetLabel() == "Recipients"))
                        return text->GetLabel();
                return wxString();
            };
            EXPECT_EQ(pathLabel(), "File Path");
            PickChoice(ed->FindWindow(krTriggerEditor::kStyleId), 4);
            EXPECT_EQ(state(), "--+----+");
            EXPECT_EQ(pathLabel(), "Recipients");
            // The attachment's name is stored in the "device" column, which is read near the end
            // of the test.
            dynamic_cast<kcItem*>(ed->FindWindow(krTriggerEditor::kAttachmentId))
                ->SetValue("sales.pdf");
            EXPECT_EQ(Trigger(id, "outputStyle"), "4");
            // Back to style 3 after the e-mail fields were filled: the label must change back, and
            // the attachment's name stays stored although its field is disabled again.
            PickChoice(ed->FindWindow(krTriggerEditor::kStyleId), 3);
            EXPECT_EQ(pathLabel(), "File Path");

            auto* textOnly = dynamic_cast<wxCheckBox*>(
                ed->FindWindow(krTriggerEditor::kTextOnlyId));
            // wxCheckBox::SetValue sends no event, so the box is ticked first and Toggle follows
            // to have the change handled.
            textOnly->SetValue(true);
            Toggle(textOnly);
            auto* passive = dynamic_cast<wxCheckBox*>(
                ed->FindWindow(krTriggerEditor::kPassiveId));
            passive->SetValue(true);
            Toggle(passive);
            dynamic_cast<kcItem*>(ed->FindWindow(krTriggerEditor::kServerId))
                ->SetValue("files.local:2121");
            checked = true;
            return wxID_CANCEL;
        }));
    // The values below are read after the dialog was closed with Cancel, so they show what had
    // been stored while it was open.
    ASSERT_TRUE(checked);
    EXPECT_EQ(Trigger(id, "outputStyle"), "3");
    EXPECT_EQ(Trigger(id, "textOnly"), "1");
    EXPECT_EQ(Trigger(id, "passive"), "1");
    EXPECT_EQ(Trigger(id, "server"), "files.local:2121");
    EXPECT_EQ(Trigger(id, "device"), "sales.pdf");

    // Opened again, the editor shows what is stored; unticking stores NULL.
    wxTEST_DIALOG({ krTriggerEditor editor(panel, &db(), id); },
                  ExpectWith<krTriggerEditor>([&](krTriggerEditor* ed) {
                      auto* textOnly = dynamic_cast<wxCheckBox*>(
                          ed->FindWindow(krTriggerEditor::kTextOnlyId));
                      EXPECT_TRUE(textOnly->GetValue());
                      // The password field is enabled at once on opening, so the rows follow the
                      // stored style and not just a new choice.
                      EXPECT_TRUE(ed->FindWindow(krTriggerEditor::kPasswordId)->IsEnabled());
                      textOnly->SetValue(false);
                      Toggle(textOnly);
                      return wxID_CANCEL;
                  }));
    // An empty string here stands for NULL, not for "0".
    EXPECT_EQ(Trigger(id, "textOnly"), "");
}

TEST_F(TriggerPanels, StoredReportLinesQuoteTheTriggerColumn)
{
    const char* s = tables::kStoredReports;
    // "Weekly" is made first and gets its line second, so the order in the list comes from the
    // name and not from the id.
    const unsigned b = db().NewRow(s);
    db().SetField(s, "name", b, "'Weekly'");
    const unsigned a = db().NewRow(s);
    db().SetField(s, "name", a, "'Daily'");
    // The doubled apostrophe is SQL's way to write one inside a literal; the stored name is "Ann's
    // run".
    db().SetField(s, "trigger", a, "'Ann''s run'");
    auto* list = new krTarget(panel, &db(), 0, RunStoredReport);
    Place(list);
    EXPECT_EQ(Lines(list),
              (std::vector<wxString>{"Daily [runs Ann's run]", "Weekly [runs <nothing>]"}));
    // GetIds runs in step with the lines, so the first id has to be that of "Daily", the row made
    // last.
    EXPECT_EQ(list->GetIds()[0], static_cast<int>(a));
    for (int id : {krTarget::kRunId, krTarget::kEditId, krTarget::kDeleteId})
        EXPECT_FALSE(list->GetButton(id)->IsEnabled());
    EXPECT_EQ(list->GetButton(krTarget::kRunId)->GetLabel(), "&Run");

    list->Select(1);
    list->OnSelect();
    wxTEST_DIALOG(Click(list->GetButton(krTarget::kDeleteId)),
                  outputs_testing::ExpectMessage(
                      "Confirm Delete",
                      "Are you sure you would like to delete this stored report ?", wxID_YES));
    EXPECT_EQ(Lines(list), std::vector<wxString>{"Daily [runs Ann's run]"});
}

TEST_F(TriggerPanels, ATriggerNameWithAnApostropheIsChosenStoredAndRun)
{
    const std::string dir = testing_support::TestHome() + "/stored-apostrophe";
    std::filesystem::create_directories(dir);
    // A report whose one String query writes a line.
    const unsigned q = db().NewRow(tables::kReportQueries);
    db().SetUnsigned(tables::kReportQueries, "reportId", q, report);
    // SQL turns the doubled quotes into single ones, so the stored query is select 'ran'.
    db().SetField(tables::kReportQueries, "query", q, "'select ''ran'''");
    db().SetField(tables::kReportQueries, "runOrder", q, "1");
    db().NewRowWithId(tables::kReportQueryLayouts, q);
    db().SetField(tables::kReportQueryLayouts, "type", q, "1");
    // Saves plain text to a file, which gives the test an exact result to compare. The path goes
    // through Quote because the column takes an SQL expression.
    AddTrigger(report, "Ann's nightly",
               {{"outputStyle", "2"}, {"textOnly", "1"}, {"path", db().Quote(dir + "/out.txt")}});
    // Two triggers share this name, so the report has three triggers but the choice must offer two
    // names.
    AddTrigger(report, "Bob");
    AddTrigger(report, "Bob");

    auto* list = new krTarget(panel, &db(), 0, RunStoredReport);
    Place(list);
    wxTEST_DIALOG(Click(list->GetButton(krTarget::kNewId)),
                  ExpectWith<krTargetEditor>([&](krTargetEditor* ed) {
                      EXPECT_EQ(ed->GetTitle(), "Stored Report Editor");
                      auto* runs = dynamic_cast<wxChoice*>(
                          ed->FindWindow(krTargetEditor::kRunsId));
                      // Each name once, in order; nothing chosen yet.
                      EXPECT_EQ(runs->GetCount(), 2u);
                      EXPECT_EQ(runs->GetString(0), "Ann's nightly");
                      EXPECT_EQ(runs->GetSelection(), wxNOT_FOUND);
                      // Picking the entry stores the name itself, so the apostrophe has to be
                      // quoted on the way to the database.
                      PickChoice(runs, 0);
                      return wxID_CANCEL;
                  }));
    // There must be exactly one stored report here, as its id is taken from the first place.
    ASSERT_EQ(list->GetIds().size(), 1u);
    const unsigned id = list->GetIds()[0];
    EXPECT_EQ(db().GetString(tables::kStoredReports, "trigger", id), "Ann's nightly");
    EXPECT_EQ(Lines(list), std::vector<wxString>{"New Stored Report [runs Ann's nightly]"});

    // Reopened, the editor shows the choice.
    list->Select(0);
    list->OnSelect();
    wxTEST_DIALOG(Click(list->GetButton(krTarget::kEditId)),
                  ExpectWith<krTargetEditor>([&](krTargetEditor* ed) {
                      auto* runs = dynamic_cast<wxChoice*>(
                          ed->FindWindow(krTargetEditor::kRunsId));
                      EXPECT_EQ(runs->GetStringSelection(), "Ann's nightly");
                      // Reaches the query field through the text interface of wxWidgets, so the
                      // test does not depend on which kind of text control the editor uses.
                      dynamic_cast<wxTextEntryBase*>(ed->FindWindow(krTargetEditor::kInitQueryId))
                          ->SetValue("set @pre = 'yes';");
                      return wxID_CANCEL;
                  }));
    EXPECT_EQ(db().GetString(tables::kStoredReports, "initQuery", id), "set @pre = 'yes';");
    EXPECT_EQ(list->GetSelection(), 0);

    // Run looks up the trigger by its stored name, the last place where the apostrophe could break
    // a statement. The file is read straight after the click, so the run has to be finished when
    // the click returns.
    Click(list->GetButton(krTarget::kRunId));
    EXPECT_EQ(testing_support::FileBytes(dir + "/out.txt"), "ran");
    // A user variable lives only in its own session. Reading "yes" over db() shows that the
    // initial query ran, and on this same connection.
    EXPECT_EQ(db().QueryValue("select @pre"), "yes");
}

TEST_F(TriggerPanels, PrintSetupStoresWhatThePrintDialogChose)
{
    VEXA_REQUIRE_PRINT_SERVER();
    const char* installed = std::getenv("VEXA_TEST_PRINTER");
    ASSERT_NE(installed, nullptr) << "run with scripts/test, which starts the print server";
    // The stored values are ones the print dialog must show when it opens: the printer by name,
    // and paperOptions 2 as landscape.
    const unsigned id = AddTrigger(report, "paper",
                                   {{"outputStyle", "1"},
                                    {"printer", db().Quote(installed)},
                                    {"paperOptions", "2"}});
    // Opens the trigger editor and, from inside it, the print dialog, which closes with the given
    // answer. The inner expectation is set up while the editor is open, because the second dialog
    // only comes up after the click on Print Setup.
    auto printSetup = [&](int answer) {
        int shown = 0;
        wxTEST_DIALOG({ krTriggerEditor editor(panel, &db(), id); },
                      ExpectWith<krTriggerEditor>([&](krTriggerEditor* ed) {
                          wxTEST_DIALOG(Click(ed->FindWindow(krTriggerEditor::kPrintSetupId)),
                                        ExpectWith<wxPrintDialogBase>(
                                            [&](wxPrintDialogBase* dialog) {
                                                const wxPrintData& data =
                                                    dialog->GetPrintDialogData().GetPrintData();
                                                EXPECT_EQ(data.GetPrinterName(), installed);
                                                EXPECT_EQ(data.GetOrientation(), wxLANDSCAPE);
                                                // Counts the print dialogs, so the checks inside
                                                // cannot be skipped unnoticed if the button opens
                                                // nothing.
                                                ++shown;
                                                return answer;
                                            }));
                          return wxID_CANCEL;
                      }));
        EXPECT_EQ(shown, 1);
    };
    // Cancel has to be tried first: after OK printColor holds a value, and an empty column would
    // no longer prove anything.
    printSetup(wxID_CANCEL);
    EXPECT_EQ(Trigger(id, "printColor"), "") << "Cancel stores nothing";
    printSetup(wxID_OK);
    // The dialog was not changed, so the printer and the orientation must come back from it as
    // they went in.
    EXPECT_EQ(Trigger(id, "printer"), installed);
    EXPECT_EQ(Trigger(id, "paperOptions"), "2");
    // These columns were empty before. What they hold now depends on the printer, so the test only
    // asks that something was stored.
    for (const char* column :
         {"printColor", "printDuplex", "printCollate", "printQuality", "paperSize"})
        EXPECT_NE(Trigger(id, column), "") << column;
}

TEST_F(TriggerPanels, NewSelectsTheEntryItMade)
{
    // An entry is selected before New; the new one lands after it (triggers by id, stored
    // reports by name), so a selection kept by line would stay on the old one.
    const char* s = tables::kStoredReports;
    const unsigned stored = db().NewRow(s);
    db().SetField(s, "name", stored, "'Alpha'");
    AddTrigger(report, "Alpha");
    // The same steps run for both kinds of list. "make" is a function and not a ready panel, so
    // each list is built in its own round, when its rows exist and the panel before it is gone.
    const struct {
        const char* name;
        std::function<krListPanel*()> make;
        int newId, editId;
    } panels[] = {
        {"Triggers", [&] { return new krTrigger(panel, &db(), report); }, krTrigger::kNewId,
         krTrigger::kEditId},
        {"Stored Reports", [&] { return new krTarget(panel, &db(), 0, RunStoredReport); },
         krTarget::kNewId, krTarget::kEditId},
    };
    for (const auto& p : panels) {
        SCOPED_TRACE(p.name);
        krListPanel* list = p.make();
        Place(list);
        list->Select(0);
        list->OnSelect();
        // A copy, because the ids change when New adds an entry and the new one is found by
        // comparing the two sets.
        const std::vector<int> before(list->GetIds().begin(), list->GetIds().end());
        const wxRect button = list->GetButton(p.newId)->GetScreenRect();
        wxUIActionSimulator mouse;
        // The pointer is moved first and the events are pumped, so the button has seen the pointer
        // arrive before the click.
        mouse.MouseMove(button.x + button.width / 2, button.y + button.height / 2);
        testing_support::PumpEvents(100);
        // The editor opens on the new entry and is closed at once.
        wxTEST_DIALOG(
            {
                mouse.MouseClick();
                testing_support::PumpEvents(300);
            },
            wxExpectDismissableModal<wxDialog>(wxID_CANCEL));
        ASSERT_EQ(list->GetIds().size(), before.size() + 1);
        // Stays 0 if no new id is found, and the comparison with the selected id then tells of it.
        unsigned made = 0;
        for (int id : list->GetIds())
            if (std::find(before.begin(), before.end(), id) == before.end())
                made = static_cast<unsigned>(id);
        EXPECT_EQ(list->GetSelectedId(), made);
        // Edit must be usable at once, so the buttons have followed the new selection without
        // another click.
        EXPECT_TRUE(list->GetButton(p.editId)->IsEnabled());
        // Takes the list away before the next round places its own on the same panel.
        list->Destroy();
        testing_support::PumpEvents(20);
    }
}
