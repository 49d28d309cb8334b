/*
 * Turns drawing on a wxDC into a PDF file, one page at a time. The document picks one of two
 * routes when it is made: cairo's PDF surface writes the file itself, or krPdfWriter writes it
 * while a cairo surface whose output is dropped supplies coordinates, paths and font metrics.
 * BeginPage hands out a page DC, which checks for a writer in its drawing methods and either
 * defers to wxGCDCImpl or converts to device pixels and calls the writer. The DC borrows the
 * writer, the shape cache and the set of messages from the document, so it is destroyed before
 * them. Close finishes and commits the file; a document destroyed without Close is discarded.
 */
#include "output/pdf/krPdfDocument.h"

#include "output/headless.h"
#include "output/krOutputFile.h"
#include "output/pdf/krPdfGlyphSink.h"
#include "output/pdf/krPdfWriter.h"
#include "output/shaping/krShapeCache.h"

#include <wx/bitmap.h>
#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <wx/font.h>
#include <wx/fontutil.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/log.h>

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr double kPointsPerInch = 72.0;
// Pango sizes fonts for 96 pixels per inch; drawing in 96ths of an inch onto a surface
// measured in points keeps every text extent what it is on a memory DC.
constexpr double kPointsPerPixel = kPointsPerInch / krPdfDocument::kPixelsPerInch;

// Channels go from 0..255 to 0..1, so 255 becomes 1.0 and 51 becomes 0.2; the division is by a
// double because an integer one would give only 0 or 1.
krPdfWriter::Rgba RgbaOf(const wxColour& c)
{
    return {c.Red() / 255.0, c.Green() / 255.0, c.Blue() / 255.0, c.Alpha() / 255.0};
}

// A box the toolkit may give with a negative width or height, from its top-left corner.
template <class T>
void UprightBox(T& x, T& y, T& width, T& height)
{
    // The corner moves before the sign is turned: x = 100 with width = -30 becomes x = 70 with
    // width = 30.
    if (width < 0) {
        x += width;
        width = -width;
    }
    if (height < 0) {
        y += height;
        height = -height;
    }
}

// What a page of our writer cannot do, told once a document.
const char* const kNoFloodFill = "A flood fill cannot be drawn on a PDF page; it was left out";
const char* const kNoPixels = "Colours cannot be read back from a PDF page";
const char* const kNoCopy =
    "Only a picture's device context can be copied onto a PDF page; another was left out";
const char* const kNoConcentricGradient =
    "A concentric gradient cannot be drawn on a PDF page; it was left out";
const char* const kOnlyCopyMode =
    "A PDF page draws only by covering what is below; another drawing mode was drawn so";
const char* const kPlainPatterns = "A PDF page draws patterned pens and brushes in plain colour";

// A graphics-context DC that knows its page size. Made over a native cairo context the
// toolkit's DC reports 0 x 0, and DestroyClippingRegion then clips to that: everything
// drawn after it would vanish.
//
// With a writer, the context is one of a PDF surface that writes nothing: it keeps the
// toolkit's coordinates, fonts and metrics, and what the page shows goes to the writer.
class PdfDCImpl : public wxGCDCImpl {
public:
    // The DC takes over `context` but only borrows `writer`, `shapes` and `told`, which must
    // outlive it. A null writer means that cairo's own surface writes the file, and the toolkit's
    // methods are then used.
    PdfDCImpl(wxDC* owner, wxGraphicsContext* context, const wxSize& sizePx, krPdfWriter* writer,
              krShapeCache* shapes, std::set<std::string>* told)
        : wxGCDCImpl(owner, context), m_sizePx(sizePx), m_writer(writer),
          m_documentShapes(shapes), m_told(told)
    {
    }

    ~PdfDCImpl() override
    {
        // Clips still open at the end of the page are taken off here, so that the writer's pushes
        // and pops balance before the document ends the page.
        if (m_writer)
            PopClips();
    }

    // Null when the document has no cache of its own; the private cache that Shapes() makes in
    // that case is not given out.
    krShapeCache* DocumentShapes() const { return m_documentShapes; }

    void Clear() override
    {
        if (!m_writer) {
            wxGCDCImpl::Clear();
            return;
        }
        // The rectangle is the whole page in device pixels, so the origin and scale set on the DC
        // play no part. A transparent or missing background brush leaves the page as it is.
        if (m_backgroundBrush.IsOk() && m_backgroundBrush.GetStyle() != wxBRUSHSTYLE_TRANSPARENT)
            m_writer->FillRect(0, 0, m_sizePx.x, m_sizePx.y,
                               RgbaOf(m_backgroundBrush.GetColour()));
    }

    void DestroyClippingRegion() override
    {
        // The base class lifts the clip of the context; the writer keeps its own, one entry for
        // each region set, so all of them have to be popped.
        wxGCDCImpl::DestroyClippingRegion();
        if (m_writer)
            PopClips();
    }

    void SetLogicalFunction(wxRasterOperationMode function) override
    {
        // The base class still records the mode for whoever asks for it; the writer goes on
        // painting over what is below, which is what the message says.
        wxGCDCImpl::SetLogicalFunction(function);
        if (m_writer && function != wxCOPY)
            Unsupported(kOnlyCopyMode);
    }

protected:
    void DoGetSize(int* width, int* height) const override
    {
        // Either pointer may be null when the caller wants one side only.
        if (width)
            *width = m_sizePx.x;
        if (height)
            *height = m_sizePx.y;
    }

    // Shaping a text is most of the cost of a page, and a record's text is measured more
    // than once: by the layout's fitting pass, by its drawing pass, and by DrawText itself
    // (for the bounding box), before it is drawn. One shape serves them all.
    void DoGetTextExtent(const wxString& text, wxCoord* width, wxCoord* height, wxCoord* descent,
                         wxCoord* externalLeading, const wxFont* theFont) const override
    {
        // A null or invalid font means the DC's current one, which is also the font DoDrawText
        // draws with, so measured and drawn sizes agree.
        const wxFont& font = theFont && theFont->IsOk() ? *theFont : m_font;
        // When the cache cannot measure the text it returns false and the toolkit measures it
        // instead.
        if (!Shapes().Extent(font, text, width, height, descent)) {
            wxGCDCImpl::DoGetTextExtent(text, width, height, descent, externalLeading, theFont);
            return;
        }
        // The cache has no external leading to give, so a caller that asks gets 0 and not an unset
        // value.
        if (externalLeading)
            *externalLeading = 0;
    }

