/*
 * Draws pages through a wxDC and writes them as a PDF, in one of two ways that
 * krShapeCache::ToolkitText() decides at construction. In the toolkit's way cairo's PDF surface
 * streams into the output file. In the other way that surface writes nowhere and only supplies
 * coordinates and metrics, while the page DC passes rectangles, pictures, clips and text on to a
 * krPdfWriter, which fills the file. BeginPage ends the page before it and hands out a new DC.
 * Close ends the last page and commits the file; Abandon, also run by the destructor, discards the
 * file of a document not yet closed.
 */
#include "engine/pdfOutput.h"

#include "engine/headless.h"
#include "engine/krOutputFile.h"
#include "engine/pdfWriter.h"
#include "engine/textShaping.h"

#include <wx/bitmap.h>
#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <wx/font.h>
#include <wx/fontutil.h>
#include <wx/image.h>

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// At 96 pixels per inch a pixel is 0.75 points: a page 8.5 inches wide is 816 pixels or 612
// points.
constexpr double kPointsPerInch = 72.0;
// Pango sizes fonts for 96 pixels per inch; drawing in 96ths of an inch onto a surface
// measured in points keeps every text extent what it is on a memory DC.
constexpr double kPointsPerPixel = kPointsPerInch / krPdfDocument::kPixelsPerInch;

// Channels go from 0..255 to 0..1: 255 becomes 1.0 and 51 becomes 0.2.
krPdfWriter::Rgba RgbaOf(const wxColour& c)
{
    return {c.Red() / 255.0, c.Green() / 255.0, c.Blue() / 255.0, c.Alpha() / 255.0};
}

// A graphics-context DC that knows its page size. Made over a native cairo context the
// toolkit's DC reports 0 x 0, and DestroyClippingRegion then clips to that: everything
// drawn after it would vanish.
//
// With a writer, the context is one of a PDF surface that writes nothing: it keeps the
// toolkit's coordinates, fonts and metrics, and what the page shows goes to the writer.
class PdfDCImpl : public wxGCDCImpl {
public:
    PdfDCImpl(wxDC* owner, wxGraphicsContext* context, const wxSize& sizePx,
              krPdfWriter* writer, krShapeCache* shapes)
        : wxGCDCImpl(owner, context), m_sizePx(sizePx), m_writer(writer), m_documentShapes(shapes)
    {
    }

    // The writer outlives this DC, so clips still open are taken off here, before the document
    // ends the writer's page.
    ~PdfDCImpl() override
    {
        if (m_writer)
            PopClips();
    }

    krShapeCache* DocumentShapes() const { return m_documentShapes; }

    void Clear() override
    {
        if (!m_writer) {
            wxGCDCImpl::Clear();
            return;
        }
        // The size is already in device pixels, so the fill covers the page whatever scale or
        // origin is set.
        if (m_backgroundBrush.IsOk() && m_backgroundBrush.GetStyle() != wxBRUSHSTYLE_TRANSPARENT)
            m_writer->FillRect(0, 0, m_sizePx.x, m_sizePx.y, RgbaOf(m_backgroundBrush.GetColour()));
    }

    void DestroyClippingRegion() override
    {
        // Clips nest in the writer, one for each region set, so removing the region means popping
        // all of them.
        wxGCDCImpl::DestroyClippingRegion();
        if (m_writer)
            PopClips();
    }

protected:
    void DoGetSize(int* width, int* height) const override
    {
        if (width)
            *width = m_sizePx.x;
        if (height)
            *height = m_sizePx.y;
    }

    // Shaping a text is most of the cost of a page, and a record's text is measured more
    // than once: by the layout's fitting pass, by its drawing pass, and by DrawText itself
    // (for the bounding box), before it is drawn. One shape serves them all.
    void DoGetTextExtent(const wxString& text, wxCoord* width, wxCoord* height,
                         wxCoord* descent, wxCoord* externalLeading,
                         const wxFont* theFont) const override
    {
        // Without a usable font of its own the text is measured in the DC's current one. A text
        // the shape cache does not measure goes to the toolkit.
        const wxFont& font = theFont && theFont->IsOk() ? *theFont : m_font;
        if (!Shapes().Extent(font, text, width, height, descent)) {
            wxGCDCImpl::DoGetTextExtent(text, width, height, descent, externalLeading, theFont);
            return;
        }
        if (externalLeading)
            *externalLeading = 0;
    }

