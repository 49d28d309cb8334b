#include "output/shaping/krWordShapes.h"

#include <algorithm>
#include <cstring>

namespace {

// Past this many pieces the cache starts again (a query of a million distinct words).
constexpr size_t kMaxPieces = 20000;

// The pieces' texts are kept in blocks of this size (a longer piece has a block of its own).
constexpr size_t kTextBlock = 64 * 1024;

// A font whose shaping lets no pieces be joined after this many lines is shaped whole.
constexpr unsigned kLinesToJoinOne = 64;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Pango's marks on an item that its shaping heeds beyond the font: a hyphen to add,
// vertical text; the itemizing marks its items with a flag of its own besides.
constexpr guint8 kShapingFlags = PANGO_ANALYSIS_FLAG_CENTERED_BASELINE |
                                 PANGO_ANALYSIS_FLAG_IS_ELLIPSIS |
                                 PANGO_ANALYSIS_FLAG_NEED_HYPHEN;

}  // namespace

krWordShapes::krWordShapes(bool digitsApart)
    : m_digitsApart(digitsApart), m_buffer(hb_buffer_create())
{
}

krWordShapes::~krWordShapes() { hb_buffer_destroy(m_buffer); }

bool krWordShapes::Shape(const char* utf8, int length, const PangoAnalysis& analysis,
                         PangoShapeFlags flags, PangoGlyphString* glyphs)
{
    return Shape(utf8, length, 0, length, analysis, flags, glyphs);
}

bool krWordShapes::Shape(const char* paragraph, int paragraphLength, int offset, int length,
                         const PangoAnalysis& analysis, PangoShapeFlags flags,
                         PangoGlyphString* glyphs)
{
    const char* const utf8 = paragraph + offset;
    const auto whole = [&] {
        pango_shape_with_flags(utf8, length, paragraph, paragraphLength, &analysis, glyphs,
                               flags);
        return false;
    };
    // Pieces of a left-to-right item that has nothing on it but its font.
    if (length < 2 || !analysis.font || analysis.level != 0 ||
        analysis.gravity != PANGO_GRAVITY_SOUTH || (analysis.flags & kShapingFlags) != 0 ||
        analysis.extra_attrs)
        return whole();
    Split(utf8, length);
    if (m_parts.size() < 2)
        return whole();
    if (m_pieceCount >= kMaxPieces)
        Forget();
    Context& context = ContextOf(analysis, flags);
    if (context.joined == 0 && context.lines >= kLinesToJoinOne)
        return whole();
    ++context.lines;
    const bool paragraphStart = offset == 0;
    const bool paragraphEnd = offset + length == paragraphLength;
    for (;;) {
        for (Part& part : m_parts) {
            bool found = false;
            part.piece = Find(context, utf8 + part.offset, part.length, &found);
        }
        // What the cache has not seen, shaped in runs of neighbours.
        for (size_t i = 0; i < m_parts.size();) {
            size_t end = i;
            while (end < m_parts.size() && !m_parts[end].piece->shaped)
                ++end;
            if (end > i)
                ShapeRun(context, paragraph, paragraphLength, offset, i, end, analysis, flags);
            i = std::max(end, i + 1);
        }
        // Where HarfBuzz does not let two pieces be joined, they become one piece; what that
        // piece lets be joined to it is known once it is found or shaped.
        m_joined.clear();
        bool refused = false;
        for (const Part& part : m_parts) {
            if (!m_joined.empty()) {
                Part& last = m_joined.back();
                if (last.piece && (!last.piece->joinsAfter || !part.piece->joinsBefore)) {
                    last.length += part.length;
                    last.piece = nullptr;
                    refused = true;
                    continue;
                }
            }
            m_joined.push_back(part);
        }
        if (refused) {
            if (m_joined.size() < 2)
                return whole();
            m_parts.swap(m_joined);
            continue;
        }
        // The ends of the item are no joins: there a piece is what it was shaped as.
        const Piece& head = *m_parts.front().piece;
        const Piece& tail = *m_parts.back().piece;
        if (!(head.joinsBefore || (head.startsText && paragraphStart)) ||
            !(tail.joinsAfter || (tail.endsText && paragraphEnd)))
            return whole();
        break;
    }
    ++context.joined;
    int count = 0;
    for (const Part& part : m_parts)
        count += static_cast<int>(part.piece->count);
    pango_glyph_string_set_size(glyphs, count);
    int at = 0;
    for (const Part& part : m_parts) {
        const Piece& piece = *part.piece;
        std::memcpy(glyphs->glyphs + at, m_glyphs.data() + piece.first,
                    piece.count * sizeof(PangoGlyphInfo));
        const int* clusters = m_clusters.data() + piece.first;
        for (unsigned i = 0; i < piece.count; ++i)
            glyphs->log_clusters[at + i] = clusters[i] + part.offset;
        at += static_cast<int>(piece.count);
    }
    return true;
}