    void DoDrawText(const wxString& text, wxCoord x, wxCoord y) override
    {
        if (text.empty())
            return;
        wxCoord width = 0, height = 0;
        if (m_writer) {
            // The background has to be laid first, since whatever is painted later covers it; that
            // takes a measurement before the text is drawn.
            if (m_backgroundMode != wxBRUSHSTYLE_TRANSPARENT && m_textBackgroundColour.IsOk()) {
                DoGetTextExtent(text, &width, &height, nullptr, nullptr, nullptr);
                FillLogicalRect(x, y, width, height, m_textBackgroundColour);
            }
            // The document's cache was made with a glyph sink over the writer, which is how the
            // text reaches the page. Draw also sets the width and height that the bounding box
            // below needs.
            Shapes().Draw(m_font, m_textForegroundColour, text, x, y, &width, &height);
        } else if (m_backgroundMode != wxBRUSHSTYLE_TRANSPARENT ||
                   !Shapes().Draw(m_font, m_textForegroundColour, text, x, y, &width, &height)) {
            // Several lines, a text background and the like: the toolkit's own way.
            wxGCDCImpl::DoDrawText(text, x, y);
            return;
        }
        // Reached only when the shape cache drew the text; the toolkit's own way above returns
        // early and looks after its own bounding box.
        CalcBoundingBox(x, y);
        CalcBoundingBox(x + width, y + height);
    }

    void DoDrawRectangle(wxCoord x, wxCoord y, wxCoord width, wxCoord height) override
    {
        if (!m_writer) {
            wxGCDCImpl::DoDrawRectangle(x, y, width, height);
            return;
        }
        // Needed before the outline is worked out: the half pen widths below are added outwards
        // from a top-left corner.
        UprightBox(x, y, width, height);
        if (m_brush.IsOk() && m_brush.GetStyle() != wxBRUSHSTYLE_TRANSPARENT)
            FillLogicalRect(x, y, width, height, m_brush.GetColour());
        if (m_pen.IsOk() && m_pen.GetStyle() != wxPENSTYLE_TRANSPARENT) {
            // The outline: a pen's width across each edge.
            const double pen = std::max(1, m_pen.GetWidth());
            const wxColour& c = m_pen.GetColour();
            // Four bars centred on the edges, the side ones fitted between top and bottom so that
            // a translucent pen does not darken the corners. For a 100 x 50 box at (10, 10) and a
            // pen of 4, the top bar is 104 x 4 at (8, 8), the bottom one the same at (8, 58), and
            // the sides are 4 x 46 from y = 12, ending at 58.
            FillLogicalRect(x - pen / 2, y - pen / 2, width + pen, pen, c);
            FillLogicalRect(x - pen / 2, y + height - pen / 2, width + pen, pen, c);
            FillLogicalRect(x - pen / 2, y + pen / 2, pen, height - pen, c);
            FillLogicalRect(x + width - pen / 2, y + pen / 2, pen, height - pen, c);
        }
        CalcBoundingBox(x, y);
        CalcBoundingBox(x + width, y + height);
    }

    void DoDrawBitmap(const wxBitmap& bitmap, wxCoord x, wxCoord y, bool useMask) override
    {
        if (!m_writer) {
            wxGCDCImpl::DoDrawBitmap(bitmap, x, y, useMask);
            return;
        }
        if (!bitmap.IsOk())
            return;
        const wxImage image = bitmap.ConvertToImage();
        if (!image.IsOk())
            return;
        const int w = image.GetWidth(), h = image.GetHeight();
        // One picture pixel takes one logical unit, so the picture grows and shrinks with the DC's
        // scale.
        DrawImageInto(image, x, y, w, h);
        CalcBoundingBox(x, y);
        CalcBoundingBox(x + w, y + h);
    }

    void DoSetClippingRegion(wxCoord x, wxCoord y, wxCoord width, wxCoord height) override
    {
        // The clip is set twice: on the context, which keeps the toolkit's record of the clipping
        // box right, and on the writer, which decides what the page shows.
        wxGCDCImpl::DoSetClippingRegion(x, y, width, height);
        if (!m_writer)
            return;
        double left = x, top = y, right = x + width, bottom = y + height;
        ToDevice(left, top);
        ToDevice(right, bottom);
        // A mirrored axis can swap the corners in device pixels, hence the smaller coordinate and
        // the absolute size.
        PushClip(std::min(left, right), std::min(top, bottom), std::fabs(right - left),
                 std::fabs(bottom - top));
    }

    void DoSetDeviceClippingRegion(const wxRegion& region) override
    {
        wxGCDCImpl::DoSetDeviceClippingRegion(region);
        if (!m_writer)
            return;
        // The region is in device pixels already, so nothing is converted. The writer clips to
        // rectangles, and the region's enclosing box stands for it.
        const wxRect box = region.GetBox();
        PushClip(box.x, box.y, box.width, box.height);
    }

    // Lines, curves and shapes: their paths in logical units on the context, then filled with
    // the brush and stroked with the pen on the page.
    void DoDrawLine(wxCoord x1, wxCoord y1, wxCoord x2, wxCoord y2) override
    {
        if (!m_writer) {
            wxGCDCImpl::DoDrawLine(x1, y1, x2, y2);
            return;
        }
        cairo_t* cr = Cairo();
        // A path left on the context would otherwise be painted together with this line.
        cairo_new_path(cr);
        cairo_move_to(cr, x1, y1);
        cairo_line_to(cr, x2, y2);
        PaintPath(false, false);
        CalcBoundingBox(x1, y1);
        CalcBoundingBox(x2, y2);
    }

    void DoDrawLines(int n, const wxPoint points[], wxCoord xoffset, wxCoord yoffset) override
    {
        if (!m_writer) {
            wxGCDCImpl::DoDrawLines(n, points, xoffset, yoffset);
            return;
        }
        // A single point makes no line, and nothing is drawn for it.
        if (n < 2)
            return;
        AddPolygon(n, points, xoffset, yoffset, false);
        PaintPath(false, false);
    }

