/*
 * Loads a file into memory with one read; an empty file succeeds without reading, and a short read
 * counts as failure.
 */
#include "delivery/ftpUpload.h"

#include <wx/file.h>

bool ReadWholeFile(const wxString& path, std::vector<char>& bytes)
{
    bytes.clear();
    wxFile file;
    if (!file.Open(path, wxFile::read))
        return false;
    const wxFileOffset length = file.Length();
    if (length < 0)
        return false;
    bytes.resize(static_cast<size_t>(length));
    return length == 0 || file.Read(bytes.data(), bytes.size()) == static_cast<ssize_t>(length);
}
