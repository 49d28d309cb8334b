#pragma once
// Finding a saved database profile by its Title, straight from the settings store (no
// window, no chooser): the batch run's counterpart of picking it in "Choose Database".

#include <wx/string.h>

class wxConfigBase;

struct BatchProfile {
    unsigned number = 0;
    wxString title, host, port, database, user, pass;
};

// The first profile under "/Databases" whose Title is exactly `title`; false when none is.
bool FindProfileByTitle(wxConfigBase& store, const wxString& title, BatchProfile* profile);

// The port as the connection takes it: the whole text as an unsigned decimal number, 0 when
// it is anything else (empty, a blank, a sign, a letter).
unsigned ProfilePort(const wxString& text);