    void DoDrawText(const wxString& text, wxCoord x, wxCoord y) override
    {
        if (text.empty())
            return;
        wxCoord width = 0, height = 0;
        if (m_writer) {
            // The background has to be filled before the glyphs, or it would cover them; its size
            // comes from the same shape that is drawn next.
            if (m_backgroundMode != wxBRUSHSTYLE_TRANSPARENT && m_textBackgroundColour.IsOk()) {
                DoGetTextExtent(text, &width, &height, nullptr, nullptr, nullptr);
                FillLogicalRect(x, y, width, height, m_textBackgroundColour);
            }
            Shapes().Draw(m_font, m_textForegroundColour, text, x, y, &width, &height);
        } else if (m_backgroundMode != wxBRUSHSTYLE_TRANSPARENT ||
                   !Shapes().Draw(m_font, m_textForegroundColour, text, x, y, &width, &height)) {
            // Several lines, a text background and the like: the toolkit's own way.
            wxGCDCImpl::DoDrawText(text, x, y);
            // The toolkit's call extends the bounding box itself, so the lines below are for texts
            // drawn from the cache.
            return;
        }
        CalcBoundingBox(x, y);
        CalcBoundingBox(x + width, y + height);
    }

    void DoDrawRectangle(wxCoord x, wxCoord y, wxCoord width, wxCoord height) override
    {
        if (!m_writer) {
            wxGCDCImpl::DoDrawRectangle(x, y, width, height);
            return;
        }
        // A negative size reaches back from the corner: x 100 with width -30 becomes x 70 with
        // width 30. The outline's bars below rely on sizes that are not negative.
        if (width < 0) {
            x += width;
            width = -width;
        }
        if (height < 0) {
            y += height;
            height = -height;
        }
        if (m_brush.IsOk() && m_brush.GetStyle() != wxBRUSHSTYLE_TRANSPARENT)
            FillLogicalRect(x, y, width, height, m_brush.GetColour());
        if (m_pen.IsOk() && m_pen.GetStyle() != wxPENSTYLE_TRANSPARENT) {
            // The outline: a pen's width across each edge.
            const double pen = std::max(1, m_pen.GetWidth());
            const wxColour& c = m_pen.GetColour();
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
        // Declared outside the branch because alpha may point into it until DrawImage has run. An
        // alpha channel takes precedence; otherwise pixels of the mask colour become 0 and the
        // others 255.
        std::vector<unsigned char> mask;
        const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
        if (!alpha && image.HasMask()) {
            const unsigned char r = image.GetMaskRed(), g = image.GetMaskGreen(),
                                b = image.GetMaskBlue();
            const unsigned char* rgb = image.GetData();
            mask.resize(static_cast<size_t>(w) * h);
            for (size_t i = 0; i < mask.size(); ++i)
                mask[i] = rgb[3 * i] == r && rgb[3 * i + 1] == g && rgb[3 * i + 2] == b ? 0 : 255;
            alpha = mask.data();
        }
        // w and h stay the picture's own pixel counts, while its size on the page follows the DC's
        // scale: 300 x 200 pixels at half scale cover 150 x 100.
        double left = x, top = y, right = x + w, bottom = y + h;
        ToDevice(left, top);
        ToDevice(right, bottom);
        m_writer->DrawImage(image.GetData(), alpha, w, h, std::min(left, right),
                            std::min(top, bottom), std::fabs(right - left), std::fabs(bottom - top),
                            true);
        CalcBoundingBox(x, y);
        CalcBoundingBox(x + w, y + h);
    }

    void DoSetClippingRegion(wxCoord x, wxCoord y, wxCoord width, wxCoord height) override
    {
        // The toolkit keeps its own clip as well, so that its state agrees with what the writer is
        // told.
        wxGCDCImpl::DoSetClippingRegion(x, y, width, height);
        if (!m_writer)
            return;
        double left = x, top = y, right = x + width, bottom = y + height;
        ToDevice(left, top);
        ToDevice(right, bottom);
        PushClip(std::min(left, right), std::min(top, bottom), std::fabs(right - left),
                 std::fabs(bottom - top));
    }

    void DoSetDeviceClippingRegion(const wxRegion& region) override
    {
        wxGCDCImpl::DoSetDeviceClippingRegion(region);
        if (!m_writer)
            return;
        // The region is in device units already, so nothing is converted; the writer clips to its
        // bounding box.
        const wxRect box = region.GetBox();
        PushClip(box.x, box.y, box.width, box.height);
    }

private:
    // The document's cache is used when there is one. Otherwise this DC makes its own at first
    // need, which may be in a const measuring call, hence the mutable member.
    krShapeCache& Shapes() const
    {
        if (m_documentShapes)
            return *m_documentShapes;
        if (!m_shapes)
            m_shapes = std::make_unique<krShapeCache>(
                static_cast<cairo_t*>(m_graphicContext->GetNativeContext()));
        return *m_shapes;
    }

    // Logical units to the page's device pixels, through the context's transformation.
    void ToDevice(double& x, double& y) const
    {
        cairo_user_to_device(static_cast<cairo_t*>(m_graphicContext->GetNativeContext()), &x, &y);
    }

    // Two opposite corners are converted and then put in order, since a mirrored axis would leave
    // right below left or bottom above top.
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
        ++m_clips;
    }