    void DoDrawPolygon(int n, const wxPoint points[], wxCoord xoffset, wxCoord yoffset,
                       wxPolygonFillMode fillStyle) override
    {
        if (!m_writer) {
            wxGCDCImpl::DoDrawPolygon(n, points, xoffset, yoffset, fillStyle);
            return;
        }
        if (n < 2)
            return;
        AddPolygon(n, points, xoffset, yoffset, true);
        // With the odd-even rule, areas covered an even number of times stay open; otherwise the
        // winding rule decides.
        PaintPath(true, fillStyle == wxODDEVEN_RULE);
    }

    void DoDrawPolyPolygon(int n, const int count[], const wxPoint points[], wxCoord xoffset,
                           wxCoord yoffset, wxPolygonFillMode fillStyle) override
    {
        if (!m_writer) {
            wxGCDCImpl::DoDrawPolyPolygon(n, count, points, xoffset, yoffset, fillStyle);
            return;
        }
        cairo_new_path(Cairo());
        // All polygons go into one path, so that the fill rule sees them together and an inner one
        // can be a hole. `first` steps by the count before `i` moves on: counts {4, 3} read the
        // points from 0 and then from 4. A polygon of fewer than two points is left out, but its
        // points are still stepped over.
        for (int i = 0, first = 0; i < n; first += count[i], ++i)
            if (count[i] >= 2)
                AddPolygon(count[i], points + first, xoffset, yoffset, true, false);
        PaintPath(true, fillStyle == wxODDEVEN_RULE);
    }

    void DoDrawEllipse(wxCoord x, wxCoord y, wxCoord width, wxCoord height) override
    {
        if (!m_writer) {
            wxGCDCImpl::DoDrawEllipse(x, y, width, height);
            return;
        }
        PaintEllipticArc(x, y, width, height, 0, 360, false);
    }

    // Angles in degrees, counter-clockwise from three o'clock, as the toolkit gives them;
    // equal angles draw the whole ellipse.
    void DoDrawEllipticArc(wxCoord x, wxCoord y, wxCoord w, wxCoord h, double sa,
                           double ea) override
    {
        if (!m_writer) {
            wxGCDCImpl::DoDrawEllipticArc(x, y, w, h, sa, ea);
            return;
        }
        // Equal angles become a full turn: 90 and 90 give 90 to 450, which is closed as a whole
        // ellipse. The two radii of a pie are added only when there is a brush to fill it; without
        // one, just the curve is stroked.
        PaintEllipticArc(x, y, w, h, sa, sa == ea ? sa + 360 : ea, Filled() && sa != ea);
    }

    // From (x1, y1) to (x2, y2) counter-clockwise around (xc, yc); filled as a pie.
    void DoDrawArc(wxCoord x1, wxCoord y1, wxCoord x2, wxCoord y2, wxCoord xc,
                   wxCoord yc) override
    {
        if (!m_writer) {
            wxGCDCImpl::DoDrawArc(x1, y1, x2, y2, xc, yc);
            return;
        }
        // The first point alone sets the radius; the second gives only the angle at which the arc
        // ends.
        const double radius = std::hypot(x1 - xc, y1 - yc);
        // The y difference is taken from the centre because y grows downwards on the page. With
        // the centre at (50, 50), a start at (50, 20) gives atan2(30, 0) = 90 degrees, and an end
        // at (20, 50) gives 180: the quarter from twelve to nine o'clock.
        const double sa = std::atan2(yc - y1, x1 - xc) * 180 / M_PI;
        double ea = std::atan2(yc - y2, x2 - xc) * 180 / M_PI;
        // Two equal points mean a full circle; without this the sweep would be 0 degrees.
        const bool whole = x1 == x2 && y1 == y2;
        if (whole)
            ea = sa + 360;
        PaintEllipticArc(xc - radius, yc - radius, 2 * radius, 2 * radius, sa, ea,
                         Filled() && !whole);
    }

    // A negative radius is a part of the shorter side.
    void DoDrawRoundedRectangle(wxCoord x, wxCoord y, wxCoord width, wxCoord height,
                                double radius) override
    {
        if (!m_writer) {
            wxGCDCImpl::DoDrawRoundedRectangle(x, y, width, height, radius);
            return;
        }
        // For example, -0.2 on a 100 x 50 box gives 0.2 * 50 = 10.
        if (radius < 0)
            radius = -radius * std::min(std::abs(width), std::abs(height));
        // The corner arcs may meet but not overlap: a radius of 40 on a 100 x 50 box is cut to 25.
        radius = std::min({radius, std::abs(width) / 2.0, std::abs(height) / 2.0});
        // Written as a negation so that a NaN radius also ends up as a plain rectangle.
        if (!(radius > 0)) {
            DoDrawRectangle(x, y, width, height);
            return;
        }
        UprightBox(x, y, width, height);
        cairo_t* cr = Cairo();
        cairo_new_path(cr);
        // Cairo joins each arc to the end of the one before with a straight line, which makes the
        // right, bottom and left edges; closing the path draws the top one. The order therefore
        // has to go round the box, here clockwise from the top right corner.
        cairo_arc(cr, x + width - radius, y + radius, radius, -M_PI / 2, 0);
        cairo_arc(cr, x + width - radius, y + height - radius, radius, 0, M_PI / 2);
        cairo_arc(cr, x + radius, y + height - radius, radius, M_PI / 2, M_PI);
        cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
        cairo_close_path(cr);
        PaintPath(true, false);
        CalcBoundingBox(x, y);
        CalcBoundingBox(x + width, y + height);
    }

#if wxUSE_SPLINES
    // Through the middles of the points' legs, as the toolkit's own graphics context draws it:
    // a quadratic curve around each inner point.
    void DoDrawSpline(const wxPointList* points) override
    {
        if (!m_writer) {
            wxGCDCImpl::DoDrawSpline(points);
            return;
        }
        // The first two nodes are read without a check below, so shorter lists have to stop here.
        if (!points || points->GetCount() < 2)
            return;
        cairo_t* cr = Cairo();
        cairo_new_path(cr);
        auto node = points->GetFirst();
        double x1 = node->GetData()->x, y1 = node->GetData()->y;
        node = node->GetNext();
        double x2 = node->GetData()->x, y2 = node->GetData()->y;
        double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
        cairo_move_to(cr, x1, y1);
        cairo_line_to(cr, cx, cy);
        CalcBoundingBox(wxRound(x1), wxRound(y1));
        // Points (0, 0), (10, 0) and (10, 10) give a line to (5, 0), a curve around (10, 0) to
        // (10, 5) and a line to (10, 10). With two points the loop does not run, and a straight
        // line is left.
        while ((node = node->GetNext()) != nullptr) {
            x1 = x2;
            y1 = y2;
            x2 = node->GetData()->x;
            y2 = node->GetData()->y;
            const double nx = (x1 + x2) / 2, ny = (y1 + y2) / 2;
            // The quadratic curve from (cx, cy) around (x1, y1) to (nx, ny), as a cubic one.
            cairo_curve_to(cr, cx + 2.0 / 3 * (x1 - cx), cy + 2.0 / 3 * (y1 - cy),
                           nx + 2.0 / 3 * (x1 - nx), ny + 2.0 / 3 * (y1 - ny), nx, ny);
            CalcBoundingBox(wxRound(x1), wxRound(y1));
            cx = nx;
            cy = ny;
        }
        cairo_line_to(cr, x2, y2);
        CalcBoundingBox(wxRound(x2), wxRound(y2));
        PaintPath(false, false);
    }
#endif

