/*
 * Steps through grid cells in device pixels: Place moves the cursor and folds a finished row into
 * the totals, while CountRecord keeps a separate tally for the page limit, so a record without a
 * cell still counts.
 */
#include "engine/gridCursor.h"

#include "engine/layoutMath.h"

#include <algorithm>

namespace layout {

GridCursor::GridCursor(const wxPoint& originPx, int columns, double columnStepPx, double rowGapPx,
                       long recordsPerPage)
    : m_left(originPx.x), m_columns(std::max(1, columns)), m_columnStep(columnStepPx),
      m_rowGap(rowGapPx), m_recordsPerPage(recordsPerPage), m_x(originPx.x), m_y(originPx.y)
{
}

void GridCursor::Place(double heightPx)
{
    m_tallest = std::max(m_tallest, heightPx);
    m_x = ToPx(m_x + m_columnStep);
    if (++m_column > m_columns) {
        m_column = 1;
        m_x = m_left;
        m_y = ToPx(m_y + m_tallest + m_rowGap);
        m_rowsHeight += m_tallest;
        m_tallest = 0;
    }
}

double GridCursor::Height() const
{
    // Column 1 means the current row is still empty, because Place wraps as soon as a row is full.
    return m_column > 1 ? m_rowsHeight + m_tallest : m_rowsHeight;
}

bool GridCursor::CountRecord()
{
    ++m_counted;
    return PageFull();
}

bool GridCursor::PageFull() const { return layout::PageFull(m_recordsPerPage, m_counted); }

}  // namespace layout