    // m_clips counts this DC's pushes, so exactly those are popped, and a second call does
    // nothing.
    void PopClips()
    {
        for (; m_clips > 0; --m_clips)
            m_writer->PopClip();
    }

    wxSize m_sizePx;
    // Both pointers are borrowed from the document and are null in the toolkit's way.
    krPdfWriter* m_writer;
    krShapeCache* m_documentShapes;
    mutable std::unique_ptr<krShapeCache> m_shapes;
    int m_clips = 0;
};

}  // namespace

// A type of its own, so that ShapesOf can tell a page of this document from any other wxDC.
class krPdfPageDC : public wxDC {
public:
    krPdfPageDC(wxGraphicsContext* context, const wxSize& sizePx, krPdfWriter* writer,
                krShapeCache* shapes)
        : wxDC(new PdfDCImpl(this, context, sizePx, writer, shapes))
    {
    }

    krShapeCache* DocumentShapes() const
    {
        // The cast holds because the constructor gives the DC no other implementation.
        return static_cast<const PdfDCImpl*>(GetImpl())->DocumentShapes();
    }
};

namespace {
// Limits for each side in points: 14400 is 200 inches.
constexpr double kSmallestSidePt = 3;
constexpr double kLargestSidePt = 14400;

// A failed write becomes an error status of the surface, which Close reads after finishing it.
cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length)
{
    return static_cast<krOutputFile*>(closure)->Write(data, length) ? CAIRO_STATUS_SUCCESS
                                                                   : CAIRO_STATUS_WRITE_ERROR;
}

cairo_status_t WriteNowhere(void*, const unsigned char*, unsigned int)
{
    return CAIRO_STATUS_SUCCESS;
}
}  // namespace

bool krPdfDocument::PageSizeFits(double pageWidthIn, double pageHeightIn)
{
    const auto fits = [](double sideIn) {
        const double pt = sideIn * kPointsPerInch;
        return pt >= kSmallestSidePt && pt <= kLargestSidePt;  // false for NaN
    };
    return fits(pageWidthIn) && fits(pageHeightIn);
}

// Failure shows in IsOk(), as m_surface stays null. A page size out of range returns before a file
// is opened.
krPdfDocument::krPdfDocument(const wxString& path, double pageWidthIn, double pageHeightIn)
{
    if (!PageSizeFits(pageWidthIn, pageHeightIn))
        return;
    m_pageWidthPt = pageWidthIn * kPointsPerInch;
    m_pageHeightPt = pageHeightIn * kPointsPerInch;
    // The pixel size is cut to whole pixels while the points keep their fraction: 8.27 inches give
    // 793 pixels and 595.44 points.
    m_pageRectPx = wxRect(0, 0, static_cast<int>(pageWidthIn * kPixelsPerInch),
                          static_cast<int>(pageHeightIn * kPixelsPerInch));
    m_file = std::make_unique<krOutputFile>(path);
    if (!m_file->IsOk())
        return;
    const bool toolkit = krShapeCache::ToolkitText();
    if (!toolkit) {
        // The writer's callback holds a bare pointer, so m_file must outlive the writer; Close and
        // Abandon reset the writer and leave m_file in place.
        krOutputFile* file = m_file.get();
        m_writer = std::make_unique<krPdfWriter>(
            [file](const void* data, size_t bytes) { return file->Write(data, bytes); });
    }
    m_surface = toolkit ? cairo_pdf_surface_create_for_stream(WriteToFile, m_file.get(),
                                                              m_pageWidthPt, m_pageHeightPt)
                        : cairo_pdf_surface_create_for_stream(WriteNowhere, nullptr,
                                                              m_pageWidthPt, m_pageHeightPt);
    // cairo reports failure through an error surface, not a null pointer, and that surface has to
    // be released as well.
    if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(m_surface);
        m_surface = nullptr;
        m_writer.reset();
        return;
    }
    cairo_surface_set_device_scale(m_surface, kPointsPerPixel, kPointsPerPixel);
    if (toolkit)
        cairo_pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_CREATOR, "VEXA SQL Reports");
}

