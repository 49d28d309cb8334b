#pragma once
// One line of text measured and drawn from one shape. The toolkit builds a Pango layout for
// every GetTextExtent and two for every DrawText; a record's text is measured by the fitting
// pass, again by the drawing pass, then drawn. Here a text is shaped once per font and scale
// (Pango's own itemizing and shaping, so fallback fonts and hinted metrics are the toolkit's)
// and that shape is measured and drawn with cairo directly, or handed to a glyph sink (a PDF
// page of our own writer) as the glyphs of embedded fonts. What the fast way does not cover
// (right-to-left text, tabs, underlined fonts, glyphs no font has) keeps a cached Pango layout.
// On a DC without a cairo context (a printer's) everything goes to the DC itself.

#include <wx/defs.h>
#include <wx/string.h>

#include <memory>

class wxColour;
class wxDC;
class wxFont;
class krGlyphSink;
typedef struct _cairo cairo_t;

// The shapes of the texts drawn on one cairo context, for one font and scale each. Calls
// answer false for what they leave to the caller (a text that is empty or has several lines).
class krShapeCache {
public:
    // With a sink, texts are drawn into it rather than onto the context, which then only
    // measures; every text is drawn, several lines too.
    explicit krShapeCache(cairo_t* cr, krGlyphSink* sink = nullptr);
    ~krShapeCache();
    krShapeCache(const krShapeCache&) = delete;
    krShapeCache& operator=(const krShapeCache&) = delete;

    // In logical units under the context's current transformation, rounded up as the
    // toolkit's graphics context rounds them. A descent is left to the toolkit.
    bool Extent(const wxFont& font, const wxString& line, wxCoord* widthLogical,
                wxCoord* heightLogical, wxCoord* descentLogical);
    // Draws in the colour, the text's top-left corner at the logical point; gives its size.
    bool Draw(const wxFont& font, const wxColour& colour, const wxString& line, wxCoord xLogical,
              wxCoord yLogical, wxCoord* widthLogical, wxCoord* heightLogical);

    // Every text through the DC's own GetTextExtent and DrawText, as before shaping was
    // cached: what the tests compare the shaped output with.
    static void UseToolkitText(bool toolkit);
    static bool ToolkitText();

private:
    struct Shape;
    class Impl;
    std::unique_ptr<Impl> m_impl;
    krGlyphSink* m_sink;
};

// A DC whose texts all go through one shape cache of its own (a PDF page's, whose cache
// lasts the document) says so by this, and every text of it is measured and drawn there.
class krShapedDC {
public:
    virtual krShapeCache* Shapes() const = 0;

protected:
    ~krShapedDC() = default;
};

// The texts of one DC: through a shape cache when the DC draws with cairo, else the DC's own.
class krTextShaper {
public:
    explicit krTextShaper(wxDC& dc);
    ~krTextShaper();
    krTextShaper(const krTextShaper&) = delete;
    krTextShaper& operator=(const krTextShaper&) = delete;

    // What the DC's GetTextExtent gives for one line (no newline) in its current font and
    // user scale, in logical units.
    void Extent(const wxString& line, wxCoord* widthLogical, wxCoord* heightLogical,
                wxCoord* descentLogical = nullptr);
    // Draws one line as the DC's DrawText does, its top-left corner at the logical point.
    void Draw(const wxString& line, wxCoord xLogical, wxCoord yLogical);

private:
    wxDC& m_dc;
    krShapeCache* m_shapes = nullptr;  // the DC's own (a krShapedDC's) or m_ownShapes
    std::unique_ptr<krShapeCache> m_ownShapes;
};
