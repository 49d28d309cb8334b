/*
 * A modal dialog over the profile store in which a row's position in the list is the profile's
 * number. Connect() runs it, the handlers end it with the selected row as the result, and
 * Connect() then reads that profile, makes it current and opens the connection. One flag, m_setup,
 * gives the same buttons a second role: while it is set they leave setup, create, edit and delete
 * instead of choosing and quitting. After a change to the store the list is filled again to bring
 * rows and numbers back in step.
 */
#include "app/kcConfigChooser.h"

#include "app/kcConfigEdit.h"
#include "db/kcDatabase.h"
#include "db/kcProfile.h"
#include "resources/images.h"

#include <wx/button.h>
#include <wx/config.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <ostream>

namespace {
// wxTRANSLATE only marks these texts for the catalogue; they are translated by wxGetTranslation at
// each use, since a constant is set before any locale is loaded.
const char* const kChooseTitle = wxTRANSLATE("Choose Database");
const char* const kSetupTitle = wxTRANSLATE("Database Setup");
// Each names a button the dialog shows in its mode.
const char* const kChooseHint = wxTRANSLATE(
    "No database is set up yet: press \"Setup >>\", then \"New\".");
const char* const kSetupHint = wxTRANSLATE("No database is set up yet: press \"New\".");
}  // namespace

wxBEGIN_EVENT_TABLE(kcConfigChooser, wxDialog)
    EVT_BUTTON(kcConfigChooser::ID_OK, kcConfigChooser::OnOk)
    EVT_BUTTON(kcConfigChooser::ID_SETUP, kcConfigChooser::OnSetup)
    EVT_BUTTON(kcConfigChooser::ID_EDIT, kcConfigChooser::OnEdit)
    EVT_BUTTON(kcConfigChooser::ID_QUIT, kcConfigChooser::OnQuit)
    EVT_LIST_ITEM_ACTIVATED(kcConfigChooser::ID_LIST, kcConfigChooser::OnActivated)
    EVT_CLOSE(kcConfigChooser::OnClose)
wxEND_EVENT_TABLE()

