#pragma once
// The rows of a stored result kept for walking again and again: each Share() gives a holder
// of its own that walks the same rows from the first, so that a statement whose rows a run
// needs on every page is sent once. Kept rows take about twice their bytes (the client
// library's copy holds the columns' metadata), so only small results are kept.

#include "db/kcDatabase.h"

#include <cstddef>
#include <memory>

struct kcRowTable;

class kcKeptRows {
public:
    kcKeptRows() = default;

    // Takes over the rows of a stored result when their cells take at most `mostBytes`;
    // `rows` is then empty. False, with `rows` rewound and left as it was, for more bytes, a
    // streamed result or an empty holder.
    bool Keep(kcResult& rows, std::size_t mostBytes);
    explicit operator bool() const { return m_table != nullptr; }
    // A holder over the kept rows, before the first; an empty holder when nothing is kept.
    kcResult Share() const;
    void Clear();

private:
    std::shared_ptr<st_mysql_res> m_res;
    std::shared_ptr<const kcRowTable> m_table;
};