krPdfDocument::~krPdfDocument()
{
    Abandon();
}

bool krPdfDocument::IsOk() const { return m_surface != nullptr; }

// Null for a DC from elsewhere, and in the toolkit's way, where no document cache exists.
krShapeCache* krPdfDocument::ShapesOf(wxDC& dc)
{
    const krPdfPageDC* page = dynamic_cast<const krPdfPageDC*>(&dc);
    return page ? page->DocumentShapes() : nullptr;
}

// Needs a document that IsOk(). The DC belongs to the document and lasts until the next BeginPage,
// EndPage, Close or Abandon.
wxDC& krPdfDocument::BeginPage()
{
    EndPage();
    // With a writer one context serves all pages, because the shape cache is bound to it. In the
    // toolkit's way EndPage destroys the context and each page gets a new one.
    if (!m_cr) {
        m_cr = cairo_create(m_surface);
        // Hinted metrics: text advances match a memory DC's at every user scale.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_get_font_options(m_cr, options);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        cairo_set_font_options(m_cr, options);
        cairo_font_options_destroy(options);
        // Shapes last the document on our writer's pages, whose context does.
        if (m_writer)
            m_shapes = std::make_unique<krShapeCache>(m_cr, m_writer.get());
    }
    if (m_writer)
        m_writer->BeginPage(m_pageWidthPt, m_pageHeightPt);
    wxGraphicsContext* gc =
        wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(m_cr);
    m_dc = std::make_unique<krPdfPageDC>(gc, m_pageRectPx.GetSize(), m_writer.get(),
                                         m_shapes.get());
    m_dc->SetFont(DeviceFont());
    ++m_pages;
    return *m_dc;
}

void krPdfDocument::EndPage()
{
    if (!m_dc)
        return;
    // The DC goes first: it pops its clips while the writer's page is still open and draws on
    // m_cr, which may be destroyed below.
    m_dc.reset();
    if (m_writer) {
        m_writer->EndPage();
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
        if (error)
            *error = m_file && !m_file->IsOk() ? m_file->Error()
                                               : wxString("the file could not be created");
        if (m_file)
            m_file->Discard();
        return false;
    }
    EndPage();
    std::string why;
    const bool written = !m_writer || m_writer->Finish(&why);
    // The shapes were made over m_cr and the writer, so they go before either of them.
    m_shapes.reset();
    if (m_cr) {
        cairo_destroy(m_cr);
        m_cr = nullptr;
    }
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    if (!m_writer) {
        // Finishing makes cairo write the rest of the file, so the status counts only after this
        // call, and it must be read before the surface is destroyed.
        cairo_surface_finish(m_surface);
        status = cairo_surface_status(m_surface);
    }
    cairo_surface_destroy(m_surface);
    m_surface = nullptr;
    m_writer.reset();
    // The file is committed only when all of its content was written. On failure the file's own
    // error is reported first, since a failed write also makes the writer or cairo fail.
    if (written && status == CAIRO_STATUS_SUCCESS && m_file->Commit())
        return true;
    if (error) {
        if (!m_file->IsOk())
            *error = m_file->Error();
        else if (!written)
            *error = wxString::FromUTF8(why);
        else
            *error = cairo_status_to_string(status);
    }
    m_file->Discard();
    return false;
}

void krPdfDocument::Abandon()
{
    if (m_closed)
        return;
    m_closed = true;
    // Given up first, so that what is still written as the document ends goes nowhere.
    if (m_file)
        m_file->Discard();
    // Each object goes before what it uses: the DC before the context and the writer, the context
    // before its surface. Destroying the surface may still call WriteToFile, so m_file remains.
    m_dc.reset();
    m_shapes.reset();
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
