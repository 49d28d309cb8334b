/*
 * Copies the cells of a stored result, row after row, into one byte block with an offset and a
 * length per cell. The client library's result is kept beside it, and both sit behind shared
 * pointers, so a holder from Share outlives Clear.
 */
#include "db/kcKeptRows.h"

#include "db/kcCursor.h"

#include <mysql.h>

bool kcKeptRows::Keep(kcResult& rows, std::size_t mostBytes)
{
    if (!rows || rows.m_streamedBy || rows.m_table || rows.m_sharedRes || !rows.Rewind())
        return false;
    auto table = std::make_shared<kcRowTable>();
    const unsigned columns = rows.FieldCount();
    table->fieldCount = columns;
    while (rows.Next()) {
        for (unsigned i = 0; i < columns; ++i) {
            std::size_t length = 0;
            const char* bytes = rows.RawField(i, &length);
            if (rows.IsNull(i)) {
                table->offsets.push_back(kcRowTable::kNull);
                table->lengths.push_back(0);
                continue;
            }
            // The extra byte is the closing zero: with a limit of 10, two cells of 4 bytes just
            // fit. NULL cells cost nothing.
            if (table->bytes.size() + length + 1 > mostBytes) {
                rows.Rewind();
                return false;
            }
            table->offsets.push_back(table->bytes.size());
            table->lengths.push_back(static_cast<unsigned long>(length));
            table->bytes.insert(table->bytes.end(), bytes, bytes + length);
            table->bytes.push_back('\0');
        }
    }
    // Only the metadata of the client library's copy is used from here on.
    m_res.reset(rows.m_res, mysql_free_result);
    // Ownership has moved to m_res, so the pointer must be gone before Free, or the result would
    // be released twice.
    rows.m_res = nullptr;
    rows.Free();
    m_table = std::move(table);
    return true;
}

kcResult kcKeptRows::Share() const
{
    if (!m_table)
        return kcResult();
    kcResult result(m_res.get());
    result.m_sharedRes = m_res;
    result.m_table = m_table;
    return result;
}

void kcKeptRows::Clear()
{
    m_table.reset();
    m_res.reset();
}
