#pragma once
// A JPEG picture held in the `image` column of one table row. It is an image in its own
// right: callers measure, scale and draw it like any wxImage.

#include <wx/image.h>

#include <iosfwd>

class kcDatabase;
class kcResult;

class kcPicture : public wxImage {
public:
    // Empty, for decoding a column of a result row with LoadField.
    kcPicture() = default;
    // Empty and bound to one row; nothing is read until Load.
    kcPicture(kcDatabase* db, const wxString& table, unsigned id);

    // Reads and decodes the bound row's picture. False only without a connection; a missing
    // or undecodable picture leaves the image invalid (test IsOk before drawing).
    bool Load();
    // Decodes the JPEG bytes of one column of the current row; true when the image is valid.
    bool LoadField(kcDatabase* db, const kcResult& result, unsigned column);
    // Stores the image as JPEG into the bound row, which must exist.
    bool Save();

    void Dump(std::ostream& out) const;

private:
    bool Decode(const unsigned char* bytes, size_t size);

    kcDatabase* m_db = nullptr;
    wxString m_table;
    unsigned m_id = 0;
};
