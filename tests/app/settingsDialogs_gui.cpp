// The settings dialogs of the shell: the mail server with the private CA file, and the Save
// dialog's CSV byte order mark check box.

#include "app/KAVOMailSettings.h"
#include "app/kfSaveDialog.h"
#include "app/myConfig.h"
#include "delivery/krCurl.h"
#include "delivery/krMail.h"
#include "tests/app/appTest.h"
#include "tests/support/command.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include <map>
#include <sys/stat.h>

using app_test::Click;
using app_test::ExpectWith;
using testing_support::LogRecorder;

namespace {

class SettingsDialogs : public ::testing::Test {
protected:
    void SetUp() override { testing_support::ResetSettings(); }
    void TearDown() override { testing_support::ResetSettings(); }
};

using Fields = std::map<std::string, wxString>;

wxTextCtrl* Field(wxWindow* dialog, const std::string& key)
{
    auto* field = wxDynamicCast(dialog->FindWindow(key), wxTextCtrl);
    EXPECT_NE(field, nullptr) << key;
    return field;
}

// What the dialog shows, field by field (the security choice as its text).
Fields Shown(KAVOMailSettings* dialog)
{
    Fields shown;
    for (const char* key : {"Host", "Port", "User", "Password", "Sender", kTlsCaFileKey})
        if (wxTextCtrl* field = Field(dialog, key))
            shown[key] = field->GetValue();
    if (auto* security = wxDynamicCast(dialog->FindWindow("Security"), wxChoice))
        shown["Security"] = security->GetStringSelection();
    return shown;
}

// What choosing `entry` does.
void Choose(wxChoice* choice, const wxString& entry)
{
    ASSERT_NE(choice, nullptr);
    choice->SetStringSelection(entry);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(choice->GetSelection());
    event.SetString(entry);
    choice->GetEventHandler()->ProcessEvent(event);
}

// Opens the dialog, notes what it shows, types `typed` into it and presses Save.
Fields SaveMailSettings(const Fields& typed)
{
    Fields shown;
    wxTEST_DIALOG({ KAVOMailSettings dialog(nullptr, myConfig::Get()); },
                  ExpectWith<KAVOMailSettings>([&](KAVOMailSettings* dialog) {
                      shown = Shown(dialog);
                      EXPECT_TRUE(Field(dialog, "Password")->HasFlag(wxTE_PASSWORD));
                      for (const auto& [key, value] : typed) {
                          if (key == "Security")
                              Choose(wxDynamicCast(dialog->FindWindow(key), wxChoice), value);
                          else if (wxTextCtrl* field = Field(dialog, key))
                              field->SetValue(value);
                      }
                      Click(dialog, KAVOMailSettings::ID_SAVE);
                      return wxID_OK;
                  }));
    return shown;
}

}  // namespace

