#include "output/shaping/krShapeCache.h"

#include "output/shaping/krGlyphSink.h"
#include "output/shaping/krWordShapes.h"

#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/font.h>
#include <wx/fontutil.h>
#include <wx/graphics.h>

#include <cairo-ft.h>
#include <cairo.h>
#include <hb.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

bool g_toolkitText = false;

// A page holds some thousand texts; past this the cache starts again rather than grow
// without end (an unpaged query of a million rows in one box).
constexpr size_t kMaxShapes = 5000;

// Longer lines go through Pango's itemizing, whatever they hold.
constexpr int kMaxLatinItemBytes = 2000;

// How far a glyph a sink writes (on a PDF page) may stray from its place on the screen, in
// device pixels of 96 per inch, before it is put back.
constexpr double kSinkSlackPx = 0.4;

constexpr hb_codepoint_t kNoGlyph = 0xffffffff;

// Bytes and characters the fast way leaves to a Pango layout: control characters (tabs
// need tab stops), and the line and paragraph separators, which break lines.
bool NeedsLayout(const char* utf8, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x20 || c == 0x7f)
            return true;
        // U+0080 to U+009F (NEL among them).
        if (c == 0xc2 && i + 1 < length && static_cast<unsigned char>(utf8[i + 1]) < 0xa0)
            return true;
        // U+2028, U+2029.
        if (c == 0xe2 && i + 2 < length && static_cast<unsigned char>(utf8[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(utf8[i + 2]) == 0xa8 ||
             static_cast<unsigned char>(utf8[i + 2]) == 0xa9))
            return true;
    }
    return false;
}

// A layout sets its direction by the first strong character, as this deprecated call does.
// An ASCII letter is a strong left-to-right one, and other ASCII characters are not strong.
bool StartsRightToLeft(const char* utf8, int length)
{
    for (int i = 0;; ++i) {
        if (i == length)
            return false;
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x80)
            break;
        if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')
            return false;
    }
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    return pango_find_base_dir(utf8, length) == PANGO_DIRECTION_RTL;
    G_GNUC_END_IGNORE_DEPRECATIONS
}

}  // namespace

struct krShapeCache::Shape {
    struct Run {
        cairo_scaled_font_t* font = nullptr;
        PangoFont* pangoFont = nullptr;     // the font the glyphs came from
        int xPango = 0;                     // from the text's left edge
        std::vector<cairo_glyph_t> glyphs;  // x and y from the run's origin on the baseline
        // Text and clusters for a PDF reader, when the glyphs do not tell their characters.
        std::string text;
        std::vector<cairo_text_cluster_t> clusters;
    };

    wxFont font;
    double xx = 0, yy = 0, xy = 0, yx = 0;
    wxCoord width = 0, height = 0;
    int baselinePango = 0;
    std::vector<Run> runs;
    PangoLayout* layout = nullptr;  // drawn by Pango when set

    void Clear()
    {
        for (Run& run : runs) {
            cairo_scaled_font_destroy(run.font);
            if (run.pangoFont)
                g_object_unref(run.pangoFont);
        }
        runs.clear();
        if (layout)
            g_object_unref(layout);
        layout = nullptr;
    }
};

class krShapeCache::Impl {
public:
    Impl(cairo_t* cr, krGlyphSink* sink)
        : m_cr(cr), m_sink(sink),
          m_textGlyphs(cairo_surface_has_show_text_glyphs(cairo_get_target(cr)))
    {
    }

    ~Impl()
    {
        Forget();
        ForgetFirstFont();
        if (m_context)
            g_object_unref(m_context);
        if (m_attrs)
            pango_attr_list_unref(m_attrs);
        if (m_defaultDescription)
            pango_font_description_free(m_defaultDescription);
        if (m_glyphString)
            pango_glyph_string_free(m_glyphString);
        for (auto& font : m_sinkFonts)
            cairo_scaled_font_destroy(font.first);
    }

    const Shape* Get(const wxFont& font, const wxString& text)
    {
        cairo_matrix_t m;
        cairo_get_matrix(m_cr, &m);
        // The same font object, not an equal one: comparing fonts asks for their pixel sizes
        // through a screen DC, which needs a display (and costs more than shaping).
        const auto fits = [&](const Shape& shape) {
            return shape.font.IsSameAs(font) && shape.xx == m.xx && shape.yy == m.yy &&
                   shape.xy == m.xy && shape.yx == m.yx;
        };
        // A text is drawn right after it is measured: comparing it with the last one costs
        // less than hashing it again.
        if (m_last && m_last->first == text && fits(m_last->second))
            return &m_last->second;
        // Found or added with one hashing of the text.
        const auto entry = m_shapes.try_emplace(text);
        auto found = entry.first;
        if (!entry.second && fits(found->second)) {
            m_last = &*found;
            return &found->second;
        }
        if (!ToUtf8(text, &m_utf8) || m_utf8.empty()) {
            if (entry.second)
                m_shapes.erase(found);
            return nullptr;
        }
        const std::string& utf8 = m_utf8;
        if (entry.second && m_shapes.size() > kMaxShapes) {
            auto added = m_shapes.extract(found);
            Forget();
            found = m_shapes.insert(std::move(added)).position;
        }
        m_last = &*found;
        Shape& s = found->second;
        s.Clear();
        s.font = font;
        s.xx = m.xx;
        s.yy = m.yy;
        s.xy = m.xy;
        s.yx = m.yx;
        // Underlines and strike-throughs are Pango's to draw; a turned text its to place.
        const bool plain = !font.GetUnderlined() && !font.GetStrikethrough() && m.xy == 0 &&
                           m.yx == 0;
        if (!plain || !ShapeRuns(font, utf8.data(), static_cast<int>(utf8.length()), m, s))
            ShapeLayout(font, utf8.data(), static_cast<int>(utf8.length()), s);
        return &s;
    }

