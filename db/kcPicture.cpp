#include "db/kcPicture.h"

#include "db/kcDatabase.h"

#include <wx/log.h>
#include <wx/mstream.h>

#include <ostream>
#include <vector>

kcPicture::kcPicture(kcDatabase* db, const wxString& table, unsigned id)
    : m_db(db), m_table(table), m_id(id)
{
}

bool kcPicture::Decode(const unsigned char* bytes, size_t size)
{
    Destroy();
    if (size == 0)
        return false;
    wxMemoryInputStream in(bytes, size);
    // Bytes that are no JPEG make the handler complain through the log; callers only need
    // to know that there is no picture.
    wxLogNull quiet;
    return LoadFile(in, wxBITMAP_TYPE_JPEG) && IsOk();
}

bool kcPicture::Load()
{
    if (!m_db)
        return false;
    std::vector<unsigned char> bytes;
    m_db->QueryBlob(wxString::Format("select image from %s where id=%u",
                                     kcDatabase::QuoteName(m_table), m_id),
                    bytes);
    Decode(bytes.data(), bytes.size());
    return true;
}

bool kcPicture::LoadField(kcDatabase* db, const kcResult& result, unsigned column)
{
    std::vector<unsigned char> bytes;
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

bool kcPicture::Save()
{
    if (!m_db)
        return false;
    wxMemoryOutputStream out;
    if (IsOk())
        SaveFile(out, wxBITMAP_TYPE_JPEG);
    std::vector<unsigned char> bytes(out.GetSize());
    if (!bytes.empty())
        out.CopyTo(bytes.data(), bytes.size());
    m_db->SetBlob(m_table, "image", m_id, bytes.data(), bytes.size());
    return true;
}

void kcPicture::Dump(std::ostream& out) const
{
    out << "Dump : kcPicture\n";
}