TEST_F(SettingsDialogs, MailServerSettingsAreSavedToTheOwnerOnlyFileAndShownAgain)
{
    // Nothing set: the defaults, STARTTLS on port 587.
    const Fields typed = {{"Host", "mail.example.test"},
                          {"Port", "2525"},
                          {"User", "reports"},
                          {"Password", "s3cret:pass@word"},
                          {"Security", "TLS"},
                          {"Sender", "reports@example.test"},
                          {kTlsCaFileKey, "/etc/vexa/private-ca.pem"}};
    LogRecorder log;
    const Fields first = SaveMailSettings(typed);
    EXPECT_EQ(first, (Fields{{"Host", ""},
                             {"Port", "587"},
                             {"User", ""},
                             {"Password", ""},
                             {"Security", "STARTTLS"},
                             {"Sender", ""},
                             {kTlsCaFileKey, ""}}));

    // In the file, readable by its owner only, as a fresh store reads it.
    struct stat st {};
    ASSERT_EQ(::stat(myConfig::FilePath().fn_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    {
        myConfig fresh;
        const krMailServer s = ReadMailServer(fresh);
        EXPECT_EQ(s.host, "mail.example.test");
        EXPECT_EQ(s.port, 2525);
        EXPECT_EQ(s.user, "reports");
        EXPECT_EQ(s.password, "s3cret:pass@word");
        EXPECT_EQ(s.security, krMailServer::Security::kTls);
        EXPECT_EQ(s.sender, "reports@example.test");
        fresh.SetPath("/");
        EXPECT_EQ(fresh.Read(kTlsCaFileKey, wxString()), "/etc/vexa/private-ca.pem");
    }

    // Opened again, it shows what was saved; an emptied port is the default of the security.
    const Fields second = SaveMailSettings({{"Port", ""}, {"Security", "STARTTLS"}});
    EXPECT_EQ(second, typed);
    EXPECT_EQ(ReadMailServer(*myConfig::Get()).port, 587);
    for (const wxString& message : log.Messages())
        EXPECT_EQ(message.Find("s3cret"), wxNOT_FOUND) << message;
}

TEST_F(SettingsDialogs, TheUsualPortFollowsTheSecurityButAPortOfTheUsersOwnStays)
{
    wxTEST_DIALOG({ KAVOMailSettings dialog(nullptr, myConfig::Get()); },
                  ExpectWith<KAVOMailSettings>([&](KAVOMailSettings* dialog) {
                      auto* security = wxDynamicCast(dialog->FindWindow("Security"), wxChoice);
                      wxTextCtrl* port = Field(dialog, "Port");
                      Choose(security, "TLS");
                      EXPECT_EQ(port->GetValue(), "465");
                      Choose(security, "STARTTLS");
                      EXPECT_EQ(port->GetValue(), "587");
                      port->SetValue("2525");
                      Choose(security, "TLS");
                      EXPECT_EQ(port->GetValue(), "2525");
                      return wxID_CANCEL;
                  }));
}

TEST_F(SettingsDialogs, APortThatIsNoPortIsRefusedAndNothingIsSaved)
{
    for (const char* port : {"smtp", "0", "65536"}) {
        SCOPED_TRACE(port);
        wxString told;
        int ended = -1;
        wxTEST_DIALOG({ KAVOMailSettings dialog(nullptr, myConfig::Get()); },
                      ExpectWith<KAVOMailSettings>([&](KAVOMailSettings* dialog) {
                          Field(dialog, "Host")->SetValue("mail.example.test");
                          Field(dialog, "Port")->SetValue(port);
                          wxTEST_DIALOG(Click(dialog, KAVOMailSettings::ID_SAVE),
                                        ExpectWith<wxMessageDialog>([&](wxMessageDialog* box) {
                                            told = box->GetMessage();
                                            return wxID_OK;
                                        }));
                          // The dialog stays open for the port to be put right.
                          ended = dialog->GetReturnCode();
                          return wxID_CANCEL;
                      }));
        EXPECT_EQ(told, "The port must be a number from 1 to 65535.");
        EXPECT_NE(ended, wxID_OK);
        EXPECT_EQ(ReadMailServer(*myConfig::Get()).host, "");
    }
}

namespace {
// The Save dialog with its extra controls built as the native dialog builds them when it is
// shown, and taken back as it takes them when the user accepts.
class OpenedSaveDialog : public kfSaveDialog {
public:
    using kfSaveDialog::kfSaveDialog;
    void Build() { CreateExtraControl(); }
    void Accept() { TransferDataFromExtraControl(); }
};

wxCheckBox* FindCheckBox(wxWindow* parent, const wxString& label = wxString())
{
    if (!parent)
        return nullptr;
    for (wxWindow* child : parent->GetChildren()) {
        if (auto* box = wxDynamicCast(child, wxCheckBox))
            if (label.empty() || box->GetLabel() == label)
                return box;
        if (wxCheckBox* box = FindCheckBox(child, label))
            return box;
    }
    return nullptr;
}

wxChoice* FindChoice(wxWindow* parent)
{
    if (!parent)
        return nullptr;
    for (wxWindow* child : parent->GetChildren()) {
        if (auto* choice = wxDynamicCast(child, wxChoice))
            return choice;
        if (wxChoice* choice = FindChoice(child))
            return choice;
    }
    return nullptr;
}

// Changes the control the way a click does.
void Tick(wxCheckBox* box, bool value)
{
    box->SetValue(value);
    wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
    click.SetEventObject(box);
    click.SetInt(value);
    box->GetEventHandler()->ProcessEvent(click);
}

void Choose(wxChoice* choice, int index)
{
    choice->SetSelection(index);
    wxCommandEvent chosen(wxEVT_CHOICE, choice->GetId());
    chosen.SetEventObject(choice);
    chosen.SetInt(index);
    choice->GetEventHandler()->ProcessEvent(chosen);
}
}  // namespace

// Beside the byte order mark: the separator of a CSV file's fields (the comma unless another
// is chosen) and whether its queries' records start with their column names.
TEST_F(SettingsDialogs, TheSaveDialogKeepsItsCsvSeparatorAndHeaderChoicesAsAccepted)
{
    struct Case {
        int separator;  // -1: left as it is
        bool noHeader;
        const char* expectedSeparator;
    } cases[] = {{-1, false, ","}, {2, true, "\t"}, {1, false, ";"}, {3, true, "|"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedSeparator);
        OpenedSaveDialog dialog(nullptr);
        dialog.Build();
        wxChoice* choice = FindChoice(dialog.GetExtraControl());
        wxCheckBox* noHeader = FindCheckBox(dialog.GetExtraControl(),
                                            kfSaveDialog::kNoHeaderLabel);
        ASSERT_NE(choice, nullptr);
        ASSERT_NE(noHeader, nullptr);
        ASSERT_EQ(choice->GetCount(), WXSIZEOF(kfSaveDialog::kSeparators));
        EXPECT_EQ(choice->GetString(0), kfSaveDialog::kSeparators[0].label);
        EXPECT_EQ(choice->GetSelection(), 0);
        EXPECT_FALSE(noHeader->GetValue());
        if (c.separator >= 0)
            Choose(choice, c.separator);
        if (c.noHeader)
            Tick(noHeader, true);
        EXPECT_EQ(dialog.CsvSeparator(), ",");  // nothing is taken before the dialog is accepted
        EXPECT_TRUE(dialog.CsvHeader());
        dialog.Accept();
        EXPECT_EQ(dialog.CsvSeparator(), c.expectedSeparator);
        EXPECT_EQ(dialog.CsvHeader(), !c.noHeader);
        EXPECT_FALSE(dialog.ByteOrderMark());
    }
}

TEST_F(SettingsDialogs, TheSaveDialogKeepsItsByteOrderMarkCheckBoxAsAccepted)
{
    for (const bool checked : {true, false}) {
        SCOPED_TRACE(checked);
        OpenedSaveDialog dialog(nullptr);
        EXPECT_EQ(dialog.GetMessage(), "Save report to where ?");
        dialog.Build();
        wxCheckBox* box = FindCheckBox(dialog.GetExtraControl());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetLabel(), kfSaveDialog::kByteOrderMarkLabel);
        EXPECT_FALSE(box->GetValue());
        // Ticked (and for the second round ticked and unticked again) the way a click does.
        for (const bool value :
             checked ? std::vector<bool>{true} : std::vector<bool>{true, false}) {
            box->SetValue(value);
            wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
            click.SetEventObject(box);
            click.SetInt(value);
            box->GetEventHandler()->ProcessEvent(click);
        }
        EXPECT_FALSE(dialog.ByteOrderMark());  // nothing is taken before the dialog is accepted
        dialog.Accept();
        EXPECT_EQ(dialog.ByteOrderMark(), checked);
    }
}
