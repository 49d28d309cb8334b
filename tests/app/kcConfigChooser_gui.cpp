/*
 * Drives the database chooser and its edit dialog through their buttons and checks both what they
 * show and which profiles end up in the settings. The chooser has two modes that share their
 * buttons: the one that enters setup then creates profiles, and the one that quits then deletes
 * them. Modal dialogs are answered by expectations that wxTEST_DIALOG sets up around the action
 * that opens them. The fixture resets the settings around each test, and tests that connect write
 * their profiles before they build a chooser.
 */
#include "app/myConfig.h"
#include "app/kcConfigChooser.h"
#include "app/kcConfigEdit.h"
#include "db/kcDatabase.h"
#include "db/kcProfile.h"
#include "tests/app/appTest.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <sys/stat.h>

using app_test::Click;
using app_test::ExpectWith;
using app_test::ProfilesFile;
using app_test::TestProfile;

namespace {

// The client library takes its default port (port 0) from MYSQL_TCP_PORT, read once when it
// starts: pointing it at the private server before anything connects lets a test see that a
// profile with an unusable port text really connects with port 0.
const bool kDefaultPortIsTheTestServer = [] {
    // As the initialiser of a namespace-scope constant this runs before the tests start. The final
    // 1 replaces a value already in the environment; without VEXA_TEST_DB_PORT nothing is changed.
    if (const char* port = std::getenv("VEXA_TEST_DB_PORT"))
        ::setenv("MYSQL_TCP_PORT", port, 1);
    return true;
}();

// Reads the titles from the control, not from the settings, so a test can tell when the two
// differ.
std::vector<wxString> ListTitles(const kcConfigChooser& chooser)
{
    std::vector<wxString> titles;
    for (long i = 0; i < chooser.GetList()->GetItemCount(); ++i)
        titles.push_back(chooser.GetList()->GetItemText(i));
    return titles;
}

// GetLabel() keeps the mnemonic marker, which is why the expected texts read "&Ok" and not "Ok".
// The id must belong to an existing child, since the pointer is not checked.
wxString Label(const kcConfigChooser& chooser, int id)
{
    return chooser.FindWindow(id)->GetLabel();
}

// The last argument is the mask: only the selected bit changes. The tests select again before each
// press of Edit or Delete and do not count on a selection outliving the previous dialog.
void Select(kcConfigChooser& chooser, long item)
{
    chooser.GetList()->SetItemState(item, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

// Fills the "Database Settings" fields (named after their keys) and presses Save.
ExpectWith<kcConfigEdit> SaveProfile(const kcProfile& p)
{
    // The profile is captured by value because this only builds the answer; it is carried out
    // later, when the dialog opens.
    return ExpectWith<kcConfigEdit>([p](kcConfigEdit* edit) {
        const std::pair<const char*, wxString> fields[] = {
            {"Title", p.title}, {"Host", p.host}, {"Port", p.port},      {"Database", p.database},
            {"User", p.user},   {"Pass", p.pass}, {"Timeout", p.timeout}};
        for (const auto& [key, value] : fields) {
            auto* field = wxDynamicCast(edit->FindWindow(key), wxTextCtrl);
            // ASSERT_NE cannot be used here: it returns without a value, and this lambda has to
            // return one. Hence the separate check for null.
            EXPECT_NE(field, nullptr) << key;
            if (field)
                field->SetValue(value);
        }
        Click(edit, kcConfigEdit::ID_SAVE);
        // The opener receives this as the dialog's result, so it has to agree with the button
        // pressed above.
        return wxID_OK;
    });
}

// Resetting before a test gives it an empty store whatever ran earlier; resetting afterwards keeps
// its profiles from the tests that follow.
class ConfigChooserTest : public ::testing::Test {
protected:
    void SetUp() override { testing_support::ResetSettings(); }
    void TearDown() override { testing_support::ResetSettings(); }
    myConfig& store() { return *myConfig::Get(); }
};

TEST_F(ConfigChooserTest, EmptyStoreShowsAnEmptyListAndOkDoesNotEnd)
{
    kcConfigChooser chooser(nullptr, *myConfig::Get());
    EXPECT_EQ(chooser.GetTitle(), "Choose Database");
    EXPECT_EQ(chooser.GetList()->GetItemCount(), 0);
    EXPECT_TRUE(chooser.GetList()->HasFlag(wxLC_ICON));
    EXPECT_EQ(Label(chooser, kcConfigChooser::ID_OK), "&Ok");
    EXPECT_EQ(Label(chooser, kcConfigChooser::ID_SETUP), "&Setup >>");
    EXPECT_EQ(Label(chooser, kcConfigChooser::ID_QUIT), "&Quit");
    EXPECT_FALSE(chooser.FindWindow(kcConfigChooser::ID_EDIT)->IsShown());

    // A value no button would set: if Ok ended the dialog, it would be overwritten.
    chooser.SetReturnCode(-7);
    Click(&chooser, kcConfigChooser::ID_OK);
    EXPECT_EQ(chooser.GetReturnCode(), -7);  // only the bell
}

TEST_F(ConfigChooserTest, SetupModeCreatesEditsAndDeletesProfilesWithRenumbering)
{
    kcConfigChooser chooser(nullptr, *myConfig::Get());
    Click(&chooser, kcConfigChooser::ID_SETUP);
    EXPECT_TRUE(chooser.IsSetupMode());
    EXPECT_EQ(chooser.GetTitle(), "Database Setup");
    EXPECT_EQ(Label(chooser, kcConfigChooser::ID_SETUP), "&New");
    EXPECT_EQ(Label(chooser, kcConfigChooser::ID_QUIT), "&Delete");
    EXPECT_TRUE(chooser.FindWindow(kcConfigChooser::ID_EDIT)->IsShown());

    // The button that entered setup mode now means "&New". The profiles are numbered from 0 in the
    // order they are created, so Gamma is number 2.
    for (const char* title : {"Alpha", "Beta", "Gamma"})
        wxTEST_DIALOG(Click(&chooser, kcConfigChooser::ID_SETUP),
                      SaveProfile(
                          {title, wxString("host-") + title, "3307", "db", "me", "pw", ""}));
    EXPECT_EQ(ListTitles(chooser), (std::vector<wxString>{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(profiles::Read(store(), 2).host, "host-Gamma");

    // "&New" then "Cancel" creates nothing.
    wxTEST_DIALOG(Click(&chooser, kcConfigChooser::ID_SETUP),
                  ExpectWith<kcConfigEdit>([](kcConfigEdit* edit) {
                      Click(edit, kcConfigEdit::ID_CANCEL);
                      return wxID_CANCEL;
                  }));
    EXPECT_EQ(profiles::Count(store()), 3u);

    // "&Edit" shows the stored values, the password masked.
    Select(chooser, 1);
    wxTEST_DIALOG(Click(&chooser, kcConfigChooser::ID_EDIT),
                  ExpectWith<kcConfigEdit>([](kcConfigEdit* edit) {
                      auto* pass = wxDynamicCast(edit->FindWindow("Pass"), wxTextCtrl);
                      EXPECT_TRUE(pass->HasFlag(wxTE_PASSWORD));
                      EXPECT_EQ(pass->GetValue(), "pw");
                      EXPECT_EQ(wxDynamicCast(edit->FindWindow("Host"), wxTextCtrl)->GetValue(),
                                "host-Beta");
                      return wxID_CANCEL;
                  }));
    // The port "x" is saved without an objection, unlike a bad timeout. What such a port does on
    // connecting is tested further down.
    Select(chooser, 1);
    wxTEST_DIALOG(Click(&chooser, kcConfigChooser::ID_EDIT),
                  SaveProfile({"Beta 2", "host-B2", "x", "db2", "me2", "pw2", "45"}));
    EXPECT_EQ(ListTitles(chooser), (std::vector<wxString>{"Alpha", "Beta 2", "Gamma"}));
    EXPECT_EQ(profiles::Read(store(), 1).pass, "pw2");
    EXPECT_EQ(profiles::Read(store(), 1).timeout, "45");
    // The editor shows the stored timeout again.
    Select(chooser, 1);
    wxTEST_DIALOG(Click(&chooser, kcConfigChooser::ID_EDIT),
                  ExpectWith<kcConfigEdit>([](kcConfigEdit* edit) {
                      auto* timeout = wxDynamicCast(edit->FindWindow("Timeout"), wxTextCtrl);
                      EXPECT_NE(timeout, nullptr);
                      if (timeout) {
                          EXPECT_EQ(timeout->GetValue(), "45");
                      }
                      return wxID_CANCEL;
                  }));

    // Activating an item in setup mode edits it; the list keeps the old title until a refill.
    wxListEvent activate(wxEVT_LIST_ITEM_ACTIVATED, kcConfigChooser::ID_LIST);
    // The event is made by hand and given to the list's own handler. The index is what tells the
    // chooser which row was activated.
    activate.m_itemIndex = 0;
    activate.SetEventObject(chooser.GetList());
    wxTEST_DIALOG(chooser.GetList()->GetEventHandler()->ProcessEvent(activate),
                  SaveProfile({"Alpha 2", "host-A", "1", "d", "u", "p", ""}));
    EXPECT_EQ(ListTitles(chooser)[0], "Alpha");
    EXPECT_EQ(profiles::Read(store(), 0).title, "Alpha 2");

    // Deleting the middle one moves the last one down; deleting the last renames nothing.
    // Each delete asks first, naming the profile; No keeps it.
    Select(chooser, 1);
    // Filled in by the answer below, which runs before the statement ends, so capturing it by
    // reference is fine.
    wxString asked;
    wxTEST_DIALOG(Click(&chooser, kcConfigChooser::ID_QUIT),
                  ExpectWith<wxMessageDialog>([&asked](wxMessageDialog* d) {
                      asked = d->GetMessage();
                      return wxID_NO;
                  }));
    EXPECT_TRUE(asked.Contains("\"Beta 2\"")) << asked;
    EXPECT_EQ(profiles::Count(store()), 3u);
    Select(chooser, 1);
    wxTEST_DIALOG(Click(&chooser, kcConfigChooser::ID_QUIT),
                  wxExpectModal<wxMessageDialog>(wxID_YES));
    // Before the delete the numbers were 0 Alpha 2, 1 Beta 2, 2 Gamma. Gamma must now be number 1,
    // because numbers run without a gap from 0 to the count less one. The refilled list also shows
    // "Alpha 2" in place of the old title.
    EXPECT_EQ(ListTitles(chooser), (std::vector<wxString>{"Alpha 2", "Gamma"}));
    EXPECT_EQ(profiles::Read(store(), 1).host, "host-Gamma");
    EXPECT_EQ(profiles::Count(store()), 2u);
    // Gamma is now the last entry, so nothing has to move up behind it.
    Select(chooser, 1);
    wxTEST_DIALOG(Click(&chooser, kcConfigChooser::ID_QUIT),
                  wxExpectModal<wxMessageDialog>(wxID_YES));
    EXPECT_EQ(ListTitles(chooser), (std::vector<wxString>{"Alpha 2"}));

    // The file holds passwords: owner only.
    struct stat st {};
    ASSERT_EQ(::stat(myConfig::FilePath().fn_str(), &st), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions: 0600 is read and
    // write for the owner and nothing for anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // "&Ok" leaves setup mode.
    Click(&chooser, kcConfigChooser::ID_OK);
    // In this mode Ok only goes back; it neither connects nor closes the window.
    EXPECT_FALSE(chooser.IsSetupMode());
    EXPECT_EQ(chooser.GetTitle(), "Choose Database");
    EXPECT_EQ(Label(chooser, kcConfigChooser::ID_SETUP), "&Setup >>");
    EXPECT_EQ(Label(chooser, kcConfigChooser::ID_QUIT), "&Quit");
    EXPECT_FALSE(chooser.FindWindow(kcConfigChooser::ID_EDIT)->IsShown());
}

TEST_F(ConfigChooserTest, TimeoutThatIsNotANumberOfSecondsIsRefusedAndNothingStored)
{
    // Letters, a sign, an exponent, a unit and a ten-digit number are refused. Spaces around the
    // digits are allowed, and so is an empty text, which means the default.
    const struct {
        const char* timeout;
        bool saved;
    } cases[] = {
        {"abc", false}, {"-5", false},  {"1e3", false}, {"12 s", false}, {"1234567890", false},
        {"45", true},   {" 45 ", true}, {"0", true},    {"", true},
    };
    kcConfigChooser chooser(nullptr, *myConfig::Get());
    Click(&chooser, kcConfigChooser::ID_SETUP);
    // The number of profiles that should be stored: it rises only for an accepted timeout, so a
    // refused one that was stored all the same shows up at the end of its round.
    unsigned count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.timeout + "'");
        wxString refusal;
        bool stillOpen = false;
        wxTEST_DIALOG(Click(&chooser, kcConfigChooser::ID_SETUP),
                      ExpectWith<kcConfigEdit>([&](kcConfigEdit* edit) {
                          wxDynamicCast(edit->FindWindow("Title"), wxTextCtrl)->SetValue("Timed");
                          auto* timeout = wxDynamicCast(edit->FindWindow("Timeout"), wxTextCtrl);
                          timeout->SetValue(c.timeout);
                          if (c.saved) {
                              Click(edit, kcConfigEdit::ID_SAVE);
                              return wxID_OK;
                          }
                          // The refusal appears while the editor's own answer is still running, so
                          // this expectation is nested and covers just the one click.
                          wxTEST_DIALOG(Click(edit, kcConfigEdit::ID_SAVE),
                                        ExpectWith<wxMessageDialog>([&](wxMessageDialog* box) {
                                            refusal = box->GetMessage();
                                            EXPECT_EQ(box->GetCaption(), "Database Settings");
                                            return wxID_OK;
                                        }));
                          // Still open, with the text to mend in front of the user.
                          stillOpen = !edit->IsBeingDeleted() && timeout->GetValue() == c.timeout;
                          // The editor has to be left by hand after a refusal, and Cancel must not
                          // store the profile either.
                          Click(edit, kcConfigEdit::ID_CANCEL);
                          return wxID_CANCEL;
                      }));
        if (c.saved) {
            ++count;
            // The newest profile is the last one, and its text is kept as typed: " 45 " is the
            // second accepted case, so it is read from number 1 with both spaces.
            EXPECT_EQ(profiles::Read(store(), count - 1).timeout, c.timeout);
        } else {
            EXPECT_EQ(refusal,
                      "The timeout must be a number of seconds (0 for no limit), or "
                      "empty for 600.");
            EXPECT_TRUE(stillOpen);
        }
        EXPECT_EQ(profiles::Count(store()), count);
    }
}

TEST_F(ConfigChooserTest, ClosingTheWindowActsAsQuitAndConnectsNothing)
{
    testing_support::ResetSettings(ProfilesFile({{"Somewhere", "127.0.0.1", "1", "", "", ""}}));
    // The current profile is not tied to one chooser, so it is cleared here; otherwise a title
    // from an earlier connection could spoil the last check.
    profiles::SetCurrent({});
    kcConfigChooser chooser(nullptr, *myConfig::Get());
    std::unique_ptr<kcDatabase> db;
    // Connect() shows the chooser itself as a modal dialog. The answer closes it from inside and
    // passes on the return code that closing has set.
    wxTEST_DIALOG(db = chooser.Connect(), ExpectWith<kcConfigChooser>([](kcConfigChooser* d) {
                      d->Close();
                      return d->GetReturnCode();
                  }));
    // No choice gives a null pointer, while a choice that cannot connect gives an object without a
    // connection, as the closed port below shows.
    EXPECT_EQ(db, nullptr);
    EXPECT_TRUE(kcConfigChooser::GetProfileTitle().empty());
}

TEST_F(ConfigChooserTest, PortThatIsNotANumberConnectsWithPortZero)
{
    testing_support::TestDatabase tdb;
    // Empty, letters, a trailing space and a minus sign: none of these counts as a port number,
    // not even "3306 ".
    for (const char* port : {"", "abc", "3306 ", "-1"}) {
        app_test::ProfileText p = TestProfile("Odd port", tdb.name());
        p.port = port;
        testing_support::ResetSettings(ProfilesFile({p}));
        kcConfigChooser chooser(nullptr, *myConfig::Get());
        std::unique_ptr<kcDatabase> db;
        // The answer 0 is taken as the number of the chosen profile, here the only one stored.
        wxTEST_DIALOG(db = chooser.Connect(),
                      ExpectWith<kcConfigChooser>([](kcConfigChooser*) { return 0; }));
        ASSERT_NE(db, nullptr);
        EXPECT_TRUE(db->IsConnected()) << "'" << port << "': " << db->GetError();
        // The text stays in the profile as it was written; zero is used only for connecting.
        EXPECT_EQ(profiles::Current().port, port);
        EXPECT_EQ(kcConfigChooser::GetProfileTitle(), "Odd port");
    }
    // A real but wrong port is used as given.
    app_test::ProfileText p = TestProfile("Closed port", tdb.name());
    // Nothing listens on this port. Had it been ignored in favour of port 0, the connection would
    // reach the test server and succeed, so the failure proves that the number was used.
    p.port = std::to_string(app_test::ClosedPort());
    testing_support::ResetSettings(ProfilesFile({p}));
    kcConfigChooser chooser(nullptr, *myConfig::Get());
    std::unique_ptr<kcDatabase> db;
    wxTEST_DIALOG(db = chooser.Connect(),
                  ExpectWith<kcConfigChooser>([](kcConfigChooser*) { return 0; }));
    ASSERT_NE(db, nullptr);
    EXPECT_FALSE(db->IsConnected());
}

}  // namespace

TEST_F(ConfigChooserTest, TheEmptyStoresHintNamesTheButtonsOfEachMode)
{
    kcConfigChooser chooser(nullptr, *myConfig::Get());
    // Shown without a modal loop, because the simulated mouse needs a real window on the screen
    // and the test has to go on running beside it.
    chooser.Show();
    testing_support::PumpEvents(200);
    // The same control is kept for the whole test: changing the mode must change its text, not
    // replace it.
    auto* hint = testing_support::FindChild<wxStaticText>(&chooser);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->GetLabel(), "No database is set up yet: press \"Setup >>\", then \"New\".");
    // Pressed as a user presses them: "Setup >>" turns into "New", where there is no
    // "Setup >>" to press; "Ok" goes back.
    const struct {
        int press;
        const char* button;  // the label of the Setup button afterwards
        const char* hint;
    } modes[] = {
        {kcConfigChooser::ID_SETUP, "&New", "No database is set up yet: press \"New\"."},
        {kcConfigChooser::ID_OK, "&Setup >>",
         "No database is set up yet: press \"Setup >>\", then \"New\"."},
    };
    // The order of the rows matters: the second starts in the setup mode that the first has
    // entered.
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.button);
        // Read anew in each round, as a changed label may move the buttons. The mouse needs screen
        // coordinates and aims at the middle: x 100 and width 80 give 140.
        const wxRect button = chooser.FindWindow(mode.press)->GetScreenRect();
        wxUIActionSimulator mouse;
        mouse.MouseMove(button.x + button.width / 2, button.y + button.height / 2);
        testing_support::PumpEvents(100);
        mouse.MouseClick();
        // The click only queues events; the label and hint change once they have been handled.
        testing_support::PumpEvents(300);
        EXPECT_EQ(Label(chooser, kcConfigChooser::ID_SETUP), mode.button);
        EXPECT_EQ(hint->GetLabel().ToStdString(), mode.hint);
        EXPECT_TRUE(hint->IsShown());
    }
    chooser.Hide();
}