    // The text as utf8_str() gives it. The toolkit's converter goes over the text twice (to
    // measure, then to write); characters below the surrogates are written here in one go.
    static bool ToUtf8(const wxString& text, std::string* utf8)
    {
        const auto toolkit = [&] {
            const wxScopedCharBuffer converted = text.utf8_str();
            if (!converted)
                return false;
            utf8->assign(converted.data(), converted.length());
            return true;
        };
        if (sizeof(wxStringCharType) != sizeof(uint32_t))
            return toolkit();
        const size_t length = text.length();
        const wxStringCharType* chars = text.wx_str();
        utf8->resize(3 * length);
        char* out = &(*utf8)[0];
        for (size_t i = 0; i < length; ++i) {
            const auto c = static_cast<uint32_t>(chars[i]);
            if (c - 1 < 0x7f) {
                *out++ = static_cast<char>(c);
            } else if (c >= 0x80 && c < 0x800) {
                *out++ = static_cast<char>(0xc0 | (c >> 6));
                *out++ = static_cast<char>(0x80 | (c & 0x3f));
            } else if (c >= 0x800 && c < 0xd800) {
                *out++ = static_cast<char>(0xe0 | (c >> 12));
                *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
                *out++ = static_cast<char>(0x80 | (c & 0x3f));
            } else {
                // A NUL, a surrogate or beyond: as the toolkit converts it.
                return toolkit();
            }
        }
        utf8->resize(static_cast<size_t>(out - utf8->data()));
        return true;
    }

    void Draw(const Shape& s, const wxColour& c, double x, double y)
    {
        if (m_sink) {
            DrawToSink(s, c, x, y);
            return;
        }
        cairo_save(m_cr);
        cairo_set_source_rgba(m_cr, c.Red() / 255.0, c.Green() / 255.0, c.Blue() / 255.0,
                              c.Alpha() / 255.0);
        if (s.layout) {
            cairo_move_to(m_cr, x, y);
            pango_cairo_show_layout(m_cr, s.layout);
        } else {
            // Placed with Pango's own arithmetic, so that every glyph lands where its
            // renderer would put it, each run by itself as Pango draws them (glyphs drawn
            // together blend where their edges meet). A PDF surface's runs carry their text.
            const double baseY = y + static_cast<double>(s.baselinePango) / PANGO_SCALE;
            for (const Shape::Run& run : s.runs) {
                const double baseX = x + static_cast<double>(run.xPango) / PANGO_SCALE;
                m_glyphs.resize(run.glyphs.size());
                for (size_t i = 0; i < run.glyphs.size(); ++i)
                    m_glyphs[i] = {run.glyphs[i].index, baseX + run.glyphs[i].x,
                                   baseY + run.glyphs[i].y};
                cairo_set_scaled_font(m_cr, run.font);
                if (run.clusters.empty())
                    cairo_show_glyphs(m_cr, m_glyphs.data(), static_cast<int>(m_glyphs.size()));
                else
                    cairo_show_text_glyphs(m_cr, run.text.data(),
                                           static_cast<int>(run.text.size()), m_glyphs.data(),
                                           static_cast<int>(m_glyphs.size()), run.clusters.data(),
                                           static_cast<int>(run.clusters.size()),
                                           cairo_text_cluster_flags_t(0));
            }
            m_glyphs.clear();
        }
        cairo_restore(m_cr);
    }

private:
    // A sink (a PDF page of our own writer): the glyphs go to it as text in embedded fonts.
    // A layout (right-to-left text, tabs, underlines, boxes for missing glyphs) is filled
    // as Pango draws it, outlines and all, with its glyphs written over it unpainted so that
    // a reader still finds the text.
    void DrawToSink(const Shape& s, const wxColour& c, double x, double y)
    {
        cairo_matrix_t m;
        cairo_get_matrix(m_cr, &m);
        const krGlyphSink::Rgba colour{c.Red() / 255.0, c.Green() / 255.0, c.Blue() / 255.0,
                                       c.Alpha() / 255.0};
        if (s.layout) {
            DrawLayoutToSink(s.layout, colour, x, y, m);
            return;
        }
        const double baseY = y + static_cast<double>(s.baselinePango) / PANGO_SCALE;
        for (const Shape::Run& run : s.runs) {
            const double baseX = x + static_cast<double>(run.xPango) / PANGO_SCALE;
            const SinkFont font = FontOfSink(run.pangoFont, run.font);
            if (!font.drawn)
                FillGlyphOutlines(run.font, run.glyphs, baseX, baseY, colour);
            if (font.id < 0)
                continue;
            m_sinkGlyphs.resize(run.glyphs.size());
            for (size_t i = 0; i < run.glyphs.size(); ++i) {
                double gx = baseX + run.glyphs[i].x, gy = baseY + run.glyphs[i].y;
                cairo_matrix_transform_point(&m, &gx, &gy);
                m_sinkGlyphs[i] = {static_cast<uint32_t>(run.glyphs[i].index), gx, gy};
            }
            m_sinkClusters.resize(run.clusters.size());
            for (size_t i = 0; i < run.clusters.size(); ++i)
                m_sinkClusters[i] = {run.clusters[i].num_bytes, run.clusters[i].num_glyphs};
            krGlyphSink::Run out;
            out.font = font.id;
            FontToDevice(run.font, m, out.fontMatrix);
            out.colour = colour;
            out.glyphs = m_sinkGlyphs.data();
            out.count = m_sinkGlyphs.size();
            out.utf8 = run.text.data();
            out.bytes = run.text.size();
            out.clusters = m_sinkClusters.data();
            out.clusterCount = m_sinkClusters.size();
            out.invisible = !font.drawn;
            out.slackPx = kSinkSlackPx;
            m_sink->ShowGlyphs(out);
        }
    }