    void DoDrawPoint(wxCoord x, wxCoord y) override
    {
        if (!m_writer) {
            wxGCDCImpl::DoDrawPoint(x, y);
            return;
        }
        // A point is a square of one logical unit in the pen's colour, whatever the pen's width.
        if (m_pen.IsOk() && m_pen.GetStyle() != wxPENSTYLE_TRANSPARENT)
            FillLogicalRect(x, y, 1, 1, m_pen.GetColour());
        CalcBoundingBox(x, y);
    }

    void DoCrossHair(wxCoord x, wxCoord y) override
    {
        if (!m_writer) {
            wxGCDCImpl::DoCrossHair(x, y);
            return;
        }
        // The page's corners are taken back to logical units, so the lines reach both edges under
        // whatever origin and scale are set.
        const wxPoint topLeft = DeviceToLogical(0, 0);
        const wxPoint bottomRight = DeviceToLogical(m_sizePx.x, m_sizePx.y);
        DoDrawLine(topLeft.x, y, bottomRight.x, y);
        DoDrawLine(x, topLeft.y, x, bottomRight.y);
    }

    void DoDrawCheckMark(wxCoord x, wxCoord y, wxCoord width, wxCoord height) override
    {
        if (!m_writer) {
            wxGCDCImpl::DoDrawCheckMark(x, y, width, height);
            return;
        }
        cairo_t* cr = Cairo();
        cairo_new_path(cr);
        // A tick in three points, given as parts of the box: in a box of 100 x 100 at the origin
        // it runs (20, 50), (40, 75), (80, 25), with the lowest point in the middle because y
        // grows downwards.
        cairo_move_to(cr, x + width * 0.2, y + height * 0.5);
        cairo_line_to(cr, x + width * 0.4, y + height * 0.75);
        cairo_line_to(cr, x + width * 0.8, y + height * 0.25);
        PaintPath(false, false);
        CalcBoundingBox(x, y);
        CalcBoundingBox(x + width, y + height);
    }

    void DoDrawIcon(const wxIcon& icon, wxCoord x, wxCoord y) override
    {
        if (!m_writer) {
            wxGCDCImpl::DoDrawIcon(icon, x, y);
            return;
        }
        wxBitmap bitmap;
        // An icon that cannot be made into a bitmap draws nothing.
        if (bitmap.CopyFromIcon(icon))
            DoDrawBitmap(bitmap, x, y, true);
    }

    // Turned text: the text drawn at the origin of a context turned about (x, y), counter-
    // clockwise by `angle` degrees.
    void DoDrawRotatedText(const wxString& text, wxCoord x, wxCoord y, double angle) override
    {
        if (!m_writer) {
            wxGCDCImpl::DoDrawRotatedText(text, x, y, angle);
            return;
        }
        // A rotation by an infinite or NaN angle would put the cairo context in an error state
        // that it does not leave, and with a writer that context serves all pages of the document.
        if (text.empty() || !std::isfinite(angle))
            return;
        cairo_t* cr = Cairo();
        cairo_save(cr);
        cairo_translate(cr, x, y);
        // Cairo turns clockwise for positive angles where y grows downwards, hence the minus: 90
        // degrees makes the text run up the page.
        cairo_rotate(cr, -angle * M_PI / 180);
        wxCoord width = 0, height = 0;
        if (m_backgroundMode != wxBRUSHSTYLE_TRANSPARENT && m_textBackgroundColour.IsOk()) {
            GetMultiLineTextExtent(text, &width, &height);
            cairo_new_path(cr);
            cairo_rectangle(cr, 0, 0, width, height);
            // Filled as a path because the box is turned; FillLogicalRect works from two corners
            // and would fill an upright rectangle.
            m_writer->FillPath(TakePath(), RgbaOf(m_textBackgroundColour));
        }
        // Drawn at (0, 0), since the translation above already holds x and y.
        Shapes().Draw(m_font, m_textForegroundColour, text, 0, 0, &width, &height);
        // The turned box's corners.
        double corners[4][2] = {{0, 0},
                                {double(width), 0},
                                {0, double(height)},
                                {double(width), double(height)}};
        // The corners go to device pixels while the turn is in force and back to logical units
        // after the restore, because CalcBoundingBox wants the DC's ordinary units. At (100, 100)
        // and 90 degrees, the corner (40, 0) comes back as (100, 60).
        for (auto& corner : corners)
            cairo_user_to_device(cr, &corner[0], &corner[1]);
        cairo_restore(cr);
        for (auto& corner : corners) {
            cairo_device_to_user(cr, &corner[0], &corner[1]);
            CalcBoundingBox(wxRound(corner[0]), wxRound(corner[1]));
        }
    }

