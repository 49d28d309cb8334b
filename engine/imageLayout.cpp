// Image layout: the JPEG picture in the first column of every record, in a grid of cells.

#include "engine/krRunner.h"

#include "db/kcDatabase.h"
#include "engine/gridCursor.h"
#include "engine/layoutMath.h"
#include "db/kcPicture.h"

#include <wx/log.h>

#include <cmath>
#include <cstddef>
#include <string>

using layout::ToPx;

namespace {
// Decoded pictures a run keeps for its pages, in pixels in all (about 4 bytes each).
constexpr long long kMostKeptPicturePixels = 4 << 20;
}  // namespace

const wxImage* krRunner::PictureOf(const kcResult& rows, kcPicture& picture)
{
    std::size_t length = 0;
    const char* bytes = rows.RawField(0, &length);
    const std::string_view key(bytes ? bytes : "", bytes ? length : 0);
    const auto known = m_keptPictures.find(key);
    if (known != m_keptPictures.end())
        return &known->second;
    if (!picture.LoadField(m_db, rows, 0))
        return nullptr;
    // Past the limit pictures are decoded for each use, as they always were.
    const long long pixels = static_cast<long long>(picture.GetWidth()) * picture.GetHeight();
    if (m_keptPicturePixels + pixels > kMostKeptPicturePixels)
        return &picture;
    m_keptPicturePixels += pixels;
    return &m_keptPictures.emplace(std::string(key), picture).first->second;
}

void krRunner::DrawImages(const krQueryLayout& values, wxDC& dc, const wxRect& boxPx, int page)
{
    const double heightIn = values.heightIn;
    const double widthIn = values.widthIn;
    const int vSpacing = ToPx(values.vSpacing);
    int recordsPerRow = layout::RecordsPerRow(values.recordsPerRow);
    const long recordsPerPage = values.recordsPerPage;
    if (!(widthIn > 0) || !(heightIn > 0))
        return;
    // Device pixels per picture pixel, a picture pixel being 1/m_screenPPI inch.
    double scale = boxPx.height / heightIn / m_screenPPI;
    if (!(scale > 0) || !std::isfinite(scale))
        return;

    // Both passes walk the same rows, read once.
    kcResult rows = ReadPageRows(values, page);
    if (!rows || !PagedRowsFit(values, rows, true))
        return;

    // Measuring pass: the height of the grid in picture pixels. A picture that does not
    // decode takes no cell but counts toward the page.
    long recordCount = 0;
    double gridHeight = 0;
    {
        layout::GridCursor measure(wxPoint(0, 0), recordsPerRow, 0, 0, recordsPerPage);
        while (rows.Next()) {
            kcPicture decoded;
            if (const wxImage* picture = PictureOf(rows, decoded))
                measure.Place(picture->GetHeight());
            if (measure.CountRecord())
                break;
        }
        gridHeight = measure.Height();
        recordCount = measure.Counted();
    }
    if (gridHeight > 0 && gridHeight * scale > boxPx.height)
        scale = boxPx.height / gridHeight;
    if (recordCount > 0 && recordCount < recordsPerRow)
        recordsPerRow = static_cast<int>(recordCount);
    const double cellWidthPx = boxPx.width / widthIn *
                               layout::CellWidth(widthIn, recordsPerRow, vSpacing);

    rows.Rewind();
    layout::GridCursor cell(boxPx.GetPosition(), recordsPerRow, boxPx.width / recordsPerRow, 0,
                            recordsPerPage);
    while (rows.Next()) {
        if (cell.PageFull()) {
            m_morePages = true;
            break;
        }
        cell.CountRecord();
        kcPicture decoded;
        const wxImage* found = PictureOf(rows, decoded);
        if (!found) {
            decoded.ReportTooLarge(wxString::Format("of query '%s', page %d, record %ld",
                                                    values.name, page, cell.Counted()));
            continue;
        }
        const wxImage& picture = *found;
        const int pictureWidth = picture.GetWidth(), pictureHeight = picture.GetHeight();
        const int scaledWidthPx = ToPx(pictureWidth * scale);
        const int scaledHeightPx = ToPx(pictureHeight * scale);
        // A picture wider than its cell is drawn narrower and proportionally lower.
        const double drawScale = scaledWidthPx > cellWidthPx ? cellWidthPx / scaledWidthPx * scale
                                                             : scale;
        // A spacing wider than the column pitch leaves no cell to draw into.
        if (cellWidthPx > 0)
            DrawImagePart(picture, dc, wxRect(0, 0, pictureWidth, pictureHeight),
                          wxRect(cell.X(), cell.Y(), ToPx(pictureWidth * drawScale),
                                 ToPx(pictureHeight * drawScale)));
        // A shrunk picture still reserves its unshrunk height.
        cell.Place(scaledHeightPx);
    }
}
