#include "engine/pdfOutput.h"

#include "engine/headless.h"
#include "engine/krOutputFile.h"

#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <wx/font.h>
#include <wx/fontutil.h>
#include <wx/hashmap.h>

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>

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

    ~PdfDCImpl() override { Forget(); }

    // Shaping a text is most of the cost of a page, and a record's text is measured more
    // than once: by the layout's fitting pass, by its drawing pass, and by DrawText itself
    // (for the bounding box), before it is drawn. The same text in the same font at the same
    // scale shapes the same, so it is shaped once and that shape is measured and drawn.
    void DoGetTextExtent(const wxString& text, wxCoord* width, wxCoord* height,
                         wxCoord* descent, wxCoord* externalLeading,
                         const wxFont* theFont) const override
    {
        const wxFont& font = theFont && theFont->IsOk() ? *theFont : m_font;
        const Shaped* shaped = font.IsOk() ? Shape(text, font) : nullptr;
        if (!shaped) {
            wxGCDCImpl::DoGetTextExtent(text, width, height, descent, externalLeading, theFont);
            return;
        }
        if (width)
            *width = shaped->width;
        if (height)
            *height = shaped->height;
        if (descent)
            *descent = shaped->descent;
        if (externalLeading)
            *externalLeading = 0;
    }

    void DoDrawText(const wxString& text, wxCoord x, wxCoord y) override
    {
        // Several lines, a text background and the like: the toolkit's own way.
        const Shaped* shaped = nullptr;
        if (!text.empty() && text.find('\n') == wxString::npos &&
            m_backgroundMode == wxBRUSHSTYLE_TRANSPARENT && m_font.IsOk())
            shaped = Shape(text, m_font);
        if (!shaped) {
            wxGCDCImpl::DoDrawText(text, x, y);
            return;
        }
        cairo_t* cr = Cairo();
        cairo_save(cr);
        const wxColour& c = m_textForegroundColour;
        cairo_set_source_rgba(cr, c.Red() / 255.0, c.Green() / 255.0, c.Blue() / 255.0,
                              c.Alpha() / 255.0);
        cairo_move_to(cr, x, y);
        pango_cairo_show_layout(cr, shaped->layout);
        cairo_restore(cr);
        CalcBoundingBox(x, y);
        CalcBoundingBox(x + shaped->width, y + shaped->height);
    }

private:
    struct Shaped {
        wxFont font;
        double scaleX = 0, scaleY = 0;
        PangoLayout* layout = nullptr;
        wxCoord width = 0, height = 0, descent = 0;
    };
    // A page holds some thousand texts; a cache this size never fills on one.
    static constexpr size_t kMaxShaped = 5000;

    cairo_t* Cairo() const { return static_cast<cairo_t*>(m_graphicContext->GetNativeContext()); }

    // The text laid out as the toolkit's cairo context lays it out, measured as it measures.
    const Shaped* Shape(const wxString& text, const wxFont& font) const
    {
        auto found = m_shaped.find(text);
        // The same font object, not an equal one: comparing fonts asks for their pixel sizes
        // through a screen DC, which needs a display (and costs more than shaping).
        if (found != m_shaped.end() && found->second.font.IsSameAs(font) &&
            found->second.scaleX == m_scaleX && found->second.scaleY == m_scaleY)
            return &found->second;
        const wxScopedCharBuffer utf8 = text.utf8_str();
        if (!utf8 && !text.empty())
            return nullptr;
        if (found == m_shaped.end()) {
            if (m_shaped.size() >= kMaxShaped)
                Forget();
            found = m_shaped.emplace(text, Shaped()).first;
        }
        Shaped& s = found->second;
        if (s.layout)
            g_object_unref(s.layout);
        s.layout = pango_cairo_create_layout(Cairo());
        pango_layout_set_font_description(s.layout, font.GetNativeFontInfo()->description);
        pango_layout_set_text(s.layout, utf8.data(), static_cast<int>(utf8.length()));
        font.GTKSetPangoAttrs(s.layout);
        int w = 0, h = 0;
        pango_layout_get_size(s.layout, &w, &h);
        PangoLayoutIter* iter = pango_layout_get_iter(s.layout);
        const int baseline = pango_layout_iter_get_baseline(iter);
        pango_layout_iter_free(iter);
        const double widthLogical = w / double(PANGO_SCALE);
        const double heightLogical = h / double(PANGO_SCALE);
        s.width = static_cast<wxCoord>(std::ceil(widthLogical));
        s.height = static_cast<wxCoord>(std::ceil(heightLogical));
        s.descent = static_cast<wxCoord>(std::ceil(heightLogical - baseline / double(PANGO_SCALE)));
        s.font = font;
        s.scaleX = m_scaleX;
        s.scaleY = m_scaleY;
        return &s;
    }

    void Forget() const
    {
        for (auto& entry : m_shaped)
            if (entry.second.layout)
                g_object_unref(entry.second.layout);
        m_shaped.clear();
    }

    wxSize m_sizePx;
    mutable std::unordered_map<wxString, Shaped, wxStringHash, wxStringEqual> m_shaped;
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