    void DrawLayoutToSink(PangoLayout* layout, const krGlyphSink::Rgba& colour, double x,
                          double y, const cairo_matrix_t& m)
    {
        cairo_save(m_cr);
        cairo_new_path(m_cr);
        cairo_move_to(m_cr, x, y);
        pango_cairo_layout_path(m_cr, layout);
        FillCurrentPath(colour);
        cairo_restore(m_cr);

        const char* text = pango_layout_get_text(layout);
        PangoLayoutIter* iter = pango_layout_get_iter(layout);
        do {
            const PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
            if (!run || !PANGO_IS_CAIRO_FONT(run->item->analysis.font))
                continue;
            PangoFont* pangoFont = run->item->analysis.font;
            cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(
                PANGO_CAIRO_FONT(pangoFont));
            const int font = scaled ? FontOfSink(pangoFont, scaled).id : -1;
            const PangoGlyphString* glyphs = run->glyphs;
            if (font < 0 || glyphs->num_glyphs == 0 || run->item->length <= 0)
                continue;
            PangoRectangle logical;
            pango_layout_iter_get_run_extents(iter, nullptr, &logical);
            const int baseline = pango_layout_iter_get_baseline(iter);
            // Clusters in the order of the text (right to left their glyphs are taken from
            // the end, as cairo's backward clusters are); invisible glyphs (a soft hyphen, a
            // zero-width space) and their characters are left out, as cairo leaves them.
            const bool backward = run->item->analysis.level % 2 != 0;
            const int n = glyphs->num_glyphs;
            const auto absent = [&](int i) {
                return glyphs->glyphs[i].glyph == PANGO_GLYPH_EMPTY;
            };
            m_sinkGlyphs.clear();
            m_sinkClusters.clear();
            m_clusterText.clear();
            int pen = logical.x;
            for (int i = 0; i < n; ++i) {
                const PangoGlyphInfo& g = glyphs->glyphs[i];
                if (!absent(i)) {
                    double gx = x + static_cast<double>(pen + g.geometry.x_offset) / PANGO_SCALE;
                    double gy = y +
                                static_cast<double>(baseline + g.geometry.y_offset) / PANGO_SCALE;
                    cairo_matrix_transform_point(&m, &gx, &gy);
                    // A box for a missing glyph has no glyph of the font: the notdef glyph
                    // stands in, unpainted, for its character.
                    const bool unknown = (g.glyph & PANGO_GLYPH_UNKNOWN_FLAG) != 0;
                    m_sinkGlyphs.push_back(
                        {unknown ? 0u : static_cast<uint32_t>(g.glyph), gx, gy});
                }
                pen += g.geometry.width;
            }
            for (int k = 0; k < n;) {
                // The k-th glyph in the order of the text, and the rest of its cluster.
                const auto at = [&](int j) { return backward ? n - 1 - j : j; };
                const int start = glyphs->log_clusters[at(k)];
                int kept = 0, j = k;
                for (; j < n && glyphs->log_clusters[at(j)] == start; ++j)
                    kept += absent(at(j)) ? 0 : 1;
                const int end = j < n ? glyphs->log_clusters[at(j)] : run->item->length;
                if (kept > 0 && end > start) {
                    m_clusterText.append(text + run->item->offset + start,
                                         static_cast<size_t>(end - start));
                    m_sinkClusters.push_back({end - start, kept});
                } else if (kept > 0) {
                    m_sinkClusters.push_back({0, kept});
                }
                k = j;
            }
            if (m_sinkGlyphs.empty())
                continue;
            krGlyphSink::Run out;
            out.font = font;
            FontToDevice(scaled, m, out.fontMatrix);
            out.colour = colour;
            out.glyphs = m_sinkGlyphs.data();
            out.count = m_sinkGlyphs.size();
            out.utf8 = m_clusterText.data();
            out.bytes = m_clusterText.size();
            out.clusters = m_sinkClusters.data();
            out.clusterCount = m_sinkClusters.size();
            out.backward = backward;
            out.invisible = true;
            m_sink->ShowGlyphs(out);
        } while (pango_layout_iter_next_run(iter));
        pango_layout_iter_free(iter);
    }