// Words, each with the spaces after it; spaces that start the item; each digit (with the
// spaces after it) when digits stand apart. A space or a digit is never part of a longer
// character.
void krWordShapes::Split(const char* utf8, int length)
{
    m_parts.clear();
    const auto apart = [this](char c) { return c == ' ' || (m_digitsApart && IsDigit(c)); };
    for (int start = 0; start < length;) {
        int end = start + 1;
        if (!apart(utf8[start]))
            while (end < length && !apart(utf8[end]))
                ++end;
        while (end < length && utf8[end] == ' ')
            ++end;
        m_parts.push_back({nullptr, start, end - start});
        start = end;
    }
}

// The parts [firstPart, endPart) shaped at once: their glyphs as Pango gives them in the
// paragraph, and where they may be joined as HarfBuzz marks it, shaped with the character
// after them so that their end is marked too.
void krWordShapes::ShapeRun(const Context& context, const char* paragraph, int paragraphLength,
                            int offset, size_t firstPart, size_t endPart,
                            const PangoAnalysis& analysis, PangoShapeFlags flags)
{
    const int runStart = offset + m_parts[firstPart].offset;
    const int runEnd = offset + m_parts[endPart - 1].offset + m_parts[endPart - 1].length;
    if (!m_shaped)
        m_shaped.reset(pango_glyph_string_new());
    PangoGlyphString* shaped = m_shaped.get();
    pango_shape_with_flags(paragraph + runStart, runEnd - runStart, paragraph, paragraphLength,
                           &analysis, shaped, flags);

    // Set up as Pango sets up its own shaping of the item.
    const int after = runEnd < paragraphLength
                          ? static_cast<int>(g_utf8_next_char(paragraph + runEnd) -
                                             (paragraph + runEnd))
                          : 0;
    hb_buffer_clear_contents(m_buffer);
    hb_buffer_set_direction(m_buffer, HB_DIRECTION_LTR);
    hb_buffer_set_script(m_buffer, static_cast<hb_script_t>(g_unicode_script_to_iso15924(
                                       static_cast<GUnicodeScript>(analysis.script))));
    hb_buffer_set_language(m_buffer,
                           hb_language_from_string(pango_language_to_string(analysis.language),
                                                   -1));
    hb_buffer_set_cluster_level(m_buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
    hb_buffer_set_flags(m_buffer, hb_buffer_flags_t(HB_BUFFER_FLAG_BOT | HB_BUFFER_FLAG_EOT |
                                                    HB_BUFFER_FLAG_PRODUCE_UNSAFE_TO_CONCAT));
    hb_buffer_set_invisible_glyph(m_buffer, PANGO_GLYPH_EMPTY);
    hb_buffer_add_utf8(m_buffer, paragraph, paragraphLength, static_cast<unsigned>(runStart),
                       runEnd - runStart + after);
    hb_shape(pango_font_get_hb_font(analysis.font), m_buffer, context.features.data(),
             static_cast<unsigned>(context.features.size()));
    unsigned marked = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(m_buffer, &marked);
    // Text may be joined at a byte of the paragraph where a cluster starts whose glyph
    // HarfBuzz did not mark.
    unsigned h = 0;
    const auto joinable = [&](int at) {
        while (h < marked && info[h].cluster < static_cast<unsigned>(at))
            ++h;
        return h < marked && info[h].cluster == static_cast<unsigned>(at) &&
               (hb_glyph_info_get_glyph_flags(&info[h]) & HB_GLYPH_FLAG_UNSAFE_TO_CONCAT) == 0;
    };

    int g = 0;
    bool joinsBefore = joinable(runStart);
    for (size_t p = firstPart; p < endPart; ++p) {
        const Part& part = m_parts[p];
        const int start = offset + part.offset - runStart;  // in the run
        const int end = start + part.length;
        const bool last = p + 1 == endPart;
        const bool joinsAfter = (!last || after > 0) && joinable(runStart + end);
        const int first = g;
        while (g < shaped->num_glyphs && shaped->log_clusters[g] < end)
            ++g;
        Piece& piece = *part.piece;
        if (!piece.shaped) {
            piece.shaped = true;
            piece.first = static_cast<unsigned>(m_glyphs.size());
            piece.count = static_cast<unsigned>(g - first);
            m_glyphs.insert(m_glyphs.end(), shaped->glyphs + first, shaped->glyphs + g);
            for (int i = first; i < g; ++i)
                m_clusters.push_back(shaped->log_clusters[i] - start);
            // Glyphs that do not start at the piece's first byte belong to text before it.
            const bool whole = g > first && shaped->log_clusters[first] == start;
            piece.joinsBefore = whole && joinsBefore;
            piece.joinsAfter = whole && joinsAfter;
            piece.startsText = whole && runStart + start == 0;
            piece.endsText = whole && runStart + end == paragraphLength;
        }
        joinsBefore = joinsAfter;
    }
}

// The pieces of the item's font, language, script and flags: a line or two has several.
krWordShapes::Context& krWordShapes::ContextOf(const PangoAnalysis& analysis,
                                               PangoShapeFlags flags)
{
    for (auto& context : m_contexts)
        if (context->font == analysis.font && context->language == analysis.language &&
            context->script == analysis.script && context->flags == flags)
            return *context;
    m_contexts.push_back(std::make_unique<Context>());
    Context& context = *m_contexts.back();
    context.font = analysis.font;
    context.language = analysis.language;
    context.script = analysis.script;
    context.flags = flags;
    // The features Pango shapes an item of the font with (nothing else is on the item).
    hb_feature_t features[32];
    guint count = 0;
    pango_font_get_features(analysis.font, features, G_N_ELEMENTS(features), &count);
    context.features.assign(features, features + count);
    return context;
}

void krWordShapes::Forget()
{
    for (auto& context : m_contexts) {
        context->pieces.clear();
        std::fill(context->slots.begin(), context->slots.end(), nullptr);
    }
    m_pieceCount = 0;
    m_glyphs.clear();
    m_clusters.clear();
    m_texts.resize(std::min<size_t>(m_texts.size(), 1));
    m_textUsed = 0;
    m_textSize = m_texts.empty() ? 0 : kTextBlock;
}

// The piece of the text, from the cache; a new one is added unshaped, for ShapeRun.
krWordShapes::Piece* krWordShapes::Find(Context& context, const char* utf8, int length,
                                        bool* found)
{
    // FNV-1a: pieces are words of a few bytes.
    uint64_t hash = 0xcbf29ce484222325u;
    for (int i = 0; i < length; ++i)
        hash = (hash ^ static_cast<unsigned char>(utf8[i])) * 0x100000001b3u;
    const unsigned size = static_cast<unsigned>(length);
    if (context.slots.empty())
        context.slots.assign(1024, nullptr);
    size_t mask = context.slots.size() - 1;
    size_t slot = hash & mask;
    for (Piece* piece; (piece = context.slots[slot]) != nullptr; slot = (slot + 1) & mask) {
        if (piece->hash == hash && piece->length == size &&
            std::memcmp(piece->text, utf8, size) == 0) {
            *found = true;
            return piece;
        }
    }
    *found = false;
    ++m_pieceCount;
    context.pieces.push_back(Piece{KeepText(utf8, length), size, hash});
    Piece* piece = &context.pieces.back();
    if (2 * context.pieces.size() > context.slots.size()) {
        std::vector<Piece*> slots(2 * context.slots.size(), nullptr);
        mask = slots.size() - 1;
        for (Piece& kept : context.pieces) {
            size_t at = kept.hash & mask;
            while (slots[at])
                at = (at + 1) & mask;
            slots[at] = &kept;
        }
        context.slots.swap(slots);
    } else {
        context.slots[slot] = piece;
    }
    return piece;
}

// A copy of a new piece's text that lives as long as its entry.
const char* krWordShapes::KeepText(const char* utf8, int length)
{
    const size_t size = static_cast<size_t>(length);
    if (m_textUsed + size > m_textSize) {
        const size_t block = std::max(size, kTextBlock);
        // Kept in front of the last block, which has room still.
        if (size > kTextBlock && !m_texts.empty()) {
            m_texts.insert(m_texts.end() - 1, std::make_unique<char[]>(block));
            char* text = m_texts[m_texts.size() - 2].get();
            std::memcpy(text, utf8, size);
            return text;
        }
        m_texts.push_back(std::make_unique<char[]>(block));
        m_textUsed = 0;
        m_textSize = block;
    }
    char* text = m_texts.back().get() + m_textUsed;
    std::memcpy(text, utf8, size);
    m_textUsed += size;
    return text;
}