    // A copy from a picture's device context is that part of its picture; nothing else can
    // be read back.
    bool DoStretchBlit(wxCoord xdest, wxCoord ydest, wxCoord dstWidth, wxCoord dstHeight,
                       wxDC* source, wxCoord xsrc, wxCoord ysrc, wxCoord srcWidth,
                       wxCoord srcHeight, wxRasterOperationMode rop, bool useMask,
                       wxCoord xsrcMask, wxCoord ysrcMask) override
    {
        if (!m_writer)
            return wxGCDCImpl::DoStretchBlit(xdest, ydest, dstWidth, dstHeight, source, xsrc,
                                             ysrc, srcWidth, srcHeight, rop, useMask, xsrcMask,
                                             ysrcMask);
        // The cast gives null for a source that is not a memory DC; that case and a memory DC
        // without a valid bitmap both end in the message and a false result.
        const wxMemoryDC* memory = wxDynamicCast(source, wxMemoryDC);
        const wxBitmap picture = memory ? memory->GetSelectedBitmap() : wxNullBitmap;
        if (!picture.IsOk()) {
            Unsupported(kNoCopy);
            return false;
        }
        if (rop != wxCOPY)
            Unsupported(kOnlyCopyMode);
        // The source rectangle comes in the source's logical units, while its bitmap is addressed
        // in pixels.
        const wxPoint from = source->LogicalToDevice(xsrc, ysrc);
        const wxSize size = source->LogicalToDeviceRel(srcWidth, srcHeight);
        // GetSubBitmap needs a rectangle inside the bitmap, so what lies outside the picture is
        // cut off here. A copy that misses the picture altogether counts as done.
        const wxRect part = wxRect(from, size).Intersect(wxRect(picture.GetSize()));
        if (part.IsEmpty())
            return true;
        const wxImage image = picture.GetSubBitmap(part).ConvertToImage();
        if (!image.IsOk())
            return false;
        // The part of the destination the picture's part stands for.
        const double left = xdest + double(part.x - from.x) * dstWidth / size.x;
        // The destination shrinks by the same share as the source. From source x = -20, 100 pixels
        // wide, on a picture 50 wide and into 200 units, the part is 0 to 50: it starts 20 * 200 /
        // 100 = 40 units in and is 100 wide. A part that is not empty means that neither side of
        // `size` is 0, so the divisions hold.
        const double top = ydest + double(part.y - from.y) * dstHeight / size.y;
        DrawImageInto(image, left, top, double(part.width) * dstWidth / size.x,
                      double(part.height) * dstHeight / size.y);
        CalcBoundingBox(xdest, ydest);
        CalcBoundingBox(xdest + dstWidth, ydest + dstHeight);
        return true;
    }

    bool DoBlit(wxCoord xdest, wxCoord ydest, wxCoord width, wxCoord height, wxDC* source,
                wxCoord xsrc, wxCoord ysrc, wxRasterOperationMode rop, bool useMask,
                wxCoord xsrcMask, wxCoord ysrcMask) override
    {
        // Equal sizes on both sides make the stretching copy a plain one.
        return DoStretchBlit(xdest, ydest, width, height, source, xsrc, ysrc, width, height, rop,
                             useMask, xsrcMask, ysrcMask);
    }

    bool DoFloodFill(wxCoord x, wxCoord y, const wxColour& col, wxFloodFillStyle style) override
    {
        if (!m_writer)
            return wxGCDCImpl::DoFloodFill(x, y, col, style);
        Unsupported(kNoFloodFill);
        return false;
    }

    bool DoGetPixel(wxCoord x, wxCoord y, wxColour* col) const override
    {
        if (!m_writer)
            return wxGCDCImpl::DoGetPixel(x, y, col);
        // The method is const in the base class, while Unsupported is not; all that changes is the
        // document's set of messages. `col` is left unset, and false tells the caller so.
        const_cast<PdfDCImpl*>(this)->Unsupported(kNoPixels);
        return false;
    }

    // Bands of colour, drawn as rectangles the toolkit's generic way.
    void DoGradientFillLinear(const wxRect& rect, const wxColour& initialColour,
                              const wxColour& destColour, wxDirection nDirection) override
    {
        if (!m_writer) {
            wxGCDCImpl::DoGradientFillLinear(rect, initialColour, destColour, nDirection);
            return;
        }
        // The generic version calls back into this class's rectangle drawing. The wxGCDCImpl one
        // would paint on the context, whose surface writes nowhere when there is a writer.
        wxDCImpl::DoGradientFillLinear(rect, initialColour, destColour, nDirection);
    }

    void DoGradientFillConcentric(const wxRect& rect, const wxColour& initialColour,
                                  const wxColour& destColour,
                                  const wxPoint& circleCenter) override
    {
        if (!m_writer) {
            wxGCDCImpl::DoGradientFillConcentric(rect, initialColour, destColour, circleCenter);
            return;
        }
        Unsupported(kNoConcentricGradient);
    }

private:
    krShapeCache& Shapes() const
    {
        // With a writer this is the cache shared by all pages, so a text shaped once serves the
        // rest of the document.
        if (m_documentShapes)
            return *m_documentShapes;
        // Otherwise a cache for this page is made at the first text. It is tied to the page's
        // context and goes with the DC; it is mutable because measuring, which is const, may be
        // what needs it first.
        if (!m_shapes)
            m_shapes = std::make_unique<krShapeCache>(
                static_cast<cairo_t*>(m_graphicContext->GetNativeContext()));
        return *m_shapes;
    }

    cairo_t* Cairo() const { return static_cast<cairo_t*>(m_graphicContext->GetNativeContext()); }

    // Logical units to the page's device pixels, through the context's transformation.
    void ToDevice(double& x, double& y) const { cairo_user_to_device(Cairo(), &x, &y); }

    void Unsupported(const char* what)
    {
        // insert reports whether the message is new to the set. The set belongs to the document,
        // so a message given on one page is not repeated on the next.
        if (m_told && m_told->insert(what).second)
            wxLogWarning("%s", what);
    }

    bool Filled() const
    {
        return m_brush.IsOk() && m_brush.GetStyle() != wxBRUSHSTYLE_TRANSPARENT;
    }

    // The points as a path on the context (after what it has when `fresh` is false).
    void AddPolygon(int n, const wxPoint points[], wxCoord xoffset, wxCoord yoffset, bool closed,
                    bool fresh = true)
    {
        cairo_t* cr = Cairo();
        // DoDrawPolyPolygon passes false to gather several polygons in one path; the move to the
        // first point starts a separate figure each time.
        if (fresh)
            cairo_new_path(cr);
        for (int i = 0; i < n; ++i) {
            const double x = points[i].x + xoffset, y = points[i].y + yoffset;
            if (i == 0)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
            CalcBoundingBox(points[i].x + xoffset, points[i].y + yoffset);
        }
        if (closed)
            cairo_close_path(cr);
    }

