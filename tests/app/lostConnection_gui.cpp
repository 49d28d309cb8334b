// The frame's connection breaks under the user: the next key or click heals it when the server
// takes a connection again; when it does not, the field keeps what was typed and says it was
// not stored, and the frame says the connection is lost and offers a logout.
//
// The profile logs in with an account of the test's own: dropping the account is how the
// server refuses the connection a new start, without touching the server the tests share.

#include "app/KAVOFrame.h"
#include "app/kfReport.h"
#include "app/kcConfigChooser.h"
#include "db/kcDatabase.h"
#include "design/kcItem.h"
#include "design/krReport.h"
#include "design/krTarget.h"
#include "tests/app/appTest.h"

#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/uiaction.h>

#include <unistd.h>

using app_test::ExpectWith;
using app_test::ProfilesFile;
using testing_support::AnswerMessageBoxes;
using testing_support::LogRecorder;
using testing_support::PumpEvents;
using testing_support::RealClick;
using testing_support::TestDatabase;

namespace {

// A real key typed at the end of `field`.
void TypeAtEnd(wxTextCtrl* field, char key)
{
    wxGetTopLevelParent(field)->Raise();
    field->SetFocus();
    field->SetInsertionPointEnd();
    PumpEvents(100);
    ASSERT_TRUE(wxWindow::FindFocus() == field) << "no focus to type " << key;
    wxUIActionSimulator().Char(key);
    PumpEvents(200);
}

class LostConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        user = wxString::Format("vexa_lost_%d", static_cast<int>(::getpid()));
        DropAccount();
        CreateAccount();
        tdb.Exec("insert into reports(created,name) values(now(),'Invoices')");
        report = tdb->LastInsertId();
        tdb.Exec(
            wxString::Format("insert into reportLayouts(ID,created) values(%u,now())", report));
        tdb.Exec("insert into storedReports(created,name) values(now(),'Job')");
        const testing_support::ServerInfo s = testing_support::Server();
        testing_support::ResetSettings(ProfilesFile(
            {{"Own account", s.host, std::to_string(s.port), tdb.name(), ToUtf8(user), "lost"}}));
        wxTEST_DIALOG(frame = new KAVOFrame("VEXA SQL Reports", wxDefaultPosition, wxDefaultSize),
                      ExpectWith<kcConfigChooser>([](kcConfigChooser*) { return 0; }));
        ASSERT_NE(frame->GetDatabase(), nullptr);
        ASSERT_TRUE(frame->GetDatabase()->IsConnected()) << frame->GetDatabase()->GetError();
        frame->Dispatch(kCmdOpenReport, static_cast<int>(report));
        ASSERT_EQ(frame->GetNotebook()->GetPageCount(), 2u);
    }
    void TearDown() override
    {
        if (frame && MainFrame() == frame && !frame->IsBeingDeleted())
            frame->Close(true);
        PumpEvents(50);
        DropAccount();
        testing_support::ResetSettings();
    }
    void CreateAccount()
    {
        tdb.Exec("CREATE USER '" + user + "'@'127.0.0.1' IDENTIFIED BY 'lost'");
        tdb.Exec("GRANT ALL ON `" + wxString(tdb.name()) + "`.* TO '" + user + "'@'127.0.0.1'");
    }
    void DropAccount() { tdb->Execute("DROP USER IF EXISTS '" + user + "'@'127.0.0.1'"); }
    // Kills the frame's connection and waits until the server has let it go.
    void KillTheFramesConnection()
    {
        kcDatabase* db = frame->GetDatabase();
        const wxString id = db->QueryValue("select connection_id()");
        ASSERT_FALSE(id.empty()) << db->GetError();
        tdb.Exec("KILL " + id);
        for (int i = 0; i < 500; ++i) {
            if (tdb->QueryValue("select count(*) from information_schema.processlist where id=" +
                                id) == "0")
                return;
            ::usleep(10000);
        }
        ADD_FAILURE() << "the server kept the killed connection";
    }
    kcItem* NameField()
    {
        frame->GetNotebook()->SetSelection(1);
        PumpEvents(50);
        return dynamic_cast<kcItem*>(
            frame->GetNotebook()->GetPage(1)->FindWindow(krReport::kNameId));
    }
    wxString StoredName()
    {
        return tdb->QueryValue(wxString::Format("select name from reports where id=%u", report));
    }

    TestDatabase tdb;
    wxString user;
    unsigned report = 0;
    KAVOFrame* frame = nullptr;
};

}  // namespace

