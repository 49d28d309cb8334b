#pragma once
// Finding a saved database profile by its Title, straight from the settings store (no
// window, no chooser): the batch run's counterpart of picking it in "Choose Database".

#include "db/kcProfile.h"

#include <wx/string.h>

class wxConfigBase;

// The first profile under "/Databases" whose Title is exactly `title`, and its number; false
// when none is.
bool FindProfileByTitle(wxConfigBase& store, const wxString& title, kcProfile* profile,
                        unsigned* number = nullptr);