    // An arc of the ellipse in the box, from `sa` to `ea` degrees counter-clockwise, as a path
    // of its own filled with the brush and stroked with the pen: a pie (from the centre and
    // back) when `pie`, closed when it goes all the way round.
    void PaintEllipticArc(double x, double y, double w, double h, double sa, double ea, bool pie)
    {
        cairo_new_path(Cairo());
        AddEllipticArc(x, y, w, h, sa, ea, pie);
        // Filling can be asked for without a check: an arc that is neither a pie nor a full turn
        // gets here only when there is no brush to fill with.
        PaintPath(true, false);
        // The box of the whole ellipse is counted, even for a narrow slice of it.
        CalcBoundingBox(wxRound(x), wxRound(y));
        CalcBoundingBox(wxRound(x + w), wxRound(y + h));
    }

    void AddEllipticArc(double x, double y, double w, double h, double sa, double ea, bool pie)
    {
        UprightBox(x, y, w, h);
        // Scaling by 0 would put the context in an error state. The path stays empty, and
        // PaintPath then draws nothing.
        if (!(w > 0) || !(h > 0))
            return;
        cairo_t* cr = Cairo();
        // The end has to lie after the start: 270 to 45 becomes 270 to 405, a sweep of 135
        // degrees.
        while (ea < sa)
            ea += 360;
        // The arc is built on a circle of radius 1, stretched to the box. Cairo keeps the points
        // already placed when the matrix is restored, so the stretch shapes the path without
        // reaching the pen's width, which is worked out later.
        cairo_save(cr);
        cairo_translate(cr, x + w / 2, y + h / 2);
        cairo_scale(cr, w / 2, h / 2);
        if (pie)
            cairo_move_to(cr, 0, 0);
        // The page's y grows downwards: counter-clockwise there is cairo's negative direction.
        cairo_arc_negative(cr, 0, 0, 1, -sa * M_PI / 180, -ea * M_PI / 180);
        // Closing a pie draws the line back to the centre; closing a full turn joins its ends
        // properly where the pen meets itself.
        if (pie || ea - sa >= 360)
            cairo_close_path(cr);
        cairo_restore(cr);
    }

    // The context's path in the page's device pixels, as the writer takes it; the context's
    // path is used up.
    std::vector<krPdfWriter::PathOp> TakePath()
    {
        cairo_t* cr = Cairo();
        cairo_save(cr);
        // cairo_copy_path gives the points in the units of the current matrix, so with the
        // identity they come out in device pixels. The restore brings the DC's matrix back but not
        // the path, which is why it is cleared separately.
        cairo_identity_matrix(cr);
        cairo_path_t* path = cairo_copy_path(cr);
        cairo_restore(cr);
        cairo_new_path(cr);
        std::vector<krPdfWriter::PathOp> ops;
        if (!path)
            return ops;
        // A copy that failed carries no points; the caller gets an empty list and paints nothing.
        if (path->status == CAIRO_STATUS_SUCCESS) {
            // Each entry is a header followed by its points, and `length` counts both, so the step
            // lands on the next header.
            for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
                const cairo_path_data_t* d = &path->data[i];
                krPdfWriter::PathOp op{};
                int points = 1;
                switch (d->header.type) {
                case CAIRO_PATH_MOVE_TO:
                    op.kind = krPdfWriter::PathOp::kMove;
                    break;
                case CAIRO_PATH_LINE_TO:
                    op.kind = krPdfWriter::PathOp::kLine;
                    break;
                case CAIRO_PATH_CURVE_TO:
                    op.kind = krPdfWriter::PathOp::kCurve;
                    points = 3;
                    break;
                case CAIRO_PATH_CLOSE_PATH:
                    op.kind = krPdfWriter::PathOp::kClose;
                    points = 0;
                    break;
                }
                // d[0] is the header, so the points start at d[1]. A curve has three, two control
                // points and the end, which fill pts[0] to pts[5]; a close has none.
                for (int k = 0; k < points; ++k) {
                    op.pts[2 * k] = d[k + 1].point.x;
                    op.pts[2 * k + 1] = d[k + 1].point.y;
                }
                ops.push_back(op);
            }
        }
        cairo_path_destroy(path);
        return ops;
    }

    // The pen's line in device pixels: its width under the context's scale (0 is the
    // thinnest line, a pixel wide), its ends, corners and dashes.
    krPdfWriter::Stroke StrokeOfPen()
    {
        cairo_matrix_t m;
        cairo_get_matrix(Cairo(), &m);
        // The square root of the determinant is the mean scale, which a rotation leaves alone.
        // Scales of 2 and 8 give sqrt(16) = 4, so a pen of 3 becomes 12 pixels wide.
        const double scale = std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx));
        krPdfWriter::Stroke stroke;
        stroke.widthPx = m_pen.GetWidth() > 0 ? m_pen.GetWidth() * scale : 1;
        // The numbers for ends and corners are those of the PDF line styles: 0 butt, 1 round, 2
        // projecting for the ends; 0 mitre, 1 round, 2 bevel for the corners.
        switch (m_pen.GetCap()) {
        case wxCAP_ROUND:
            stroke.cap = 1;
            break;
        case wxCAP_PROJECTING:
            stroke.cap = 2;
            break;
        default:
            stroke.cap = 0;
            break;
        }
        switch (m_pen.GetJoin()) {
        case wxJOIN_ROUND:
            stroke.join = 1;
            break;
        case wxJOIN_BEVEL:
            stroke.join = 2;
            break;
        default:
            stroke.join = 0;
            break;
        }
        const double w = std::max(stroke.widthPx, 1.0);
        switch (m_pen.GetStyle()) {
        case wxPENSTYLE_DOT:
            stroke.dashesPx = {w, 2 * w};
            break;
        case wxPENSTYLE_LONG_DASH:
            stroke.dashesPx = {5 * w, 3 * w};
            break;
        case wxPENSTYLE_SHORT_DASH:
            stroke.dashesPx = {3 * w, 3 * w};
            break;
        case wxPENSTYLE_DOT_DASH:
            stroke.dashesPx = {w, 2 * w, 4 * w, 2 * w};
            break;
        case wxPENSTYLE_USER_DASH: {
            wxDash* dashes = nullptr;
            // The dashes stay the pen's own and are copied into the stroke, in line widths like
            // the patterns above.
            const int n = m_pen.GetDashes(&dashes);
            for (int i = 0; i < n && dashes; ++i)
                stroke.dashesPx.push_back(dashes[i] * w);
            break;
        }
        case wxPENSTYLE_SOLID:
            break;
        // Hatched and stippled pens end here and are drawn as a solid line; wxPENSTYLE_SOLID has
        // its own case so that it brings no message.
        default:
            Unsupported(kPlainPatterns);
            break;
        }
        return stroke;
    }

    // The context's path filled with the brush (when `fill`) and stroked with the pen.
    void PaintPath(bool fill, bool evenOdd)
    {
        // The path is taken before anything is decided, so that it is gone from the context even
        // when neither brush nor pen paints it.
        const std::vector<krPdfWriter::PathOp> path = TakePath();
        if (path.empty())
            return;
        // The fill comes first, because half of the outline lies inside the shape and would be
        // covered by it.
        if (fill && Filled()) {
            if (m_brush.GetStyle() != wxBRUSHSTYLE_SOLID)
                Unsupported(kPlainPatterns);
            m_writer->FillPath(path, RgbaOf(m_brush.GetColour()), evenOdd);
        }
        if (m_pen.IsOk() && m_pen.GetStyle() != wxPENSTYLE_TRANSPARENT)
            m_writer->StrokePath(path, RgbaOf(m_pen.GetColour()), StrokeOfPen());
    }

    // A picture stretched into a rectangle in logical units.
    void DrawImageInto(const wxImage& image, double x, double y, double width, double height)
    {
        const int w = image.GetWidth(), h = image.GetHeight();
        std::vector<unsigned char> mask;
        const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
        // A mask counts only when the picture has no alpha of its own. It is turned into alpha:
        // pixels of the mask colour become 0, all others 255.
        if (!alpha && image.HasMask()) {
            const unsigned char r = image.GetMaskRed(), g = image.GetMaskGreen(),
                                b = image.GetMaskBlue();
            const unsigned char* rgb = image.GetData();
            // Widened before the multiplication, so that a large picture does not overflow an int.
            mask.resize(static_cast<size_t>(w) * h);
            for (size_t i = 0; i < mask.size(); ++i)
                mask[i] = rgb[3 * i] == r && rgb[3 * i + 1] == g && rgb[3 * i + 2] == b ? 0 : 255;
            // `alpha` now points into `mask`, which is declared outside this block so that it
            // lasts until DrawImage has been called.
            alpha = mask.data();
        }
        double left = x, top = y, right = x + width, bottom = y + height;
        ToDevice(left, top);
        ToDevice(right, bottom);
        m_writer->DrawImage(image.GetData(), alpha, w, h, std::min(left, right),
                            std::min(top, bottom), std::fabs(right - left),
                            std::fabs(bottom - top), true);
    }

    void FillLogicalRect(double x, double y, double width, double height, const wxColour& colour)
    {
        double left = x, top = y, right = x + width, bottom = y + height;
        ToDevice(left, top);
        ToDevice(right, bottom);
        m_writer->FillRect(std::min(left, right), std::min(top, bottom), std::fabs(right - left),
                           std::fabs(bottom - top), RgbaOf(colour));
    }

    void PushClip(double x, double y, double width, double height)
    {
        m_writer->PushClipRect(x, y, width, height);
        // Counts what this DC has put on the writer, so that PopClips takes off exactly that many.
        ++m_clips;
    }

    void PopClips()
    {
        // The count ends at 0, so the destructor has nothing left to pop after
        // DestroyClippingRegion.
        for (; m_clips > 0; --m_clips)
            m_writer->PopClip();
    }

    wxSize m_sizePx;
    // Borrowed from the document; null when cairo writes the file.
    krPdfWriter* m_writer;
    krShapeCache* m_documentShapes;
    std::set<std::string>* m_told;  // the document's: what it cannot do, told once
    // Used only when m_documentShapes is null.
    mutable std::unique_ptr<krShapeCache> m_shapes;
    int m_clips = 0;
};

}  // namespace