    // Glyphs the file's font would not draw as they look (emboldened by cairo, varied, a
    // bitmap font): their outlines, filled.
    void FillGlyphOutlines(cairo_scaled_font_t* font, const std::vector<cairo_glyph_t>& glyphs,
                           double baseX, double baseY, const krGlyphSink::Rgba& colour)
    {
        m_glyphs.resize(glyphs.size());
        for (size_t i = 0; i < glyphs.size(); ++i)
            m_glyphs[i] = {glyphs[i].index, baseX + glyphs[i].x, baseY + glyphs[i].y};
        cairo_save(m_cr);
        cairo_new_path(m_cr);
        cairo_set_scaled_font(m_cr, font);
        cairo_glyph_path(m_cr, m_glyphs.data(), static_cast<int>(m_glyphs.size()));
        FillCurrentPath(colour);
        cairo_restore(m_cr);
        m_glyphs.clear();
    }

    // The context's current path, in device pixels, filled on the page; the path is used up.
    void FillCurrentPath(const krGlyphSink::Rgba& colour)
    {
        cairo_identity_matrix(m_cr);
        cairo_path_t* path = cairo_copy_path(m_cr);
        cairo_new_path(m_cr);
        if (!path)
            return;
        std::vector<krGlyphSink::PathOp> ops;
        if (path->status == CAIRO_STATUS_SUCCESS) {
            for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
                const cairo_path_data_t* d = &path->data[i];
                krGlyphSink::PathOp op{};
                switch (d->header.type) {
                case CAIRO_PATH_MOVE_TO:
                    op.kind = krGlyphSink::PathOp::kMove;
                    break;
                case CAIRO_PATH_LINE_TO:
                    op.kind = krGlyphSink::PathOp::kLine;
                    break;
                case CAIRO_PATH_CURVE_TO:
                    op.kind = krGlyphSink::PathOp::kCurve;
                    break;
                case CAIRO_PATH_CLOSE_PATH:
                    op.kind = krGlyphSink::PathOp::kClose;
                    break;
                }
                for (int p = 1; p < d->header.length && p <= 3; ++p) {
                    op.pts[2 * (p - 1)] = d[p].point.x;
                    op.pts[2 * (p - 1) + 1] = d[p].point.y;
                }
                ops.push_back(op);
            }
        }
        cairo_path_destroy(path);
        if (!ops.empty())
            m_sink->FillPath(ops, colour);
    }

    // The font's em square in device pixels: its size and slant under the context's scale.
    static void FontToDevice(cairo_scaled_font_t* font, const cairo_matrix_t& ctm, double out[4])
    {
        cairo_matrix_t fontMatrix, both;
        cairo_scaled_font_get_font_matrix(font, &fontMatrix);
        cairo_matrix_multiply(&both, &fontMatrix, &ctm);
        out[0] = both.xx;
        out[1] = both.yx;
        out[2] = both.xy;
        out[3] = both.yy;
    }

    // The sink's font for a Pango font (id -1 when its face cannot be embedded), and
    // whether its glyphs are drawn as the font draws them: not when cairo emboldens them
    // or variations are set. Then the glyphs are written unpainted, for readers.
    struct SinkFont {
        int id = -1;
        bool drawn = false;
    };
    SinkFont FontOfSink(PangoFont* pangoFont, cairo_scaled_font_t* scaled)
    {
        auto found = m_sinkFonts.find(scaled);
        if (found != m_sinkFonts.end())
            return found->second;
        SinkFont font;
        cairo_font_face_t* face = cairo_scaled_font_get_font_face(scaled);
        const bool emboldened = cairo_font_face_get_type(face) == CAIRO_FONT_TYPE_FT &&
                                (cairo_ft_font_face_get_synthesize(face) &
                                 CAIRO_FT_SYNTHESIZE_BOLD);
        hb_font_t* hb = pangoFont ? pango_font_get_hb_font(pangoFont) : nullptr;
        unsigned int coords = 0;
        if (hb) {
            hb_font_get_var_coords_normalized(hb, &coords);
            font.id = m_sink->AddFont(hb_font_get_face(hb));
        }
        font.drawn = font.id >= 0 && !emboldened && coords == 0;
        m_sinkFonts.emplace(cairo_scaled_font_reference(scaled), font);
        return font;
    }

    // The text as one Pango layout would hold it: Pango's items (with their fallback fonts)
    // shaped as the layout shapes them, for a line that runs left to right throughout.
    bool ShapeRuns(const wxFont& font, const char* utf8, int length, const cairo_matrix_t& m,
                   Shape& s)
    {
        if (NeedsLayout(utf8, static_cast<size_t>(length)) || StartsRightToLeft(utf8, length))
            return false;
        SyncContext(font, m);
        PangoItem* latin = LatinItem(utf8, length);
        GList* items = latin ? g_list_prepend(nullptr, latin)
                             : pango_itemize(m_context, utf8, 0, length, m_attrs, nullptr);
        bool ok = items != nullptr;
        int x = 0, top = 0, bottom = 0;
        bool first = true;
        const PangoShapeFlags flags = pango_context_get_round_glyph_positions(m_context)
                                          ? PANGO_SHAPE_ROUND_POSITIONS
                                          : PANGO_SHAPE_NONE;
        // One glyph string for every text: shaping sets its size.
        if (!m_glyphString)
            m_glyphString = pango_glyph_string_new();
        PangoGlyphString* glyphs = m_glyphString;
        for (GList* l = items; l && ok; l = l->next) {
            const PangoItem* item = static_cast<const PangoItem*>(l->data);
            // A line of several fonts (a fallback font among them) is as tall as the layout
            // makes it by rules of its own.
            if (item->analysis.level % 2 != 0 || !PANGO_IS_CAIRO_FONT(item->analysis.font) ||
                (l != items && item->analysis.font !=
                                   static_cast<const PangoItem*>(items->data)->analysis.font)) {
                ok = false;
                break;
            }
            // Words shaped apart where that gives the item's glyphs.
            m_words.Shape(utf8, length, item->offset, item->length, item->analysis, flags,
                          glyphs);
            // As pango_glyph_string_extents measures it: the advances summed, the height of
            // the tallest glyph. Every glyph of a font has the font's logical height (empty
            // and missing ones aside, which go to a layout below), so one glyph tells it
            // without a look-up per glyph.
            PangoRectangle logical = {0, 0, 0, 0};
            if (glyphs->num_glyphs > 0)
                pango_font_get_glyph_extents(item->analysis.font, glyphs->glyphs[0].glyph,
                                             nullptr, &logical);
            logical.x = 0;
            logical.width = 0;
            Shape::Run run;
            run.xPango = x;
            run.glyphs.resize(glyphs->num_glyphs);
            int position = 0;
            for (int i = 0; i < glyphs->num_glyphs; ++i) {
                const PangoGlyphInfo& g = glyphs->glyphs[i];
                // Boxes for missing glyphs and invisible ones: the layout's way.
                if (g.glyph == PANGO_GLYPH_EMPTY || (g.glyph & PANGO_GLYPH_UNKNOWN_FLAG)) {
                    ok = false;
                    break;
                }
                run.glyphs[i].index = g.glyph;
                run.glyphs[i].x = static_cast<double>(position + g.geometry.x_offset) /
                                  PANGO_SCALE;
                run.glyphs[i].y = g.geometry.y_offset == 0
                                      ? 0
                                      : static_cast<double>(g.geometry.y_offset) / PANGO_SCALE;
                position += g.geometry.width;
            }
            if (!ok)
                break;
            logical.width = position;
            if (m_textGlyphs && !GlyphsTellText(item, utf8, glyphs))
                AddClusters(item, utf8, glyphs, run);
            run.font = cairo_scaled_font_reference(
                pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(item->analysis.font)));
            run.pangoFont = PANGO_FONT(g_object_ref(item->analysis.font));
            if (!run.font) {
                ok = false;
                break;
            }
            s.runs.push_back(std::move(run));
            x += logical.width;
            if (first || logical.y < top)
                top = logical.y;
            if (first || logical.y + logical.height > bottom)
                bottom = logical.y + logical.height;
            first = false;
        }
        g_list_free_full(items, reinterpret_cast<GDestroyNotify>(pango_item_free));
        if (!ok) {
            s.Clear();
            return false;
        }
        // The toolkit's arithmetic on the layout's size and baseline.
        const double heightLogical = (bottom - top) / double(PANGO_SCALE);
        s.width = static_cast<wxCoord>(std::ceil(x / double(PANGO_SCALE)));
        s.height = static_cast<wxCoord>(std::ceil(heightLogical));
        s.baselinePango = -top;
        return true;
    }

    krWordShapes m_words;

    // The text laid out and measured as the toolkit's cairo context does it.
    void ShapeLayout(const wxFont& font, const char* utf8, int length, Shape& s)
    {
        s.layout = pango_cairo_create_layout(m_cr);
        pango_layout_set_font_description(s.layout, font.GetNativeFontInfo()->description);
        pango_layout_set_text(s.layout, utf8, length);
        font.GTKSetPangoAttrs(s.layout);
        int w = 0, h = 0;
        pango_layout_get_size(s.layout, &w, &h);
        s.width = static_cast<wxCoord>(std::ceil(w / double(PANGO_SCALE)));
        s.height = static_cast<wxCoord>(std::ceil(h / double(PANGO_SCALE)));
    }

    // One context for all texts, kept at the scale and font of the text at hand: making one
    // per text (as a layout does) costs more than shaping a short line.
    void SyncContext(const wxFont& font, const cairo_matrix_t& m)
    {
        if (!m_context) {
            m_context = pango_cairo_create_context(m_cr);
            m_defaultDescription = pango_font_description_copy(
                pango_context_get_font_description(m_context));
            m_attrs = pango_attr_list_new();
            m_contextMatrix = m;
        } else if (m.xx != m_contextMatrix.xx || m.yy != m_contextMatrix.yy ||
                   m.xy != m_contextMatrix.xy || m.yx != m_contextMatrix.yx) {
            pango_cairo_update_context(m_cr, m_context);
            m_contextMatrix = m;
            ForgetFirstFont();
        }
        if (!m_contextFont.IsSameAs(font)) {
            // As a layout merges its font into its context's.
            PangoFontDescription* description = pango_font_description_copy(m_defaultDescription);
            pango_font_description_merge(description, font.GetNativeFontInfo()->description,
                                         TRUE);
            pango_context_set_font_description(m_context, description);
            pango_font_description_free(description);
            m_contextFont = font;
            ForgetFirstFont();
        }
    }

    // Most lines are Latin letters, digits and Latin-1 signs in a font that has them all:
    // Pango's itemizing finds one run of one script and one direction there, all in the
    // first font of the font set. That item made directly, without the itemizing.
    PangoItem* LatinItem(const char* utf8, int length)
    {
        if (length > kMaxLatinItemBytes)
            return nullptr;
        bool letters = false;
        int chars = 0;
        for (const char* p = utf8; p < utf8 + length; ++chars) {
            // An ASCII letter is Latin, any other ASCII character common.
            const unsigned char byte = static_cast<unsigned char>(*p);
            if (byte < 0x80) {
                letters = letters || ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z');
                ++p;
                continue;
            }
            const gunichar c = g_utf8_get_char(p);
            p = g_utf8_next_char(p);
            // Beyond Latin Extended-B come combining marks and other scripts; a soft
            // hyphen is invisible.
            if (c >= 0x250 || c == 0xad)
                return nullptr;
            const GUnicodeScript script = g_unichar_get_script(c);
            if (script == G_UNICODE_SCRIPT_LATIN)
                letters = true;
            else if (script != G_UNICODE_SCRIPT_COMMON)
                return nullptr;
        }
        const PangoScript script = letters ? PANGO_SCRIPT_LATIN : PANGO_SCRIPT_COMMON;
        // The language an item of the script gets, as the itemizing derives it.
        PangoLanguage* language = pango_context_get_language(m_context);
        if (!language || !pango_language_includes_script(language, script)) {
            language = pango_script_get_sample_language(script);
            if (!language)
                language = pango_language_from_string("xx");
        }
        PangoFont* font = FirstFont(language);
        if (!font)
            return nullptr;
        const std::vector<bool>& has = LatinCoverage(font);
        for (const char* p = utf8; p < utf8 + length;) {
            const unsigned char byte = static_cast<unsigned char>(*p);
            const gunichar c = byte < 0x80 ? byte : g_utf8_get_char(p);
            if (!has[c])
                return nullptr;
            p = byte < 0x80 ? p + 1 : g_utf8_next_char(p);
        }
        PangoItem* item = pango_item_new();
        item->offset = 0;
        item->length = length;
        item->num_chars = chars;
        item->analysis.font = PANGO_FONT(g_object_ref(font));
        item->analysis.level = 0;
        item->analysis.gravity = PANGO_GRAVITY_SOUTH;
        item->analysis.flags = 0;
        item->analysis.script = script;
        item->analysis.language = language;
        item->analysis.extra_attrs = nullptr;
        return item;
    }

    // Which of the first 0x250 characters the font has, as the itemizing asks it (and it
    // asks the font's coverage table each time, which costs more than shaping a letter).
    // Kept for the process: fonts of the font map live as long.
    static const std::vector<bool>& LatinCoverage(PangoFont* font)
    {
        static std::unordered_map<PangoFont*, std::vector<bool>> coverage;
        auto found = coverage.find(font);
        if (found != coverage.end())
            return found->second;
        std::vector<bool> has(0x250, false);
        for (gunichar c = 0x20; c < 0x250; ++c)
            has[c] = pango_font_has_char(font, c);
        g_object_ref(font);
        return coverage.emplace(font, std::move(has)).first->second;
    }

    // The first font of the context's font set for the language: the one the itemizing
    // gives every character it has.
    PangoFont* FirstFont(PangoLanguage* language)
    {
        if (m_firstFont && m_firstFontLanguage == language)
            return m_firstFont;
        ForgetFirstFont();
        PangoFontset* fontset =
            pango_font_map_load_fontset(pango_context_get_font_map(m_context), m_context,
                                        pango_context_get_font_description(m_context), language);
        if (!fontset)
            return nullptr;
        pango_fontset_foreach(
            fontset,
            [](PangoFontset*, PangoFont* font, gpointer data) -> gboolean {
                *static_cast<PangoFont**>(data) = PANGO_FONT(g_object_ref(font));
                return TRUE;
            },
            &m_firstFont);
        g_object_unref(fontset);
        m_firstFontLanguage = language;
        return m_firstFont;
    }

    void ForgetFirstFont()
    {
        if (m_firstFont)
            g_object_unref(m_firstFont);
        m_firstFont = nullptr;
        m_firstFontLanguage = nullptr;
    }

    // Does every glyph stand for one character, the one a PDF reader finds for it in the
    // font (the lowest code point of the glyph)? Then the glyphs alone carry the text.
    bool GlyphsTellText(const PangoItem* item, const char* utf8, const PangoGlyphString* glyphs)
    {
        if (glyphs->num_glyphs != item->num_chars)
            return false;
        hb_font_t* hb = pango_font_get_hb_font(item->analysis.font);
        if (!hb)
            return false;
        const std::vector<uint32_t>& lowest = LowestCodepoints(hb_font_get_face(hb));
        const std::vector<hb_codepoint_t>& latin = LatinGlyphs(hb);
        const char* text = utf8 + item->offset;
        int previous = -1;
        for (int i = 0; i < glyphs->num_glyphs; ++i) {
            const int cluster = glyphs->log_clusters[i];
            if (cluster <= previous)
                return false;
            previous = cluster;
            const unsigned char byte = static_cast<unsigned char>(text[cluster]);
            const uint32_t codepoint = byte < 0x80 ? byte : g_utf8_get_char(text + cluster);
            const PangoGlyph glyph = glyphs->glyphs[i].glyph;
            hb_codepoint_t nominal = kNoGlyph;
            if (codepoint < latin.size())
                nominal = latin[codepoint];
            else if (!hb_font_get_nominal_glyph(hb, codepoint, &nominal))
                nominal = kNoGlyph;
            if (nominal == kNoGlyph || nominal != glyph || glyph >= lowest.size() ||
                lowest[glyph] != codepoint)
                return false;
        }
        return true;
    }

    // Kept for the process: the font map keeps its faces, and a page's worth of texts is
    // shaped faster than this is built.
    static const std::vector<uint32_t>& LowestCodepoints(hb_face_t* face)
    {
        static std::unordered_map<hb_face_t*, std::vector<uint32_t>> lowestCodepoints;
        auto found = lowestCodepoints.find(face);
        if (found != lowestCodepoints.end())
            return found->second;
        std::vector<uint32_t> lowest(hb_face_get_glyph_count(face), 0);
        hb_font_t* font = hb_font_create(face);
        hb_set_t* codepoints = hb_set_create();
        hb_face_collect_unicodes(face, codepoints);
        hb_codepoint_t codepoint = HB_SET_VALUE_INVALID;
        while (hb_set_next(codepoints, &codepoint)) {
            hb_codepoint_t glyph = 0;
            if (hb_font_get_nominal_glyph(font, codepoint, &glyph) && glyph < lowest.size() &&
                lowest[glyph] == 0)
                lowest[glyph] = codepoint;
        }
        hb_set_destroy(codepoints);
        hb_font_destroy(font);
        return lowestCodepoints.emplace(hb_face_reference(face), std::move(lowest)).first->second;
    }

    // The font's glyphs for the first 0x250 characters (kNoGlyph where it has none): asking
    // the font's character map costs more than a letter's shaping. Kept for the process, as
    // the fonts of the font map are.
    static const std::vector<hb_codepoint_t>& LatinGlyphs(hb_font_t* font)
    {
        static std::unordered_map<hb_font_t*, std::vector<hb_codepoint_t>> latinGlyphs;
        auto found = latinGlyphs.find(font);
        if (found != latinGlyphs.end())
            return found->second;
        std::vector<hb_codepoint_t> glyphs(0x250, kNoGlyph);
        for (hb_codepoint_t c = 0; c < glyphs.size(); ++c) {
            hb_codepoint_t glyph = 0;
            if (hb_font_get_nominal_glyph(font, c, &glyph))
                glyphs[c] = glyph;
        }
        return latinGlyphs.emplace(hb_font_reference(font), std::move(glyphs)).first->second;
    }

    // Clusters as Pango's renderer gives them to cairo, for a left-to-right run.
    static void AddClusters(const PangoItem* item, const char* utf8,
                            const PangoGlyphString* glyphs, Shape::Run& run)
    {
        run.text.assign(utf8 + item->offset, item->length);
        int i = 0;
        while (i < glyphs->num_glyphs) {
            const int start = glyphs->log_clusters[i];
            int j = i + 1;
            while (j < glyphs->num_glyphs && glyphs->log_clusters[j] == start)
                ++j;
            const int end = j < glyphs->num_glyphs ? glyphs->log_clusters[j] : item->length;
            run.clusters.push_back({end - start, j - i});
            i = j;
        }
    }

    void Forget()
    {
        for (auto& entry : m_shapes)
            entry.second.Clear();
        m_shapes.clear();
        m_last = nullptr;
    }

    cairo_t* m_cr;
    krGlyphSink* m_sink;
    const bool m_textGlyphs;
    std::unordered_map<cairo_scaled_font_t*, SinkFont> m_sinkFonts;
    std::vector<krGlyphSink::Glyph> m_sinkGlyphs;
    std::vector<krGlyphSink::Cluster> m_sinkClusters;
    std::string m_clusterText;
    PangoContext* m_context = nullptr;
    PangoGlyphString* m_glyphString = nullptr;
    std::string m_utf8;  // the text at hand
    PangoFontDescription* m_defaultDescription = nullptr;
    PangoAttrList* m_attrs = nullptr;
    PangoFont* m_firstFont = nullptr;
    PangoLanguage* m_firstFontLanguage = nullptr;
    cairo_matrix_t m_contextMatrix{};
    wxFont m_contextFont;
    // The toolkit's own string hash takes a character at a time; a page's texts are hashed
    // two or three times each. Equal strings have equal characters up to a first NUL, so
    // hashing those is enough.
    struct TextHash {
        size_t operator()(const wxString& text) const
        {
            return std::hash<std::basic_string_view<wxStringCharType>>()(
                std::basic_string_view<wxStringCharType>(text.wx_str()));
        }
    };
    std::unordered_map<wxString, Shape, TextHash, wxStringEqual> m_shapes;
    std::pair<const wxString, Shape>* m_last = nullptr;
    std::vector<cairo_glyph_t> m_glyphs;
};

