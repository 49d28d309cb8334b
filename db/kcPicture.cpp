/*
 * Gathers picture bytes from a table row, a result column or a disk file and passes them to
 * Decode, which checks the size in the header before the toolkit decodes. A refused size is kept
 * in the claimed width and height, from which the warning is built. Save goes the other way,
 * through a JPEG in memory into the row's blob.
 */
#include "db/kcPicture.h"

#include "db/kcDatabase.h"
#include "db/pictureSize.h"

#include <wx/file.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <ostream>
#include <set>
#include <vector>

kcPicture::kcPicture(kcDatabase* db, const wxString& table, unsigned id)
    : m_db(db), m_table(table), m_id(id)
{
}

bool kcPicture::Decode(const unsigned char* bytes, size_t size, wxBitmapType type)
{
    // The old image goes first, so that a failed decode leaves an invalid image and not the
    // previous picture.
    Destroy();
    m_claimedWidth = m_claimedHeight = 0;
    if (size == 0)
        return false;
    // The decoder allocates what the header claims before it reads a pixel. A JPEG whose
    // header gives no size cannot be decoded; formats whose header is not read here (TIFF,
    // TGA, ...) go to the toolkit as they are.
    unsigned width = 0, height = 0;
    if (!pictureSize::FromHeader(bytes, size, &width, &height)) {
        if (type == wxBITMAP_TYPE_JPEG)
            return false;
    } else if (!pictureSize::Allowed(width, height)) {
        // A header of 20000 x 20000 claims 400 million pixels against a limit of 64 million. The
        // non-zero width is what IsTooLarge tests.
        m_claimedWidth = width;
        m_claimedHeight = height;
        return false;
    }
    wxMemoryInputStream in(bytes, size);
    // Bytes that are no JPEG make the handler complain through the log; callers only need
    // to know that there is no picture.
    wxLogNull quiet;
    return LoadFile(in, type) && IsOk();
}

bool kcPicture::Load()
{
    if (!m_db)
        return false;
    std::vector<unsigned char> bytes;
    m_db->QueryBlob(wxString::Format("select image from %s where id=%u",
                                     kcDatabase::QuoteName(m_table), m_id),
                    bytes);
    if (!Decode(bytes.data(), bytes.size()) && IsTooLarge())
        ReportTooLarge(wxString::Format("%s %u", m_table, m_id));
    return true;
}

bool kcPicture::LoadField(kcDatabase* db, const kcResult& result, unsigned column)
{
    std::vector<unsigned char> bytes;
    // Without a connection the raw bytes of the column are taken; a null pointer leaves the vector
    // empty, which Decode turns down.
    if (db)
        db->GetBlobField(result, column, bytes);
    else {
        size_t length = 0;
        const char* raw = result.RawField(column, &length);
        if (raw)
            bytes.assign(raw, raw + length);
    }
    return Decode(bytes.data(), bytes.size());
}

bool kcPicture::LoadPictureFile(const wxString& path)
{
    Destroy();
    wxFile file;
    {
        wxLogNull quiet;
        if (!file.Open(path))
            return false;
    }
    const wxFileOffset length = file.Length();
    // A failed length query gives -1, which as a size_t would ask for an enormous buffer.
    if (length <= 0)
        return false;
    std::vector<unsigned char> bytes(static_cast<size_t>(length));
    if (file.Read(bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        return false;
    if (!Decode(bytes.data(), bytes.size(), wxBITMAP_TYPE_ANY) && IsTooLarge())
        ReportTooLarge(path);
    return IsOk();
}

bool kcPicture::Save()
{
    if (!m_db)
        return false;
    wxMemoryOutputStream out;
    // An invalid image writes nothing to the stream, so SetBlob is then called with zero bytes.
    if (IsOk())
        SaveFile(out, wxBITMAP_TYPE_JPEG);
    std::vector<unsigned char> bytes(out.GetSize());
    if (!bytes.empty())
        out.CopyTo(bytes.data(), bytes.size());
    m_db->SetBlob(m_table, "image", m_id, bytes.data(), bytes.size());
    return true;
}

void kcPicture::ReportTooLarge(const wxString& name) const
{
    static std::set<wxString> reported;
    // The size test comes first, so that a call for a picture that was not refused does not use up
    // the name's single warning.
    if (!IsTooLarge() || !reported.insert(name).second)
        return;
    wxLogWarning("Picture %s not drawn: it claims %u x %u pixels, more than %.0f", name,
                 m_claimedWidth, m_claimedHeight, pictureSize::kMaxPixels);
}

void kcPicture::Dump(std::ostream& out) const { out << "Dump : kcPicture\n"; }