// Every measuring and drawing of text on a page of the writer goes through the document's
// one shape cache.
class krPdfPageDC : public wxDC, public krShapedDC {
public:
    krPdfPageDC(wxGraphicsContext* context, const wxSize& sizePx, krPdfWriter* writer,
                krShapeCache* shapes, std::set<std::string>* told)
        : wxDC(new PdfDCImpl(this, context, sizePx, writer, shapes, told))
    {
    }

    krShapeCache* Shapes() const override
    {
        // The cast holds because the constructor above gives this DC a PdfDCImpl and nothing else.
        return static_cast<const PdfDCImpl*>(GetImpl())->DocumentShapes();
    }
};

namespace {
// The sides a page may have, in points: from 3, a 24th of an inch, to 14400, which is 200 inches.
constexpr double kSmallestSidePt = 3;
constexpr double kLargestSidePt = 14400;

cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length)
{
    // A failed write becomes a cairo status that stays on the surface, where Close finds it after
    // the surface is finished.
    return static_cast<krOutputFile*>(closure)->Write(data, length) ? CAIRO_STATUS_SUCCESS
                                                                    : CAIRO_STATUS_WRITE_ERROR;
}

cairo_status_t WriteNowhere(void*, const unsigned char*, unsigned int)
{
    // Reports success for bytes it drops, so the surface used for measuring does not fail over its
    // output.
    return CAIRO_STATUS_SUCCESS;
}
}  // namespace

bool krPdfDocument::PageSizeFits(double pageWidthIn, double pageHeightIn)
{
    // Inches become points before the comparison: 8.5 x 11 gives 612 x 792, which fits. Both ends
    // of the range are allowed.
    const auto fits = [](double sideIn) {
        const double pt = sideIn * kPointsPerInch;
        return pt >= kSmallestSidePt && pt <= kLargestSidePt;  // false for NaN
    };
    return fits(pageWidthIn) && fits(pageHeightIn);
}