TEST_F(LostConnectionTest, TheNextKeyOrClickAfterAKilledConnectionWorks)
{
    // Nothing may be asked: the connection heals without a word.
    AnswerMessageBoxes boxes(wxID_NO);
    kcItem* name = NameField();
    ASSERT_NE(name, nullptr);
    KillTheFramesConnection();
    TypeAtEnd(name, 's');
    EXPECT_EQ(name->GetValue(), "Invoicess");
    EXPECT_EQ(StoredName(), "Invoicess");
    EXPECT_FALSE(name->IsNotStored());
    EXPECT_FALSE(name->IsRefused());
    EXPECT_EQ(frame->GetNotebook()->GetPageText(1), "Invoicess");

    // The stored report's run reads its row through a connection killed again, and names it.
    KillTheFramesConnection();
    frame->GetNotebook()->SetSelection(0);
    PumpEvents(100);
    wxWindow* page = frame->GetNotebook()->GetPage(0);
    auto* target = testing_support::FindChild<krTarget>(page);
    ASSERT_NE(target, nullptr);
    wxListBox* list = target->GetList();
    ASSERT_EQ(list->GetCount(), 1u);
    list->SetSelection(0);
    wxCommandEvent selected(wxEVT_LISTBOX, list->GetId());
    selected.SetEventObject(list);
    selected.SetInt(0);
    list->GetEventHandler()->ProcessEvent(selected);
    LogRecorder log;
    RealClick(page->FindWindow(krTarget::kRunId));
    EXPECT_TRUE(log.Contains("The stored report \"Job\" runs no trigger")) << log.All();
    EXPECT_FALSE(log.Contains("Cannot run")) << log.All();
    EXPECT_EQ(frame->GetDatabase()->ReconnectCount(), 2u);
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.Messages().front();
}

TEST_F(LostConnectionTest, AServerThatRefusesIsToldWithALogoutAndTypedTextIsKept)
{
    kcItem* name = NameField();
    ASSERT_NE(name, nullptr);
    DropAccount();
    KillTheFramesConnection();
    {
        AnswerMessageBoxes boxes(wxID_NO);
        TypeAtEnd(name, 'x');
        // The field keeps what was typed, in red, and says it was not stored.
        EXPECT_EQ(name->GetValue(), "Invoicesx");
        EXPECT_TRUE(name->IsNotStored());
        EXPECT_EQ(name->GetForegroundColour(), wxColour("RED"));
        EXPECT_TRUE(name->GetToolTipText().StartsWith("Not stored: Access denied"))
            << name->GetToolTipText();
        EXPECT_EQ(StoredName(), "Invoices");
        EXPECT_EQ(frame->GetNotebook()->GetPageText(1), "Invoices");
        // The frame, at rest again, says so once and offers the logout; "No" goes on here.
        PumpEvents(200);
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_TRUE(boxes.Messages()[0].StartsWith(
            "The connection to the database is lost, and the server does not answer:\n"
            "Access denied"))
            << boxes.Messages()[0];
        EXPECT_TRUE(boxes.Messages()[0].Contains("Log out now and connect again?"));
        // Leaving the field does not throw the typed text away.
        wxUIActionSimulator().Char(WXK_TAB);
        PumpEvents(200);
        EXPECT_NE(wxWindow::FindFocus(), name);
        EXPECT_EQ(name->GetValue(), "Invoicesx");
        EXPECT_TRUE(name->IsNotStored());
        // Told once for the loss, however often the server is tried again.
        EXPECT_EQ(boxes.Messages().size(), 1u);
    }

    // The server takes the account again: the next key stores all that was typed.
    CreateAccount();
    {
        AnswerMessageBoxes boxes(wxID_NO);
        TypeAtEnd(name, 'y');
        PumpEvents(300);
        EXPECT_TRUE(boxes.Messages().empty()) << boxes.Messages().front();
    }
    EXPECT_EQ(StoredName(), "Invoicesxy");
    // The pages were read again from the database: the new name field holds it, in black.
    kcItem* again = NameField();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetValue(), "Invoicesxy");
    EXPECT_FALSE(again->IsNotStored());
    EXPECT_EQ(frame->GetNotebook()->GetPageText(1), "Invoicesxy");
    // The field the user was in has the focus again.
    EXPECT_TRUE(wxWindow::FindFocus() == again);

    // Lost again, and this time the answer is the logout: the database choice follows.
    DropAccount();
    KillTheFramesConnection();
    kcDatabase* before = frame->GetDatabase();
    wxTEST_DIALOG(TypeAtEnd(again, 'z'),
                  wxExpectModal<wxMessageDialog>(wxID_YES).Describe("connection lost"),
                  ExpectWith<kcConfigChooser>([this](kcConfigChooser*) {
                      CreateAccount();
                      return 0;
                  }).Describe("Choose Database"));
    EXPECT_NE(frame->GetDatabase(), before);
    ASSERT_NE(frame->GetDatabase(), nullptr);
    EXPECT_TRUE(frame->GetDatabase()->IsConnected());
    EXPECT_EQ(frame->GetNotebook()->GetPageCount(), 1u);
    EXPECT_EQ(frame->GetNotebook()->GetPageText(0), "Stored Reports");
}
