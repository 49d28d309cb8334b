#pragma once
// A PDF document whose pages are drawn through a wxDC, as vector output: text stays text,
// pictures are embedded. Pages are composed in device pixels of 96 per inch, exactly as on
// a memory DC for the screen or a JPEG file, and land on PDF pages measured in points.

#include <wx/string.h>
#include <wx/gdicmn.h>

#include <memory>
#include <set>
#include <string>

class wxDC;
class krOutputFile;
class krPdfGlyphSink;
class krPdfPageDC;
class krPdfWriter;
class krShapeCache;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

class krPdfDocument {
public:
    static constexpr int kPixelsPerInch = 96;

    // What a PDF page may measure: 3 to 14,400 points a side (1/24 to 200 inches).
    static bool PageSizeFits(double pageWidthIn, double pageHeightIn);

    // Writes beside `path` (krOutputFile); nothing is written when the file cannot be made or
    // the page size does not fit.
    krPdfDocument(const wxString& path, double pageWidthIn, double pageHeightIn);
    // Abandons the file if Close was not called.
    ~krPdfDocument();
    krPdfDocument(const krPdfDocument&) = delete;
    krPdfDocument& operator=(const krPdfDocument&) = delete;

    // False when the file could not be created.
    bool IsOk() const;
    // The page in device pixels: what ComposePage is given as its target rectangle.
    wxRect PageRectPx() const { return m_pageRectPx; }

    // Starts the next page; the device context lives until EndPage (or the next BeginPage).
    // It starts with the device font (a PDF surface has none) and reports the page's size.
    // It draws rectangles, lines, curves, shapes, pictures and text (turned too), clipped to
    // a rectangle; what a PDF page cannot do (a flood fill, reading a pixel back) is told
    // once a document in the log.
    wxDC& BeginPage();
    void EndPage();
    int PageCount() const { return m_pages; }

    // Writes the rest of the file and puts it in place; false with a reason when anything
    // failed on the way (the older file at the path is then untouched).
    bool Close(wxString* error = nullptr);
    // Ends the document without putting anything in place.
    void Abandon();

private:
    std::unique_ptr<krOutputFile> m_file;
    // Pages are written by our own writer; cairo's PDF surface (with the toolkit's own text
    // drawing) only when the toolkit's text is asked for, which tests compare with. Without
    // the writer the surface writes the file; with it, the surface writes nothing and only
    // gives text the same fonts and metrics.
    std::unique_ptr<krPdfWriter> m_writer;
    std::unique_ptr<krPdfGlyphSink> m_glyphSink;  // the shapes' way into the writer's pages
    cairo_surface_t* m_surface = nullptr;
    cairo_t* m_cr = nullptr;
    std::unique_ptr<krShapeCache> m_shapes;  // on the writer's pages, for the document
    std::unique_ptr<krPdfPageDC> m_dc;
    wxRect m_pageRectPx;
    double m_pageWidthPt = 0;
    double m_pageHeightPt = 0;
    int m_pages = 0;
    bool m_closed = false;
    std::set<std::string> m_told;  // what the pages could not do and the log was told
};