krPdfDocument::krPdfDocument(const wxString& path, double pageWidthIn, double pageHeightIn)
{
    // An early return leaves m_surface null, and that is what IsOk reports. Here m_file is null as
    // well, which Close and Abandon have to allow for.
    if (!PageSizeFits(pageWidthIn, pageHeightIn))
        return;
    m_pageWidthPt = pageWidthIn * kPointsPerInch;
    m_pageHeightPt = pageHeightIn * kPointsPerInch;
    // Whole pixels, cut and not rounded: 8.27 inches at 96 per inch is 793.92 and becomes 793. The
    // page size in points keeps its fraction.
    m_pageRectPx = wxRect(0, 0, static_cast<int>(pageWidthIn * kPixelsPerInch),
                          static_cast<int>(pageHeightIn * kPixelsPerInch));
    m_file = std::make_unique<krOutputFile>(path);
    if (!m_file->IsOk())
        return;
    // Asked once, so that a document stays with one route from its first page to its last.
    const bool toolkit = krShapeCache::ToolkitText();
    if (!toolkit) {
        // The callback keeps a bare pointer to the file, so the writer has to be gone before
        // m_file is.
        krOutputFile* file = m_file.get();
        m_writer = std::make_unique<krPdfWriter>(
            [file](const void* data, size_t bytes) { return file->Write(data, bytes); });
    }
    // With a writer the surface still has the page's size, but its bytes go nowhere; it is there
    // for the context that measures text and builds paths.
    m_surface = toolkit ? cairo_pdf_surface_create_for_stream(WriteToFile, m_file.get(),
                                                              m_pageWidthPt, m_pageHeightPt)
                        : cairo_pdf_surface_create_for_stream(WriteNowhere, nullptr,
                                                              m_pageWidthPt, m_pageHeightPt);
    // Cairo reports failure through the status and not through a null pointer, and a failed
    // surface still has to be destroyed. The file is kept, so that Close can discard it and give
    // the reason.
    if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(m_surface);
        m_surface = nullptr;
        m_writer.reset();
        return;
    }
    // From here one unit on the surface is a pixel and not a point: 96 units make 72 points, an
    // inch.
    cairo_surface_set_device_scale(m_surface, kPointsPerPixel, kPointsPerPixel);
    if (toolkit)
        cairo_pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_CREATOR, "VEXA SQL Reports");
}

// After Close this does nothing; otherwise the unfinished file is given up.
krPdfDocument::~krPdfDocument() { Abandon(); }

bool krPdfDocument::IsOk() const { return m_surface != nullptr; }

wxDC& krPdfDocument::BeginPage()
{
    // Ends a page that is still open, so pages can be begun one after another. The DC returned for
    // the earlier page is destroyed here and must not be used again. The document has to be IsOk,
    // since the context is made on m_surface.
    EndPage();
    // With a writer the context is made for the first page and kept; without one EndPage destroys
    // it, and each page gets a new one.
    if (!m_cr) {
        m_cr = cairo_create(m_surface);
        // Hinted metrics: text advances match a memory DC's at every user scale.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_get_font_options(m_cr, options);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        cairo_set_font_options(m_cr, options);
        cairo_font_options_destroy(options);
        // Shapes last the document on our writer's pages, whose context does.
        if (m_writer) {
            // The cache holds a bare pointer to the sink, and the sink refers to the writer, so
            // they are made in this order and released in the reverse one.
            m_glyphSink = std::make_unique<krPdfGlyphSink>(*m_writer);
            m_shapes = std::make_unique<krShapeCache>(m_cr, m_glyphSink.get());
        }
    }
    // The writer's page has to be open before the DC exists, because drawing on the DC goes
    // straight to it.
    if (m_writer)
        m_writer->BeginPage(m_pageWidthPt, m_pageHeightPt);
    wxGraphicsContext* gc =
        wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(m_cr);
    m_dc = std::make_unique<krPdfPageDC>(gc, m_pageRectPx.GetSize(), m_writer.get(),
                                         m_shapes.get(), &m_told);
    // Gives every page the same starting font, so that text drawn before the caller sets one has a
    // font to use.
    m_dc->SetFont(DeviceFont());
    ++m_pages;
    return *m_dc;
}

void krPdfDocument::EndPage()
{
    // Without an open page there is nothing to end, so BeginPage and Close can call this freely.
    if (!m_dc)
        return;
    // The DC goes first: its destructor pops the clips it left on the writer, and it still uses
    // the context that is destroyed below.
    m_dc.reset();
    if (m_writer) {
        m_writer->EndPage();
        // The context stays for the next page, because the document's shape cache is tied to it.
        return;
    }
    cairo_show_page(m_cr);
    cairo_destroy(m_cr);
    m_cr = nullptr;
}

bool krPdfDocument::Close(wxString* error)
{
    if (m_closed)
        return true;
    m_closed = true;
    if (!m_surface) {
        // A file that could not be opened explains itself; otherwise the general message stands
        // for a bad page size or a failed surface.
        if (error)
            *error = m_file && !m_file->IsOk() ? m_file->Error()
                                               : wxString("the file could not be created");
        if (m_file)
            m_file->Discard();
        return false;
    }
    EndPage();
    std::string why;
    // Finish writes what is left of the document and puts its reason into `why` when it fails. It
    // has to come before the writer and the file are let go.
    const bool written = !m_writer || m_writer->Finish(&why);
    m_shapes.reset();
    m_glyphSink.reset();
    if (m_cr) {
        cairo_destroy(m_cr);
        m_cr = nullptr;
    }
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    if (!m_writer) {
        // Finishing makes cairo write the rest of the file through WriteToFile, so the status is
        // read only afterwards, when it also covers those last writes.
        cairo_surface_finish(m_surface);
        status = cairo_surface_status(m_surface);
    }
    cairo_surface_destroy(m_surface);
    m_surface = nullptr;
    m_writer.reset();
    // The checks run in this order so that Commit is tried only when everything has been written.
    if (written && status == CAIRO_STATUS_SUCCESS && m_file->Commit())
        return true;
    if (error) {
        // A write error in the file also makes the writer or cairo fail, so the file's own
        // message, the most exact one, is preferred.
        if (!m_file->IsOk())
            *error = m_file->Error();
        else if (!written)
            *error = wxString::FromUTF8(why);
        else
            *error = cairo_status_to_string(status);
    }
    // Whichever step failed, the partly written file is not kept.
    m_file->Discard();
    return false;
}

void krPdfDocument::Abandon()
{
    if (m_closed)
        return;
    // Set first, so that a later Close or the destructor does not go through the released objects
    // again.
    m_closed = true;
    // Given up first, so that what is still written as the document ends goes nowhere.
    if (m_file)
        m_file->Discard();
    // The DC goes before the cache and the writer, which it still uses while popping its clips;
    // the writer goes last of all, after the sink that refers to it.
    m_dc.reset();
    m_shapes.reset();
    m_glyphSink.reset();
    if (m_cr) {
        cairo_destroy(m_cr);
        m_cr = nullptr;
    }
    if (m_surface) {
        cairo_surface_destroy(m_surface);
        m_surface = nullptr;
    }
    m_writer.reset();
}
