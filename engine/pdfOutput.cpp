#include "engine/pdfOutput.h"

#include "engine/headless.h"

#include <wx/dcgraph.h>
#include <wx/graphics.h>

#include <cairo-pdf.h>
#include <cairo.h>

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

private:
    wxSize m_sizePx;
};

}  // namespace

class krPdfPageDC : public wxDC {
public:
    krPdfPageDC(wxGraphicsContext* context, const wxSize& sizePx)
        : wxDC(new PdfDCImpl(this, context, sizePx))
    {
    }
};

bool IsPdfPath(const wxString& path) { return path.AfterLast('.') == "pdf" && path.Contains("."); }

krPdfDocument::krPdfDocument(const wxString& path, double pageWidthIn, double pageHeightIn)
{
    const double widthPt = pageWidthIn * kPointsPerInch;
    const double heightPt = pageHeightIn * kPointsPerInch;
    m_pageRectPx = wxRect(0, 0, static_cast<int>(pageWidthIn * kPixelsPerInch),
                          static_cast<int>(pageHeightIn * kPixelsPerInch));
    if (!(widthPt > 0) || !(heightPt > 0))
        return;
    m_surface = cairo_pdf_surface_create(path.fn_str(), widthPt, heightPt);
    if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(m_surface);
        m_surface = nullptr;
        return;
    }
    cairo_surface_set_device_scale(m_surface, kPointsPerPixel, kPointsPerPixel);
    cairo_pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_CREATOR, "VEXA SQL Reports");
}

krPdfDocument::~krPdfDocument() { Close(); }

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
            *error = "the file could not be created";
        return false;
    }
    EndPage();
    cairo_surface_finish(m_surface);
    const cairo_status_t status = cairo_surface_status(m_surface);
    cairo_surface_destroy(m_surface);
    m_surface = nullptr;
    if (status != CAIRO_STATUS_SUCCESS) {
        if (error)
            *error = cairo_status_to_string(status);
        return false;
    }
    return true;
}
