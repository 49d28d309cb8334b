#include "engine/pdfOutput.h"

#include "engine/headless.h"

#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <wx/hashmap.h>

#include <cairo-pdf.h>
#include <cairo.h>

#include <unordered_map>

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
    // than once: by the layout's fitting pass, by its drawing pass, and by the toolkit's
    // DrawText itself for the bounding box. The same text in the same font at the same scale
    // measures the same, so it is shaped once.
    void DoGetTextExtent(const wxString& text, wxCoord* width, wxCoord* height,
                         wxCoord* descent, wxCoord* externalLeading,
                         const wxFont* theFont) const override
    {
        const wxFont& font = theFont && theFont->IsOk() ? *theFont : m_font;
        Extent& e = m_extents[text];
        // The same font object, not an equal one: comparing fonts asks for their pixel sizes
        // through a screen DC, which needs a display (and costs more than measuring).
        if (!e.known || !e.font.IsSameAs(font) || e.scaleX != m_scaleX || e.scaleY != m_scaleY) {
            if (m_extents.size() > kMaxCachedExtents) {
                m_extents.clear();
                return DoGetTextExtent(text, width, height, descent, externalLeading, theFont);
            }
            wxGCDCImpl::DoGetTextExtent(text, &e.width, &e.height, &e.descent, &e.leading,
                                        theFont);
            e.font = font;
            e.scaleX = m_scaleX;
            e.scaleY = m_scaleY;
            e.known = true;
        }
        if (width)
            *width = e.width;
        if (height)
            *height = e.height;
        if (descent)
            *descent = e.descent;
        if (externalLeading)
            *externalLeading = e.leading;
    }

private:
    struct Extent {
        bool known = false;
        wxFont font;
        double scaleX = 0, scaleY = 0;
        wxCoord width = 0, height = 0, descent = 0, leading = 0;
    };
    static constexpr size_t kMaxCachedExtents = 20000;

    wxSize m_sizePx;
    mutable std::unordered_map<wxString, Extent, wxStringHash, wxStringEqual> m_extents;
};

}  // namespace

class krPdfPageDC : public wxDC {
public:
    krPdfPageDC(wxGraphicsContext* context, const wxSize& sizePx)
        : wxDC(new PdfDCImpl(this, context, sizePx))
    {
    }
};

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