krShapeCache::krShapeCache(cairo_t* cr, krGlyphSink* sink)
    : m_impl(std::make_unique<Impl>(cr, sink)), m_sink(sink)
{
}

krShapeCache::~krShapeCache() = default;

void krShapeCache::UseToolkitText(bool toolkit) { g_toolkitText = toolkit; }

bool krShapeCache::ToolkitText() { return g_toolkitText; }

bool krShapeCache::Extent(const wxFont& font, const wxString& line, wxCoord* widthLogical,
                          wxCoord* heightLogical, wxCoord* descentLogical)
{
    // The toolkit takes a descent from the font's metrics, not from the layout: it is
    // the toolkit's to give (and no layout asks for it).
    if (g_toolkitText || descentLogical || !font.IsOk() || line.find('\n') != wxString::npos)
        return false;
    const Shape* s = m_impl->Get(font, line);
    if (!s)
        return false;
    if (widthLogical)
        *widthLogical = s->width;
    if (heightLogical)
        *heightLogical = s->height;
    return true;
}

bool krShapeCache::Draw(const wxFont& font, const wxColour& colour, const wxString& line,
                        wxCoord xLogical, wxCoord yLogical, wxCoord* widthLogical,
                        wxCoord* heightLogical)
{
    // A sink's page has no other way to draw its text: there a text of several lines is
    // one layout, as the toolkit makes it.
    if (!m_sink && (g_toolkitText || line.find('\n') != wxString::npos))
        return false;
    if (!font.IsOk())
        return false;
    const Shape* s = m_impl->Get(font, line);
    if (!s)
        return false;
    m_impl->Draw(*s, colour, xLogical, yLogical);
    if (widthLogical)
        *widthLogical = s->width;
    if (heightLogical)
        *heightLogical = s->height;
    return true;
}

