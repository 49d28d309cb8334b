#include "engine/pdfOutput.h"

#include "engine/headless.h"
#include "engine/krOutputFile.h"
#include "engine/textShaping.h"

#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <wx/font.h>
#include <wx/fontutil.h>

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>

#include <memory>

namespace {

constexpr double kPointsPerInch = 72.0;
// Pango sizes fonts for 96 pixels per inch; drawing in 96ths of an inch onto a surface
// measured in points keeps every text extent what it is on a memory DC.
constexpr double kPointsPerPixel = kPointsPerInch / krPdfDocument::kPixelsPerInch;

// A graphics-context DC that knows its page size. Made over a native cairo context the
// toolkit's DC reports 0 x 0, and DestroyClippingRegion then clips to that: everything
// drawn after it would vanish.
class PdfDCImpl : public wxGCDCImpl {
public:
    PdfDCImpl(wxDC* owner, wxGraphicsContext* context, const wxSize& sizePx)
        : wxGCDCImpl(owner, context), m_sizePx(sizePx)
    {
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
        // Several lines, a text background and the like: the toolkit's own way.
        wxCoord width = 0, height = 0;
        if (text.empty() || m_backgroundMode != wxBRUSHSTYLE_TRANSPARENT ||
            !Shapes().Draw(m_font, m_textForegroundColour, text, x, y, &width, &height)) {
            wxGCDCImpl::DoDrawText(text, x, y);
            return;
        }
        CalcBoundingBox(x, y);
        CalcBoundingBox(x + width, y + height);
    }

private:
    krShapeCache& Shapes() const
    {
        if (!m_shapes)
            m_shapes = std::make_unique<krShapeCache>(
                static_cast<cairo_t*>(m_graphicContext->GetNativeContext()));
        return *m_shapes;
    }

    wxSize m_sizePx;
    mutable std::unique_ptr<krShapeCache> m_shapes;
};

}  // namespace

class krPdfPageDC : public wxDC {
public:
    krPdfPageDC(wxGraphicsContext* context, const wxSize& sizePx)
        : wxDC(new PdfDCImpl(this, context, sizePx))
    {
    }
};

namespace {
constexpr double kSmallestSidePt = 3;
constexpr double kLargestSidePt = 14400;

cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length)
{
    return static_cast<krOutputFile*>(closure)->Write(data, length) ? CAIRO_STATUS_SUCCESS
                                                                   : CAIRO_STATUS_WRITE_ERROR;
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

krPdfDocument::krPdfDocument(const wxString& path, double pageWidthIn, double pageHeightIn)
{
    if (!PageSizeFits(pageWidthIn, pageHeightIn))
        return;
    const double widthPt = pageWidthIn * kPointsPerInch;
    const double heightPt = pageHeightIn * kPointsPerInch;
    m_pageRectPx = wxRect(0, 0, static_cast<int>(pageWidthIn * kPixelsPerInch),
                          static_cast<int>(pageHeightIn * kPixelsPerInch));
    m_file = std::make_unique<krOutputFile>(path);
    if (!m_file->IsOk())
        return;
    m_surface = cairo_pdf_surface_create_for_stream(WriteToFile, m_file.get(), widthPt, heightPt);
    if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(m_surface);
        m_surface = nullptr;
        return;
    }
    cairo_surface_set_device_scale(m_surface, kPointsPerPixel, kPointsPerPixel);
    cairo_pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_CREATOR, "VEXA SQL Reports");
}

krPdfDocument::~krPdfDocument() { Abandon(); }

bool krPdfDocument::IsOk() const { return m_surface != nullptr; }

wxDC& krPdfDocument::BeginPage()
{
    EndPage();
    m_cr = cairo_create(m_surface);
    // Hinted metrics: text advances match a memory DC's at every user scale.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_get_font_options(m_cr, options);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(m_cr, options);
    cairo_font_options_destroy(options);

    wxGraphicsContext* gc =
        wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(m_cr);
    m_dc = std::make_unique<krPdfPageDC>(gc, m_pageRectPx.GetSize());
    m_dc->SetFont(DeviceFont());
    ++m_pages;
    return *m_dc;
}

void krPdfDocument::EndPage()
{
    if (!m_cr)
        return;
    m_dc.reset();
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
    cairo_surface_finish(m_surface);
    const cairo_status_t status = cairo_surface_status(m_surface);
    cairo_surface_destroy(m_surface);
    m_surface = nullptr;
    if (status == CAIRO_STATUS_SUCCESS && m_file->Commit())
        return true;
    if (error)
        *error = !m_file->IsOk() ? m_file->Error() : wxString(cairo_status_to_string(status));
    m_file->Discard();
    return false;
}

void krPdfDocument::Abandon()
{
    if (m_closed)
        return;
    m_closed = true;
    // Given up first, so that what the surface still writes as it ends goes nowhere.
    if (m_file)
        m_file->Discard();
    if (m_surface) {
        m_dc.reset();
        if (m_cr) {
            cairo_destroy(m_cr);
            m_cr = nullptr;
        }
        cairo_surface_destroy(m_surface);
        m_surface = nullptr;
    }
}
