#pragma once
// Reading back the file a send uploads (the upload itself is delivery/krCurl).

#include <wx/string.h>

#include <vector>

// The whole file, or false when it cannot be read.
bool ReadWholeFile(const wxString& path, std::vector<char>& bytes);