namespace {
cairo_t* CairoOf(wxDC& dc)
{
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    return gc ? static_cast<cairo_t*>(gc->GetNativeContext()) : nullptr;
}
}  // namespace

krTextShaper::krTextShaper(wxDC& dc) : m_dc(dc)
{
    if (const krShapedDC* shaped = dynamic_cast<const krShapedDC*>(&dc)) {
        m_shapes = shaped->Shapes();
        if (m_shapes)
            return;
    }
    if (cairo_t* cr = CairoOf(dc)) {
        m_ownShapes = std::make_unique<krShapeCache>(cr);
        m_shapes = m_ownShapes.get();
    }
}

krTextShaper::~krTextShaper() = default;

void krTextShaper::Extent(const wxString& line, wxCoord* widthLogical, wxCoord* heightLogical,
                          wxCoord* descentLogical)
{
    if (m_shapes &&
        m_shapes->Extent(m_dc.GetFont(), line, widthLogical, heightLogical, descentLogical))
        return;
    m_dc.GetTextExtent(line, widthLogical, heightLogical, descentLogical);
}

void krTextShaper::Draw(const wxString& line, wxCoord xLogical, wxCoord yLogical)
{
    wxCoord width = 0, height = 0;
    // A text background is the toolkit's to paint.
    if (m_shapes && m_dc.GetBackgroundMode() == wxBRUSHSTYLE_TRANSPARENT && !line.empty() &&
        m_shapes->Draw(m_dc.GetFont(), m_dc.GetTextForeground(), line, xLogical, yLogical, &width,
                       &height)) {
        m_dc.CalcBoundingBox(xLogical, yLogical);
        m_dc.CalcBoundingBox(xLogical + width, yLogical + height);
        return;
    }
    m_dc.DrawText(line, xLogical, yLogical);
}
