#pragma once
// A PDF document whose pages are drawn through a wxDC, as vector output: text stays text,
// pictures are embedded. Pages are composed in device pixels of 96 per inch, exactly as on
// a memory DC for the screen or a JPEG file, and land on PDF pages measured in points.

#include <wx/string.h>
#include <wx/gdicmn.h>

#include <memory>

class wxDC;
class krPdfPageDC;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

class krPdfDocument {
public:
    static constexpr int kPixelsPerInch = 96;

    // Creates (or truncates) the file at `path`; nothing is written when it cannot be opened.
    krPdfDocument(const wxString& path, double pageWidthIn, double pageHeightIn);
    // Finishes the file if Close was not called.
    ~krPdfDocument();
    krPdfDocument(const krPdfDocument&) = delete;
    krPdfDocument& operator=(const krPdfDocument&) = delete;

    // False when the file could not be created.
    bool IsOk() const;
    // The page in device pixels: what ComposePage is given as its target rectangle.
    wxRect PageRectPx() const { return m_pageRectPx; }

    // Starts the next page; the device context lives until EndPage (or the next BeginPage).
    // It starts with the device font (a PDF surface has none) and reports the page's size.
    wxDC& BeginPage();
    void EndPage();
    int PageCount() const { return m_pages; }

    // Writes the rest of the file; false with a reason when anything failed on the way.
    bool Close(wxString* error = nullptr);

private:
    cairo_surface_t* m_surface = nullptr;
    cairo_t* m_cr = nullptr;
    std::unique_ptr<krPdfPageDC> m_dc;
    wxRect m_pageRectPx;
    int m_pages = 0;
    bool m_closed = false;
};