kcConfigChooser::kcConfigChooser(wxWindow* parent, wxConfigBase& store)
    : wxDialog(parent, wxID_ANY, wxGetTranslation(kChooseTitle), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_store(&store)
{
    // Room for four profiles side by side with their titles; the dialog grows with the user.
    m_list = new wxListCtrl(this, ID_LIST, wxDefaultPosition, wxSize(480, 130),
                            wxLC_ICON | wxLC_SINGLE_SEL);
    auto* images = new wxImageList(64, 64, true, 1);
    images->Add(GetBuiltinBitmap("buttonDatabase", wxSize(64, 64)));
    // AssignImageList hands the images over to the list control, which deletes them; SetImageList
    // would leave that to this class.
    m_list->AssignImageList(images, wxIMAGE_LIST_NORMAL);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_ok = new wxButton(this, ID_OK, _("&Ok"));
    m_setupButton = new wxButton(this, ID_SETUP, _("&Setup >>"));
    m_edit = new wxButton(this, ID_EDIT, _("&Edit"));
    m_quitButton = new wxButton(this, ID_QUIT, _("&Quit"));
    for (wxButton* b : {m_ok, m_setupButton, m_edit, m_quitButton})
        buttons->Add(b, 0, wxALL, 5);
    m_edit->Hide();

    m_hint = new wxStaticText(this, wxID_ANY, wxGetTranslation(kChooseHint));
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(m_list, 1, wxEXPAND);
    box->Add(m_hint, 0, wxALL, 5);
    box->Add(buttons, 0);
    SetSizerAndFit(box);

    // Escape would end the dialog with a result that names no profile; the ways out are a
    // chosen profile and "&Quit" (the close box acts as "&Quit").
    SetEscapeId(wxID_NONE);
    m_store->SetPath(profiles::kGroup);
    FillList();
    // Before start-up is over the frame is not shown yet and has no place to centre on.
    if (parent && parent->IsShown())
        CentreOnParent(wxBOTH);
    else
        CentreOnScreen(wxBOTH);
    m_ok->SetDefault();
    m_ok->SetFocus();
}

kcConfigChooser::~kcConfigChooser() = default;

std::unique_ptr<kcDatabase> kcConfigChooser::Connect()
{
    m_store->SetPath(profiles::kGroup);
    const int result = ShowModal();
    // m_quit has to be tested on its own, because Quit() ends the dialog with 0, which is also the
    // row of the first profile. The upper bound turns away a result that is no row: with three
    // profiles, 3 and above give null.
    if (m_quit || result < 0 || static_cast<unsigned>(result) >= profiles::Count(*m_store))
        return nullptr;
    const kcProfile p = profiles::Read(*m_store, static_cast<unsigned>(result));
    profiles::SetCurrent(p);
    auto db = std::make_unique<kcDatabase>(p.host, p.database, p.user, p.pass,
                                           profiles::ParsePort(p.port),
                                           profiles::ParseTimeout(p.timeout));
    // A failed connection is still returned, so that the caller can read its error; the bell is
    // the only sign given here.
    if (!db->IsConnected())
        wxBell();
    return db;
}

wxString kcConfigChooser::GetProfileTitle() { return profiles::Current().title; }

void kcConfigChooser::FillList()
{
    m_list->DeleteAllItems();
    const unsigned count = profiles::Count(*m_store);
    // Each title goes in at the top, so the profiles are taken from last to first: of three, 2, 1
    // and 0 are inserted and end up as rows 0, 1 and 2. The test comes before the decrement, so a
    // count of 0 ends the loop without the unsigned number wrapping.
    for (unsigned n = count; n-- > 0;)
        m_list->InsertItem(0, profiles::Read(*m_store, n).title, 0);
    if (m_hint->IsShown() != (count == 0)) {
        m_hint->Show(count == 0);
        Layout();
    }
    // Emptying the list dropped the selection; the first row is selected so that the buttons have
    // a profile to act on.
    if (count > 0)
        m_list->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

// The selected row, which is also the profile number, or -1 when nothing is selected; callers
// check for that before casting to unsigned.
long kcConfigChooser::Selection() const
{
    return m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

// Only labels and visibility change here. The button ids stay the same, so each handler looks at
// m_setup to know which role its button has.
void kcConfigChooser::SetSetupMode(bool setup)
{
    m_setup = setup;
    SetTitle(wxGetTranslation(setup ? kSetupTitle : kChooseTitle));
    m_setupButton->SetLabel(setup ? _("&New") : _("&Setup >>"));
    m_quitButton->SetLabel(setup ? _("&Delete") : _("&Quit"));
    m_edit->Show(setup);
    m_hint->SetLabel(wxGetTranslation(setup ? kSetupHint : kChooseHint));
    Layout();
    // The shown or hidden Edit button changes the room needed, so the window's size and minimum
    // size are worked out again.
    GetSizer()->SetSizeHints(this);
}

void kcConfigChooser::Quit()
{
    m_quit = true;
    EndDialog(0);
}

void kcConfigChooser::OnOk(wxCommandEvent&)
{
    // In setup mode this button only leads back to choosing; a second press is needed to connect.
    if (m_setup) {
        SetSetupMode(false);
        FillList();
        return;
    }
    const long selected = Selection();
    if (selected < 0) {
        wxBell();
        return;
    }
    EndDialog(static_cast<int>(selected));
}

void kcConfigChooser::OnSetup(wxCommandEvent&)
{
    if (!m_setup) {
        SetSetupMode(true);
        return;
    }
    // The count is the first unused number: with profiles 0 to 2 the new one is edited as 3. The
    // editor is modal inside its constructor, so the store is up to date when the list is
    // refilled.
    kcConfigEdit edit(profiles::Count(*m_store), this, m_store);
    FillList();
}

void kcConfigChooser::OnEdit(wxCommandEvent&)
{
    const long selected = Selection();
    if (selected < 0) {
        wxBell();
    } else {
        kcConfigEdit edit(static_cast<unsigned>(selected), this, m_store);
    }
    FillList();
}

void kcConfigChooser::OnQuit(wxCommandEvent&)
{
    if (!m_setup) {
        Quit();
        return;
    }
    // In setup mode this button deletes. The question names the profile as stored, and "No" is its
    // default, so a stray Enter deletes nothing.
    const long selected = Selection();
    if (selected < 0) {
        wxBell();
    } else {
        const wxString question = wxString::Format(
            _("Delete the database profile \"%s\"?\nIts server, user and password are "
              "forgotten; the database itself stays as it is."),
            profiles::Read(*m_store, static_cast<unsigned>(selected)).title);
        if (wxMessageBox(question, _("Delete profile"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING,
                         this) == wxYES)
            profiles::Delete(*m_store, static_cast<unsigned>(selected));
    }
    FillList();
}

void kcConfigChooser::OnActivated(wxListEvent& event)
{
    const long item = event.GetIndex();
    if (item < 0)
        return;
    // A double click or Enter on a row edits it in setup mode; otherwise it chooses the row at
    // once, without going through OnOk.
    if (m_setup) {
        // The list keeps the old title until the next refill.
        kcConfigEdit edit(static_cast<unsigned>(item), this, m_store);
    } else {
        EndDialog(static_cast<int>(item));
    }
}

// Quits in setup mode too, where the button with the Quit id would delete instead.
void kcConfigChooser::OnClose(wxCloseEvent&) { Quit(); }

void kcConfigChooser::Dump(std::ostream& out) const { out << "Dump : kcConfigChooser\n"; }
