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
    // Reads a picture file of any format the toolkit reads, unless its header claims too
    // many pixels (then logged with the path); true when the image is valid.
    bool LoadPictureFile(const wxString& path);
    // Stores the image as JPEG into the bound row, which must exist.
    bool Save();

    // The last Load or LoadField found a header claiming more pixels than are decoded
    // (pictureSize::kMaxPixels); the image stayed invalid. Load says so in the log itself.
    bool IsTooLarge() const { return m_claimedWidth > 0; }
    // Logs that the picture called `name` was too large, once per name in this process:
    // pages and previews redrawn again and again must not repeat it.
    void ReportTooLarge(const wxString& name) const;

    void Dump(std::ostream& out) const;

private:
    bool Decode(const unsigned char* bytes, size_t size, wxBitmapType type = wxBITMAP_TYPE_JPEG);

    kcDatabase* m_db = nullptr;
    wxString m_table;
    unsigned m_id = 0;
    unsigned m_claimedWidth = 0, m_claimedHeight = 0;  // of a picture too large to decode
};
