// The direct PDF writer: page contents are composed in one reused buffer of operators,
// deflated and written when the page ends; pictures are written when first drawn; fonts are
// subset and written at the end, when the glyphs each one shows are known.

#include "output/pdf/krPdfWriter.h"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <tuple>
#include <unordered_map>

namespace {


// The resource dictionary all pages share: fonts, alphas and pictures, written at the end.
constexpr uint32_t kCatalogObject = 1, kPageTreeObject = 2, kResourcesObject = 3;

// Sizes of one font that get a dictionary of their own (krPdfWriter::Impl::Font::Sized);
// text at further sizes (records squeezed to their cells, each by its own factor) takes the
// font's own widths and a move where a glyph is off them.
constexpr size_t kMostSizes = 16;
// How far a glyph's first placed advance may be from the font's own width and still become
// its width at that size; farther, the glyph after it is taken to be moved on purpose.
constexpr double kMostPlacedDifferenceEm = 0.25;
// Marks a glyph whose width at a size is still open. NaN is unequal even to itself, so tests for
// it must use std::isnan, not a comparison.
constexpr double kUnplaced = std::numeric_limits<double>::quiet_NaN();

// Pictures beyond this are refused rather than held in memory for deflating.
constexpr int64_t kMaxImagePixels = int64_t(1) << 27;
// Both limits hold at once: 65,536 by 2,048 pixels is exactly the permitted area, one row more is
// refused although each side alone would pass.
constexpr int kMaxImageSide = 1 << 16;

// A glyph's text longer than this (UTF-8 bytes) goes into ActualText rather than ToUnicode,
// whose entries readers limit.
constexpr size_t kMaxToUnicodeBytes = 64;

// Bytes appended through raw pointers: a page's content is thousands of tiny appends.
class Bytes {
public:
    // Makes room for n more bytes and returns where they go; the used size stays as it was until
    // Commit. Growing may move the buffer, so a pointer from an earlier Room is dead after the
    // next Room or Append. A first Room(48) on an empty buffer makes 4,144 bytes, and later growth
    // at least doubles it.
    char* Room(size_t n)
    {
        if (m_size + n > m_data.size())
            m_data.resize(std::max(m_data.size() * 2, m_size + n + 4096));
        return m_data.data() + m_size;
    }
    // Takes the pointer just past the last byte written, which must lie in the buffer the latest
    // Room returned; the used size is its distance from the start.
    void Commit(char* end) { m_size = static_cast<size_t>(end - m_data.data()); }
    void Append(const char* s, size_t n)
    {
        char* p = Room(n);
        std::memcpy(p, s, n);
        m_size += n;
    }
    void Append(const char* s) { Append(s, std::strlen(s)); }
    void Append(const std::string& s) { Append(s.data(), s.size()); }
    // Forgets the content but keeps the memory, so the next page or stream starts without
    // allocating.
    void Clear() { m_size = 0; }
    const char* Data() const { return m_data.data(); }
    size_t Size() const { return m_size; }

private:
    // Its size is the room at hand, not the content: only the first m_size bytes mean anything.
    std::vector<char> m_data;
    size_t m_size = 0;
};

// A number with at most three decimals, trailing zeros trimmed; needs 24 bytes of room.
inline char* PutNumber(char* p, double v)
{
    // The negated test also catches NaN, which becomes 0. Clamping to a thousand million keeps the
    // product with 1000 inside a long long and bounds the length of the text.
    if (!(v > -1e9 && v < 1e9))
        v = v > 0 ? 1e9 : (v < 0 ? -1e9 : 0);
    // Rounds to whole thousandths, halves away from zero. A tiny negative such as -0.0004
    // truncates to 0 here, so it is written as 0 and not as -0.
    long long n = static_cast<long long>(v * 1000.0 + (v < 0 ? -0.5 : 0.5));
    if (n < 0) {
        *p++ = '-';
        n = -n;
    }
    long long whole = n / 1000;
    int frac = static_cast<int>(n % 1000);
    char digits[20];
    int k = 0;
    // The digits come out lowest first and are turned round below. The loop runs at least once, so
    // 0.5 keeps its leading zero.
    do {
        digits[k++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole);
    while (k)
        *p++ = digits[--k];
    // For 12.05 n is 12050, whole 12 and frac 50: a point, the 0 for the hundreds and the 5 for
    // the tens are written, then the remainder is 0 and the last digit is dropped.
    if (frac) {
        *p++ = '.';
        *p++ = static_cast<char>('0' + frac / 100);
        frac %= 100;
        if (frac) {
            *p++ = static_cast<char>('0' + frac / 10);
            frac %= 10;
            if (frac)
                *p++ = static_cast<char>('0' + frac);
        }
    }
    return p;
}

inline char* PutNumberSp(char* p, double v)
{
    p = PutNumber(p, v);
    *p++ = ' ';
    return p;
}

// A rectangle's four numbers, each followed by a blank.
inline char* PutRect(char* p, double x, double y, double width, double height)
{
    p = PutNumberSp(p, x);
    p = PutNumberSp(p, y);
    p = PutNumberSp(p, width);
    return PutNumberSp(p, height);
}

// Copies n bytes without a terminator and without a bounds check: the Room the caller asked for
// must cover them.
inline char* PutText(char* p, const char* s, size_t n)
{
    std::memcpy(p, s, n);
    return p + n;
}
// The length comes from sizeof, so s must be a string literal; a char pointer would give the size
// of the pointer instead.
#define PUT_LITERAL(p, s) PutText(p, s, sizeof(s) - 1)

// Both hex digits of each byte value, worked out once, so that writing a glyph code takes two
// lookups: byte 0x3F gives the pair 3F.
struct HexTable {
    char pairs[256][2];
    HexTable()
    {
        static const char digits[] = "0123456789ABCDEF";
        for (int i = 0; i < 256; ++i) {
            pairs[i][0] = digits[i >> 4];
            pairs[i][1] = digits[i & 15];
        }
    }
};
const HexTable kHex;

// Writes the low 16 bits as four digits, 0x1F as 001F; higher bits are dropped. Callers therefore
// split code points beyond 0xFFFF into surrogates first, and AddFont refuses fonts with more than
// 65,536 glyphs.
inline char* PutHex16(char* p, uint32_t v)
{
    std::memcpy(p, kHex.pairs[(v >> 8) & 255], 2);
    std::memcpy(p + 2, kHex.pairs[v & 255], 2);
    return p + 4;
}

inline bool Finite(double v) { return std::isfinite(v); }

// Maps a colour part or an alpha to 0 to 1000, with NaN and negatives as 0. Whole numbers make
// later comparisons exact, and the upper bound keeps an alpha a valid index into m_alphaUsed.
// 0.3337 gives 334.
inline int Thousandths(double v)
{
    if (!(v > 0))
        return 0;
    if (v >= 1)
        return 1000;
    return static_cast<int>(v * 1000 + 0.5);
}

// UTF-8 to UTF-16BE hex digits; malformed bytes become U+FFFD.
void AppendUtf16Hex(std::string& out, const char* s, size_t n)
{
    char buf[8];
    auto unit = [&](uint32_t u) {
        PutHex16(buf, u);
        out.append(buf, 4);
    };
    // One code point a turn. The bytes C3 A9 make v = 3 * 64 + 0x29 = 0xE9, written as 00E9.
    size_t i = 0;
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 6 || (c >> 4) == 14 || (c >> 3) == 30) {
            len = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
            uint32_t v = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
            // A sequence cut off by the end of the text is malformed, and the following loop then
            // reads no byte beyond n.
            bool ok = i + len <= n;
            for (size_t k = 1; ok && k < len; ++k) {
                const unsigned char t = static_cast<unsigned char>(s[i + k]);
                ok = (t >> 6) == 2;
                v = (v << 6) | (t & 0x3F);
            }
            // The smallest code point that needs this many bytes. Anything lower is an overlong
            // form and is refused, as are surrogates and values past 0x10FFFF. On refusal len goes
            // back to 1, so decoding resumes at the very next byte: C0 80 gives two U+FFFD.
            const uint32_t least = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
            if (ok && v >= least && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF))
                cp = v;
            else
                len = 1;
        }
        i += len;
        if (cp >= 0x10000) {
            // A surrogate pair: U+1F600 leaves 0xF600, whose upper ten bits give D83D and whose
            // lower ten give DE00.
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
    }
}

// A PDF name from a font's PostScript name: printable ASCII without delimiters.
std::string NameToken(const std::string& s)
{
    // Unfit characters are dropped rather than escaped, so the result can be empty; WriteFont then
    // makes up a name.
    std::string out;
    for (unsigned char c : s)
        if (c > 0x20 && c < 0x7F && !std::strchr("()<>[]{}/%#", c))
            out += static_cast<char>(c);
    return out.substr(0, 100);
}

// A text string in a PDF literal or, beyond ASCII, UTF-16BE hex.
std::string TextString(const std::string& s)
{
    bool ascii = true;
    for (unsigned char c : s)
        ascii = ascii && c >= 0x20 && c < 0x7F;
    // The leading FEFF marks the string as UTF-16BE. Control characters take this way too, not
    // just letters beyond ASCII: "Café" becomes <FEFF00430061006600E9>.
    if (!ascii) {
        std::string hex = "<FEFF";
        AppendUtf16Hex(hex, s.data(), s.size());
        return hex + ">";
    }
    std::string out = "(";
    // Parentheses and backslashes have a meaning inside a literal string, so each gets a backslash
    // before it.
    for (char c : s) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + ")";
}

// One font table read as big-endian numbers. It holds a reference to the table's blob for its
// lifetime, which is why it cannot be copied: two copies would release the same reference. A table
// the font lacks has length 0, and reads beyond the end give the fallback.
struct TableBytes {
    explicit TableBytes(hb_face_t* face, const char* tag)
        : blob(hb_face_reference_table(face, hb_tag_from_string(tag, 4)))
    {
        data = hb_blob_get_data(blob, &length);
    }
    ~TableBytes() { hb_blob_destroy(blob); }
    TableBytes(const TableBytes&) = delete;
    TableBytes& operator=(const TableBytes&) = delete;
    int U16(unsigned at, int fallback = 0) const
    {
        if (!data || at + 2 > length)
            return fallback;
        return (static_cast<unsigned char>(data[at]) << 8) |
               static_cast<unsigned char>(data[at + 1]);
    }
    int S16(unsigned at, int fallback = 0) const
    {
        if (!data || at + 2 > length)
            return fallback;
        // The cast gives the sign back: the bytes FF 38 read as 65336 and become -200.
        return static_cast<int16_t>(U16(at));
    }
    // Joined from two 16-bit halves as unsigned, then given its sign. FFF4 0000 gives -786432,
    // which is -12 once a 16.16 fixed-point reader divides by 65536.
    int32_t S32(unsigned at) const
    {
        if (!data || at + 4 > length)
            return 0;
        return static_cast<int32_t>((static_cast<uint32_t>(U16(at)) << 16) |
                                    static_cast<uint32_t>(U16(at + 2)));
    }
    hb_blob_t* blob;
    const char* data = nullptr;
    unsigned length = 0;
};

// A table that is present but empty counts as missing.
bool HasTable(hb_face_t* face, const char* tag)
{
    TableBytes t(face, tag);
    return t.length > 0;
}

// Two running hashes over a picture's bytes: pictures drawn again are told apart by these and
// their size, without keeping their bytes.
struct PictureHash {
    // The two running values start apart and are mixed by different steps, so that two pictures
    // must agree in both to be taken for the same one.
    uint64_t a = 0x243F6A8885A308D3ull, b = 0x13198A2E03707344ull;
    void Add(const unsigned char* p, size_t n)
    {
        size_t i = 0;
        // Eight bytes at a time, through memcpy because a picture's rows need not be aligned for a
        // 64-bit read.
        for (; i + 8 <= n; i += 8) {
            uint64_t w;
            std::memcpy(&w, p + i, 8);
            Mix(w);
        }
        // The last nought to seven bytes fill at most the lower 56 bits, and the low byte of the
        // length goes into the free top byte. A tail of one zero byte and a tail of two therefore
        // give different words.
        uint64_t w = 0;
        for (size_t k = 0; i < n; ++i, ++k)
            w |= uint64_t(p[i]) << (8 * k);
        Mix(w ^ (uint64_t(n) << 56));
    }
    // The order of the words counts, since each step works on the result of the one before.
    void Mix(uint64_t w)
    {
        a = (a ^ w) * 0x9E3779B97F4A7C15ull;
        a ^= a >> 29;
        b = (b + w) * 0xC2B2AE3D27D4EB4Full;
        b = (b << 31) | (b >> 33);
    }
};

}  // namespace

// The writer's whole state: the object table, the current page's operators, a mirror of the
// graphics state they leave, and the fonts and pictures all pages share. The methods here may
// throw; the public class catches that around them and turns it into a failure.
class krPdfWriter::Impl {
public:
    Impl(Sink sink, const std::string& creator);
    ~Impl();

    // One registered face and what the document has shown of it. The two HarfBuzz references
    // belong to the writer and are released in ~Impl, not by a destructor here, because a Font is
    // moved into m_fonts and moved again when that grows.
    struct Font {
        hb_face_t* face = nullptr;
        hb_font_t* font = nullptr;
        unsigned upem = 1000;
        unsigned glyphCount = 0;
        // Chooses between the CFF and the TrueType way of embedding: the file's key in the
        // descriptor, the kind of descendant font and whether it needs a glyph map.
        bool cff = false;
        double boxEm[4] = {-1, -1, 2, 2};     // head's glyph box, y up
        mutable std::vector<double> advance;  // NaN until asked
        // One flag a glyph, so that usedList gets each glyph once, in the order of first use.
        std::vector<uint8_t> used;
        std::vector<uint32_t> usedList;
        std::vector<int32_t> textOf;  // index into texts; -1: none yet
        // The text each glyph was first shown for, which becomes its ToUnicode entry. Later uses
        // with other text get an ActualText span instead.
        std::vector<std::string> texts;
        // Stays 0 unless some text took the font's own widths; WriteFont leaves that dictionary
        // out when it is 0.
        uint32_t object = 0;
        bool naturalUsed = false;  // glyphs shown with the font's own widths
        // The font at one size along the baseline: a dictionary of its own over the same
        // subset, whose /W are the advances the glyphs were placed at. Text placed at the
        // toolkit's advances (whole pixels at 96 per inch, not the font's widths) then needs
        // no move between glyphs.
        struct Sized {
            double alongPx = 0;
            // Per glyph shown at this size, in ems; NaN while no glyph followed it (the
            // font's own width then).
            std::unordered_map<uint32_t, double> widthEm;
            uint32_t object = 0;
        };
        // The index here is part of the name already written into page contents (F2s0), so entries
        // may be added but not removed or reordered.
        std::vector<Sized> sized;
    };
    // The fill colour, alpha and text mode that the operators written so far leave in force, in
    // thousandths where they are fractions. The defaults are those a PDF page starts with: black,
    // opaque, filled text. If the mirror and the page's operators part ways, a needed change of
    // colour is left out.
    struct GState {
        int r = 0, g = 0, b = 0, alpha = 1000, textMode = 0;
        // The clip in device pixels: drawing wholly outside it is left out, as cairo does,
        // so that clipped text is not found in the file either.
        double clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;
    };
    // A stretch of the run's UTF-8 text that one marked-content span stands for.
    struct Span {
        size_t byteStart, bytes;
    };

    // Asks HarfBuzz once a glyph and keeps the answer. The font's scale is its units per em, so
    // the division gives ems: 1,024 units of 2,048 are 0.5. The glyph must be below glyphCount, as
    // it is used as an index unchecked.
    double Advance(const Font& f, uint32_t gid) const
    {
        double& a = f.advance[gid];
        if (std::isnan(a))
            a = static_cast<double>(hb_font_get_glyph_h_advance(f.font, gid)) / f.upem;
        return a;
    }
    // The font's dictionary for text `alongPx` pixels to the em along its baseline; -1 (the
    // font's own widths) once a font has had kMostSizes of them.
    static int SizedFor(Font& f, double alongPx)
    {
        // The tolerance is relative, because the scale comes from a square root and may differ in
        // its last digits for the same size.
        for (size_t k = 0; k < f.sized.size(); ++k)
            if (std::fabs(f.sized[k].alongPx - alongPx) <= 1e-9 * alongPx)
                return static_cast<int>(k);
        // Sizes already known keep their dictionaries; it is the seventeenth and later ones that
        // share the font's own widths.
        if (f.sized.size() >= kMostSizes)
            return -1;
        f.sized.emplace_back();
        f.sized.back().alongPx = alongPx;
        return static_cast<int>(f.sized.size() - 1);
    }
    const Font* FontAt(int font) const
    {
        return font >= 0 && static_cast<size_t>(font) < m_fonts.size() ? &m_fonts[font] : nullptr;
    }
    // The gate of every drawing call: outside a page, after a failure and after Finish, drawing
    // does nothing.
    bool Drawing() const { return m_inPage && !m_failed && !m_finished; }
    // A box that only touches the clip at an edge counts as outside, and one with a NaN side does
    // too, since each comparison must hold.
    bool Visible(double x0, double y0, double x1, double y1) const
    {
        return x1 > m_state.clipX0 && x0 < m_state.clipX1 && y1 > m_state.clipY0 &&
               y0 < m_state.clipY1;
    }

    // Keeps the first reason only; later failures usually follow from it. From here on nothing
    // more is written.
    void Fail(const std::string& why)
    {
        if (!m_failed) {
            m_failed = true;
            m_error = why;
        }
    }
    // Every byte of the file must pass through here: m_written is the position in the file that
    // the cross-reference table is built from. What the sink throws is treated like a refusal.
    void Write(const void* data, size_t n)
    {
        if (m_failed || n == 0)
            return;
        bool ok = false;
        try {
            ok = m_sink(data, n);
        } catch (...) {
            ok = false;
        }
        if (!ok)
            Fail("the PDF file could not be written");
        m_written += n;
    }
    void Write(const std::string& s) { Write(s.data(), s.size()); }
    // Hands out a number before the object exists, so that others can refer to it ahead of time.
    // Its offset stays 0 until BeginObject, and the table lists it as free if that never comes.
    uint32_t NewObject()
    {
        m_offsets.push_back(0);
        return static_cast<uint32_t>(m_offsets.size() - 1);
    }
    // The offset must be taken before the header is written, since a reader is sent to the first
    // digit of the object's number.
    void BeginObject(uint32_t object)
    {
        m_offsets[object] = m_written;
        Write(std::to_string(object) + " 0 obj\n");
    }
    void WriteObject(uint32_t object, const std::string& body)
    {
        BeginObject(object);
        Write(body);
        Write("\nendobj\n", 8);
    }
    // A deflated stream object; `dict` holds the entries beyond Length and Filter.
    void WriteStream(uint32_t object, const std::string& dict, const void* data, size_t n);

    void SetFill(const Rgba& c);
    void SetTextMode(int mode);
    void AppendPath(const std::vector<PathOp>& path);
    void EndPage();
    bool MapText(Font& font, const Glyph* glyphs, size_t count, const char* utf8, size_t bytes,
                 const Cluster* clusters, size_t clusterCount, bool backward);
    void ShowGlyphs(int font, const double m[4], Rgba colour, const Glyph* glyphs, size_t count,
                    const char* utf8, size_t bytes, const Cluster* clusters, size_t clusterCount,
                    bool backward, bool invisible, double slackPx);
    void DrawImage(const unsigned char* rgb, const unsigned char* alpha, int width, int height,
                   double xPx, double yPx, double widthPx, double heightPx, bool interpolate);
    int AddFont(hb_face_t* face);
    bool WriteFont(size_t index);
    bool Finish();

    Sink m_sink;
    std::string m_creator;
    bool m_failed = false, m_finished = false, m_inPage = false;
    std::string m_error;
    uint64_t m_written = 0;
    std::vector<uint64_t> m_offsets;  // by object number; 0: not written
    std::vector<uint32_t> m_pages;

    // One deflate state for all streams, reset for each: its working memory is allocated once, in
    // the constructor.
    z_stream m_z;
    bool m_zReady = false;
    // The open page's operators, and the compressed bytes of the stream being written. They must
    // be two buffers, as WriteStream reads from one while filling the other.
    Bytes m_content, m_deflated;

    double m_pageHeightPt = 0, m_pageWidthPt = 0;
    GState m_state;
    // One entry for each clip still open, matching the q operators in the page; EndPage closes
    // those left over.
    std::vector<GState> m_saved;
    // Which alphas need an entry in the shared resources, by thousandths. It is kept over page
    // ends, since Finish writes the entries once for all pages.
    bool m_alphaUsed[1001] = {};

    std::vector<Font> m_fonts;
    // Keyed by address. The reference held in Font keeps the face alive, so its address cannot
    // come to mean another face.
    std::unordered_map<hb_face_t*, int> m_fontOfFace;

    // Hashes, size and smoothing wish together: the same picture drawn smoothed and unsmoothed
    // needs two objects, since the wish stands in the picture's own dictionary.
    std::map<std::tuple<uint64_t, uint64_t, int, int, bool>, size_t> m_imageOf;
    std::vector<uint32_t> m_images;  // objects, by resource number

    // These three are scratch space of MapText, kept between runs to save allocations. m_spanOf
    // holds values of an older run unless MapText returned true for this one.
    std::vector<int32_t> m_spanOf;  // per glyph of a run: index into m_spans or -1
    std::vector<Span> m_spans;
    std::vector<Cluster> m_merged;
};

krPdfWriter::Impl::Impl(Sink sink, const std::string& creator)
    : m_sink(std::move(sink)), m_creator(creator)
{
    // Slots 0 to 3: number 0 is no object, and the catalog, page tree and resources have fixed
    // numbers, so pages can name them long before they are written. NewObject starts at 4.
    m_offsets.assign(kResourcesObject + 1, 0);
    std::memset(&m_z, 0, sizeof m_z);
    // The result is remembered because the destructor may only end a deflate state that was
    // started.
    m_zReady = deflateInit(&m_z, krPdfWriter::kDeflateLevel) == Z_OK;
    if (!m_zReady)
        Fail("zlib could not be started");
    if (!m_sink)
        Fail("the PDF file has nowhere to go");
    // The second line is a comment with four bytes above 127, which tells programs moving the file
    // that it is binary. The terminating zero is not written.
    static const char head[] = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    Write(head, sizeof head - 1);
}

krPdfWriter::Impl::~Impl()
{
    if (m_zReady)
        deflateEnd(&m_z);
    // One reference each was taken in AddFont, so faces still in use elsewhere live on.
    for (Font& f : m_fonts) {
        hb_font_destroy(f.font);
        hb_face_destroy(f.face);
    }
}

// The data is compressed in full before the object begins, because its dictionary comes first in
// the file and states the compressed length.
void krPdfWriter::Impl::WriteStream(uint32_t object, const std::string& dict, const void* data,
                                    size_t n)
{
    if (m_failed)
        return;
    m_deflated.Clear();
    if (deflateReset(&m_z) != Z_OK) {
        Fail("zlib failed");
        return;
    }
    // zlib counts in 32 bits: feed and drain in pieces.
    const unsigned char* in = static_cast<const unsigned char*>(data);
    size_t left = n;
    int rc = Z_OK;
    do {
        // At most 1 GiB at a time, since avail_in is a 32-bit count. With n = 0 the loop still
        // runs once and ends the stream properly, so an empty page has valid contents.
        const uInt piece = static_cast<uInt>(std::min<size_t>(left, 1u << 30));
        m_z.next_in = const_cast<unsigned char*>(in);
        m_z.avail_in = piece;
        in += piece;
        left -= piece;
        // Only the last piece may finish the stream; ending it sooner would cut off the pieces
        // after it.
        const int flush = left ? Z_NO_FLUSH : Z_FINISH;
        // Repeats until zlib has taken the whole piece and, on the last one, until it reports the
        // end of the stream: compressed bytes may still be held back after the input is used up.
        do {
            const size_t room = std::max<size_t>(deflateBound(&m_z, m_z.avail_in), 1 << 16);
            char* out = m_deflated.Room(room);
            m_z.next_out = reinterpret_cast<unsigned char*>(out);
            m_z.avail_out = static_cast<uInt>(room);
            rc = deflate(&m_z, flush);
            // Committed on each turn, so that the next Room adds to the output and moves it along
            // if the buffer has to grow.
            m_deflated.Commit(out + (room - m_z.avail_out));
            if (rc == Z_STREAM_ERROR) {
                Fail("zlib failed");
                return;
            }
        } while (m_z.avail_in > 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    } while (left);
    BeginObject(object);
    Write("<</Length " + std::to_string(m_deflated.Size()) + "/Filter/FlateDecode" + dict +
          ">>\nstream\n");
    Write(m_deflated.Data(), m_deflated.Size());
    Write("\nendstream\nendobj\n", 18);
}

// Writes only what differs from the state in force, so a run of black texts carries a single
// colour operator. The comparison is made on the rounded thousandths, the same values that are
// written.
void krPdfWriter::Impl::SetFill(const Rgba& c)
{
    const int r = Thousandths(c.r), g = Thousandths(c.g), b = Thousandths(c.b);
    const int alpha = Thousandths(c.a);
    char* p = m_content.Room(128);
    if (r != m_state.r || g != m_state.g || b != m_state.b) {
        p = PutNumberSp(p, r / 1000.0);
        p = PutNumberSp(p, g / 1000.0);
        p = PutNumberSp(p, b / 1000.0);
        p = PUT_LITERAL(p, "rg\n");
        m_state.r = r;
        m_state.g = g;
        m_state.b = b;
    }
    if (alpha != m_state.alpha) {
        // A PDF page can set an alpha only through a named state: 0.5 becomes /A500 gs. The mark
        // in m_alphaUsed is what makes Finish define that name.
        p = PUT_LITERAL(p, "/A");
        p = PutNumber(p, alpha);
        p = PUT_LITERAL(p, " gs\n");
        m_alphaUsed[alpha] = true;
        m_state.alpha = alpha;
    }
    m_content.Commit(p);
}

// Mode 3 draws nothing but leaves the text to be found and copied. The mode outlasts the text
// object, so it is kept in m_state like the colour.
void krPdfWriter::Impl::SetTextMode(int mode)
{
    if (mode == m_state.textMode)
        return;
    m_content.Append(mode ? "3 Tr\n" : "0 Tr\n");
    m_state.textMode = mode;
}

// Closes the open page and writes it as two objects, contents and page. Without an open page it
// does nothing, so BeginPage and Finish can call it freely.
void krPdfWriter::Impl::EndPage()
{
    if (!m_inPage)
        return;
    m_inPage = false;
    // Clips left open by the caller are closed here, since every q in a page's contents needs its
    // Q.
    for (size_t i = 0; i < m_saved.size(); ++i)
        m_content.Append("Q\n", 2);
    m_saved.clear();
    if (m_failed || m_finished)
        return;
    // A page takes two numbers; its dictionary refers to the contents, and 2 and 3 in it are the
    // fixed numbers of the page tree and the resources.
    const uint32_t contents = NewObject(), page = NewObject();
    WriteStream(contents, "", m_content.Data(), m_content.Size());
    char box[80];
    char* p = PUT_LITERAL(box, "[0 0 ");
    p = PutNumberSp(p, m_pageWidthPt);
    p = PutNumber(p, m_pageHeightPt);
    *p++ = ']';
    WriteObject(page, "<</Type/Page/Parent 2 0 R/MediaBox" + std::string(box, p) +
                          "/Resources 3 0 R/Contents " + std::to_string(contents) + " 0 R>>");
    m_pages.push_back(page);
}

// Which glyphs of a run need an ActualText span (m_spanOf, m_spans), recording the ToUnicode
// entries the others give; false when none does.
bool krPdfWriter::Impl::MapText(Font& font, const Glyph* glyphs, size_t count, const char* utf8,
                                size_t bytes, const Cluster* clusters, size_t clusterCount,
                                bool backward)
{
    bool spans = false;
    if (utf8 && bytes > 0 && clusters && clusterCount > 0) {
        // The clusters must account for exactly all bytes and all glyphs. If not, their text is
        // ignored as a whole, and nothing is indexed past the end of the text or the run.
        size_t sumBytes = 0, sumGlyphs = 0;
        bool valid = true;
        for (size_t i = 0; i < clusterCount && valid; ++i) {
            valid = clusters[i].bytes >= 0 && clusters[i].glyphs >= 0;
            sumBytes += static_cast<size_t>(clusters[i].bytes);
            sumGlyphs += static_cast<size_t>(clusters[i].glyphs);
        }
        if (valid && sumBytes == bytes && sumGlyphs == count) {
            // A cluster without glyphs or without text joins its neighbour.
            m_merged.clear();
            // Carries a cluster that lacks one side on to the next complete one: {2 bytes, 0
            // glyphs} and {1, 1} become {3, 1}.
            Cluster pending{0, 0};
            for (size_t i = 0; i < clusterCount; ++i) {
                pending.bytes += clusters[i].bytes;
                pending.glyphs += clusters[i].glyphs;
                if (clusters[i].bytes > 0 && clusters[i].glyphs > 0) {
                    m_merged.push_back(pending);
                    pending = Cluster{0, 0};
                }
            }
            // No cluster had both sides: the whole run becomes one cluster. Otherwise what is left
            // at the end joins the last one, so {1, 1} and {0, 1} become {1, 2}.
            if (m_merged.empty())
                m_merged.push_back(pending);
            else {
                m_merged.back().bytes += pending.bytes;
                m_merged.back().glyphs += pending.glyphs;
            }
            m_spans.clear();
            size_t byteAt = 0, glyphFront = 0, glyphBack = count;
            for (const Cluster& cl : m_merged) {
                const size_t n = static_cast<size_t>(cl.glyphs);
                // Clusters follow the text, glyphs the drawing order. In a backward run the first
                // cluster owns the last glyphs: with 5 glyphs and a first cluster of 2, those are
                // numbers 3 and 4.
                const size_t first = backward ? glyphBack - n : glyphFront;
                if (backward)
                    glyphBack -= n;
                else
                    glyphFront += n;
                const char* text = utf8 + byteAt;
                const size_t textBytes = static_cast<size_t>(cl.bytes);
                byteAt += textBytes;
                bool mapped = false;
                // Only a glyph that stands alone for its text can have a ToUnicode entry; a
                // ligature for "fi" qualifies with its two letters. An id out of range counts as
                // glyph 0, just as ShowGlyphs writes it.
                if (n == 1 && textBytes <= kMaxToUnicodeBytes) {
                    uint32_t gid = glyphs[first].id;
                    if (gid >= font.glyphCount)
                        gid = 0;
                    int32_t& known = font.textOf[gid];
                    // The first text shown for a glyph claims the entry. A font that draws space
                    // and no-break space with one glyph gives the entry to whichever comes first,
                    // and the other gets a span.
                    if (known < 0) {
                        known = static_cast<int32_t>(font.texts.size());
                        font.texts.emplace_back(text, textBytes);
                        mapped = true;
                    } else {
                        // Mostly a character or two: compared here rather than by a call.
                        const std::string& t = font.texts[known];
                        mapped = t.size() == textBytes;
                        for (size_t k = 0; mapped && k < textBytes; ++k)
                            mapped = t[k] == text[k];
                    }
                }
                if (!mapped && n > 0) {
                    // The table is filled only when the first span turns up, so that runs without
                    // any, the common case, pay nothing for it.
                    if (!spans)
                        m_spanOf.assign(count, -1);
                    const int32_t span = static_cast<int32_t>(m_spans.size());
                    m_spans.push_back(Span{static_cast<size_t>(text - utf8), textBytes});
                    // All glyphs of the cluster carry the same span number, which lets ShowGlyphs
                    // keep one span open over them.
                    for (size_t k = first; k < first + n; ++k)
                        m_spanOf[k] = span;
                    spans = true;
                }
            }
        }
    }
    return spans;
}

// Writes a run as one text object. It keeps a pen where a reader of the file would have it after
// each glyph, and adds a move or a new text matrix only where a glyph lies elsewhere. The pen must
// use the same widths that WriteFont later puts into the dictionaries, or text would drift.
void krPdfWriter::Impl::ShowGlyphs(int fontIndex, const double m[4], Rgba colour,
                                   const Glyph* glyphs, size_t count, const char* utf8,
                                   size_t bytes, const Cluster* clusters, size_t clusterCount,
                                   bool backward, bool invisible, double slackPx)
{
    if (!Drawing() || !glyphs || count == 0 || !m || fontIndex < 0 ||
        static_cast<size_t>(fontIndex) >= m_fonts.size())
        return;
    Font& font = m_fonts[fontIndex];
    if (font.glyphCount == 0)
        return;
    // Text space (1 unit = 1 em, y up) to device pixels.
    const double a = m[0], b = m[1], c = -m[2], d = -m[3];
    // With a font matrix of 16, 0, 0, 16 these are 16, 0, 0, -16: a point one em above the
    // baseline lands 16 pixels higher on a page whose y runs down.
    if (!Finite(a) || !Finite(b) || !Finite(c) || !Finite(d))
        return;
    // A flat matrix cannot be inverted, and positions below are turned back into ems by its
    // inverse.
    const double det = a * d - b * c;
    if (!(std::fabs(det) > 1e-12))
        return;
    const double inverse = 1 / det;
    // Pixels to the em along the baseline and across it, whatever the rotation. The first one
    // picks the font's dictionary for this size.
    const double alongScale = std::hypot(a, b), acrossScale = std::hypot(c, d);
    // Also turns a NaN into 0, which the comparison with the slack could not handle.
    if (!(slackPx >= 0))
        slackPx = 0;
    {
        // A rough box of the run: the range of its glyph origins, widened by the font's glyph box
        // at this matrix. A run outside the clip ends here, before any of its glyphs or text is
        // recorded, so it leaves no trace in the file.
        double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
        for (size_t i = 0; i < count; ++i) {
            if (!Finite(glyphs[i].xPx) || !Finite(glyphs[i].yPx))
                continue;
            x0 = std::min(x0, glyphs[i].xPx);
            x1 = std::max(x1, glyphs[i].xPx);
            y0 = std::min(y0, glyphs[i].yPx);
            y1 = std::max(y1, glyphs[i].yPx);
        }
        double dx0 = 0, dy0 = 0, dx1 = 0, dy1 = 0;
        for (int corner = 0; corner < 4; ++corner) {
            // Bit 0 of the corner picks left or right, bit 1 bottom or top. All four are needed,
            // as a turned box reaches furthest at any of them.
            const double tx = font.boxEm[corner & 1 ? 2 : 0], ty = font.boxEm[corner & 2 ? 3 : 1];
            const double dx = a * tx + c * ty, dy = b * tx + d * ty;
            dx0 = std::min(dx0, dx);
            dx1 = std::max(dx1, dx);
            dy0 = std::min(dy0, dy);
            dy1 = std::max(dy1, dy);
        }
        // The first test fails when no glyph had a finite position, as the range is then still
        // turned inside out.
        if (!(x0 <= x1) || !Visible(x0 + dx0, y0 + dy0, x1 + dx1, y1 + dy1))
            return;
    }

    const bool spans = MapText(font, glyphs, count, utf8, bytes, clusters, clusterCount,
                               backward);

    // Looked up once, before the pointer is taken: adding a size can move the earlier ones in
    // memory.
    const int sizedIndex = SizedFor(font, alongScale);
    Font::Sized* sized = sizedIndex >= 0 ? &font.sized[sizedIndex] : nullptr;
    if (!sized)
        font.naturalUsed = true;

    // Both append to m_content themselves, so they must come before a pointer from Room is in use.
    SetFill(colour);
    SetTextMode(invisible ? 3 : 0);
    {
        // The name says font and size: /F2s0 is the first size of font 2, /F2 its own widths. The
        // size given to Tf is 1, because the whole scale sits in the text matrix.
        char* p = m_content.Room(48);
        p = PUT_LITERAL(p, "BT\n/F");
        p = PutNumber(p, fontIndex);
        if (sized) {
            *p++ = 's';
            p = PutNumber(p, sizedIndex);
        }
        p = PUT_LITERAL(p, " 1 Tf\n");
        m_content.Commit(p);
    }
    // Where the output stands: open while inside the brackets of a TJ array, hex while inside a
    // glyph string, havePen once a text matrix has been set and the pen can be trusted.
    bool open = false, hex = false, havePen = false;
    double penX = 0, penY = 0;
    int32_t span = -1;
    std::string actual;
    for (size_t i = 0; i < count; ++i) {
        const Glyph& g = glyphs[i];
        // A glyph without a place is left out, and the next one gets a matrix of its own.
        if (!Finite(g.xPx) || !Finite(g.yPx)) {
            havePen = false;
            continue;
        }
        uint32_t gid = g.id < font.glyphCount ? g.id : 0;
        // Enough for everything one glyph can write except its ActualText, which has no bound and
        // is appended apart.
        char* p = m_content.Room(256);
        const int32_t glyphSpan = spans ? m_spanOf[i] : -1;
        // Marked content cannot begin or end inside a TJ array, so the array is closed first, then
        // the old span, and only then is the new one opened. The pen stays valid: the text
        // position carries over to the next array.
        if (glyphSpan != span) {
            if (open) {
                if (hex)
                    *p++ = '>';
                p = PUT_LITERAL(p, "]TJ\n");
                open = hex = false;
            }
            if (span >= 0)
                p = PUT_LITERAL(p, "EMC\n");
            span = glyphSpan;
            if (span >= 0) {
                actual.assign("/Span<</ActualText<FEFF");
                AppendUtf16Hex(actual, utf8 + m_spans[span].byteStart, m_spans[span].bytes);
                actual.append(">>>BDC\n");
                // What was written so far must be committed before Append adds to the buffer, and
                // p must be fetched anew because Append may have moved it.
                m_content.Commit(p);
                m_content.Append(actual);
                p = m_content.Room(256);
            }
        }
        bool needTm = !havePen;
        double adjust = 0;
        if (havePen) {
            // How far the glyph lies from the pen, first in pixels, then in ems along (tx) and
            // across (ty) the baseline through the inverse matrix.
            const double dx = g.xPx - penX, dy = g.yPx - penY;
            const double tx = (d * dx - c * dy) * inverse, ty = (a * dy - b * dx) * inverse;
            // TJ moves only along the baseline, so anything beyond a thousandth of a pixel across
            // it needs a new matrix.
            if (std::fabs(ty) * acrossScale > 1e-3) {
                needTm = true;
            } else if (std::fabs(tx) * alongScale > slackPx) {
                // TJ moves the pen back by a thousandth of an em per unit: whole units
                // place a glyph within a hundredth of a pixel at report sizes and keep the
                // numbers short; the pen follows the rounded move, so errors do not add up.
                adjust = std::round(-tx * 1e3);
                // The sign is turned because positive numbers move back. At 16 pixels to the em a
                // glyph 0.8 to the right has tx = 0.05: -50 is written and the pen moves by 0.8. A
                // move that rounds to 0 leaves the pen alone, so the difference counts again at
                // the next glyph.
                if (adjust != 0) {
                    penX -= adjust / 1000 * a;
                    penY -= adjust / 1000 * b;
                }
            }
        }
        if (needTm) {
            if (open) {
                if (hex)
                    *p++ = '>';
                p = PUT_LITERAL(p, "]TJ\n");
                open = hex = false;
            }
            // The matrix places the glyph absolutely, so whatever error had gathered in the pen
            // ends here.
            p = PutNumberSp(p, a);
            p = PutNumberSp(p, b);
            p = PutNumberSp(p, c);
            p = PutNumberSp(p, d);
            p = PutNumberSp(p, g.xPx);
            p = PutNumberSp(p, g.yPx);
            p = PUT_LITERAL(p, "Tm\n");
            penX = g.xPx;
            penY = g.yPx;
            havePen = true;
        }
        if (!open) {
            *p++ = '[';
            open = true;
        }
        // A move stands between strings in the array, as in <0012>-50<0013>, so an open string is
        // closed first.
        if (adjust != 0) {
            if (hex) {
                *p++ = '>';
                hex = false;
            }
            p = PutNumber(p, adjust);
        }
        if (!hex) {
            *p++ = '<';
            hex = true;
        }
        // Two bytes a glyph, the original glyph number: the fonts are written with an identity
        // encoding and keep their numbers in the subset.
        p = PutHex16(p, gid);
        m_content.Commit(p);
        // Recorded only for glyphs really written, so the subset holds no more than the pages
        // show.
        if (!font.used[gid]) {
            font.used[gid] = 1;
            font.usedList.push_back(gid);
        }
        double advance = Advance(font, gid);
        if (sized) {
            // The entry is made even while the width is open, so that WriteFont lists the glyph at
            // this size. An entry still open there gets the font's own width, the same that the
            // pen uses here.
            double& placed = sized->widthEm.try_emplace(gid, kUnplaced).first->second;
            // A glyph's width at this size is the advance it is first placed at: the way to
            // the glyph after it on the same baseline, unless that is far from the font's own
            // (a gap, a tab). A last glyph leaves it open: no glyph after it depends on it.
            if (std::isnan(placed) && i + 1 < count && Finite(glyphs[i + 1].xPx) &&
                Finite(glyphs[i + 1].yPx)) {
                // At 16 pixels to the em a next glyph 9 pixels on gives 0.5625. If the font's own
                // width is 0.55, the difference is small enough and 0.5625 becomes the width, so
                // the same glyph placed 9 pixels wide again needs no move.
                const double dx = glyphs[i + 1].xPx - g.xPx, dy = glyphs[i + 1].yPx - g.yPx;
                const double tx = (d * dx - c * dy) * inverse, ty = (a * dy - b * dx) * inverse;
                // The font's own width stands if the test below fails, and the width is then
                // settled: later uses at this size do not try again.
                placed = advance;
                // In millionths of an em, as /W writes it (three decimals of its thousandths).
                if (std::fabs(ty) * acrossScale <= 1e-3 && tx > 0 &&
                    std::fabs(tx - advance) <= kMostPlacedDifferenceEm)
                    placed = std::round(tx * 1e6) / 1e6;
            }
            if (!std::isnan(placed))
                advance = placed;
        }
        // Moves the pen as a reader will, by the width the dictionary states and not by the
        // distance to the next glyph; the difference between the two is what the next turn looks
        // at.
        penX += advance * a;
        penY += advance * b;
    }
    // Closed from the inside out: string, array, span, text object.
    char* p = m_content.Room(16);
    if (open) {
        if (hex)
            *p++ = '>';
        p = PUT_LITERAL(p, "]TJ\n");
    }
    if (span >= 0)
        p = PUT_LITERAL(p, "EMC\n");
    p = PUT_LITERAL(p, "ET\n");
    m_content.Commit(p);
}

// Writes a picture's objects when it is first drawn and places it by name each time. The objects
// can go to the file in the middle of a page because the page's own operators wait in m_content
// until it ends.
void krPdfWriter::Impl::DrawImage(const unsigned char* rgb, const unsigned char* alpha, int width,
                                  int height, double xPx, double yPx, double widthPx,
                                  double heightPx, bool interpolate)
{
    if (!Drawing() || !rgb || width <= 0 || height <= 0 || width > kMaxImageSide ||
        height > kMaxImageSide || int64_t(width) * height > kMaxImagePixels || !Finite(xPx) ||
        !Finite(yPx) || !(widthPx > 0) || !(heightPx > 0) || !Finite(widthPx) ||
        !Finite(heightPx) || !Visible(xPx, yPx, xPx + widthPx, yPx + heightPx))
        return;
    const size_t pixels = size_t(width) * size_t(height);
    // A fully opaque alpha channel is dropped: the picture needs no mask and shares its object
    // with the same picture given without alpha.
    if (alpha && std::all_of(alpha, alpha + pixels, [](unsigned char v) { return v == 255; }))
        alpha = nullptr;
    PictureHash hash;
    hash.Add(rgb, pixels * 3);
    if (alpha)
        hash.Add(alpha, pixels);
    else
        hash.Mix(0x5A5A5A5A);
    const auto key = std::make_tuple(hash.a, hash.b, width, height, interpolate);
    auto found = m_imageOf.find(key);
    size_t index;
    if (found != m_imageOf.end()) {
        index = found->second;
    } else {
        // The mask repeats these entries, so it has the same size and the same smoothing as the
        // colours it belongs to.
        const std::string size = "/Width " + std::to_string(width) + "/Height " +
                                 std::to_string(height) + "/BitsPerComponent 8" +
                                 (interpolate ? "/Interpolate true" : "");
        std::string smask;
        if (alpha) {
            // The mask is an object of its own, a grey picture the colours refer to, so it needs
            // its number first.
            const uint32_t mask = NewObject();
            WriteStream(mask, "/Type/XObject/Subtype/Image" + size + "/ColorSpace/DeviceGray",
                        alpha, pixels);
            smask = "/SMask " + std::to_string(mask) + " 0 R";
        }
        const uint32_t image = NewObject();
        WriteStream(image, "/Type/XObject/Subtype/Image" + size + "/ColorSpace/DeviceRGB" + smask,
                    rgb, pixels * 3);
        // The picture's number in the resources, taken before it is added; pages name it /I
        // followed by this number.
        index = m_images.size();
        m_images.push_back(image);
        m_imageOf.emplace(key, index);
    }
    // The matrix maps the unit square a picture fills to its rectangle. The height is negative
    // because the page's y runs down: 100 by 50 at (10, 20) gives 100 0 0 -50 10 70, which puts
    // the top edge at 70 - 50 = 20. Everything lies between q and Q, so m_state stays true without
    // an update.
    char* p = m_content.Room(160);
    p = PUT_LITERAL(p, "q\n");
    // Pictures are drawn opaque, whatever alpha the last fill left.
    if (m_state.alpha != 1000) {
        p = PUT_LITERAL(p, "/A1000 gs\n");
        m_alphaUsed[1000] = true;
    }
    p = PutNumberSp(p, widthPx);
    p = PUT_LITERAL(p, "0 0 ");
    p = PutNumberSp(p, -heightPx);
    p = PutNumberSp(p, xPx);
    p = PutNumberSp(p, yPx + heightPx);
    p = PUT_LITERAL(p, "cm /I");
    p = PutNumber(p, static_cast<double>(index));
    p = PUT_LITERAL(p, " Do\nQ\n");
    m_content.Commit(p);
}

// Registers a face and returns its number, the same one for the same face. It returns -1 for faces
// that cannot be embedded as plain outlines: those without any, those with colour or bitmap glyph
// tables, and those HarfBuzz cannot subset.
int krPdfWriter::Impl::AddFont(hb_face_t* face)
{
    if (!face || m_finished)
        return -1;
    const auto known = m_fontOfFace.find(face);
    if (known != m_fontOfFace.end())
        return known->second;
    const bool glyf = HasTable(face, "glyf") && HasTable(face, "loca");
    const bool cff = HasTable(face, "CFF ");
    // Glyph codes on the pages have 16 bits, hence the limit of 65,536 glyphs.
    const unsigned glyphCount = hb_face_get_glyph_count(face);
    if ((!glyf && !cff) || glyphCount == 0 || glyphCount > 65536 || HasTable(face, "COLR") ||
        HasTable(face, "CBDT") || HasTable(face, "sbix") || HasTable(face, "SVG "))
        return -1;
    // A face hb-subset refuses would only fail at the end: try it now on the .notdef glyph.
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (!input)
        return -1;
    hb_set_add(hb_subset_input_glyph_set(input), 0);
    // The same flag as in WriteFont, so that the trial asks for what will be needed at the end.
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
    hb_face_t* trial = hb_subset_or_fail(face, input);
    hb_subset_input_destroy(input);
    if (!trial)
        return -1;
    hb_face_destroy(trial);

    Font f;
    // A reference of our own: the face is needed again in Finish, when the caller may have let go
    // of it.
    f.face = hb_face_reference(face);
    f.font = hb_font_create(face);
    // At least 1, as it is divided by. Setting it as the scale makes HarfBuzz report advances and
    // metrics in the font's own units.
    f.upem = std::max(1u, hb_face_get_upem(face));
    hb_font_set_scale(f.font, static_cast<int>(f.upem), static_cast<int>(f.upem));
    f.glyphCount = glyphCount;
    // A font that has both kinds of outline is treated as TrueType.
    f.cff = !glyf;
    {
        TableBytes head(face, "head");
        // The box takes the bytes from 36 to 43 of the table. A short table or a box without
        // extent leaves the generous default, so that visible text is not dropped by a wrong box.
        if (head.length >= 44 && head.S16(36) < head.S16(40) && head.S16(38) < head.S16(42)) {
            for (int k = 0; k < 4; ++k)
                f.boxEm[k] = static_cast<double>(head.S16(36 + 2 * k)) / f.upem;
        }
    }
    // All three are indexed by the font's own glyph numbers and sized once, here.
    f.advance.assign(glyphCount, std::numeric_limits<double>::quiet_NaN());
    f.used.assign(glyphCount, 0);
    f.textOf.assign(glyphCount, -1);
    const int id = static_cast<int>(m_fonts.size());
    // The number is the index, so fonts are not removed. The two HarfBuzz pointers move along with
    // the rest, and f has no destructor that would release them.
    m_fonts.push_back(std::move(f));
    m_fontOfFace.emplace(face, id);
    return id;
}

// Writes everything of one font: the subset file, its descriptor, the ToUnicode map and a pair of
// dictionaries for each set of widths. Finish must have given the dictionaries their object
// numbers before, since those with 0 are left out.
bool krPdfWriter::Impl::WriteFont(size_t index)
{
    Font& f = m_fonts[index];
    // Sorted, because runs of neighbouring numbers are written together in the width lists;
    // usedList itself is in order of first use.
    std::vector<uint32_t> glyphs = f.usedList;
    std::sort(glyphs.begin(), glyphs.end());

    // Glyphs shown without text stand for the lowest code point the font maps to them.
    bool untexted = false;
    for (uint32_t g : glyphs)
        untexted = untexted || f.textOf[g] < 0;
    std::vector<uint32_t> codeOf;
    if (untexted) {
        // Indexed by glyph, 0 meaning none. It is built only when some glyph lacks text, as
        // walking through all of a font's characters takes time.
        codeOf.assign(f.glyphCount, 0);
        hb_set_t* unicodes = hb_set_create();
        hb_face_collect_unicodes(f.face, unicodes);
        hb_codepoint_t u = HB_SET_VALUE_INVALID;
        // The set is walked upwards from the invalid start value, so the first character that hits
        // a glyph is its lowest and later ones are passed over.
        while (hb_set_next(unicodes, &u)) {
            hb_codepoint_t g;
            if (hb_font_get_nominal_glyph(f.font, u, &g) && g < f.glyphCount && f.used[g] &&
                f.textOf[g] < 0 && codeOf[g] == 0)
                codeOf[g] = u;
        }
        hb_set_destroy(unicodes);
    }

    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (!input) {
        Fail("a font could not be subset");
        return false;
    }
    hb_set_t* keep = hb_subset_input_glyph_set(input);
    // Glyph 0 is kept even if not shown: it is what fonts draw for a missing character.
    hb_set_add(keep, 0);
    for (uint32_t g : glyphs)
        hb_set_add(keep, g);
    // Glyphs keep their numbers in the subset. The pages already contain the original ones, so
    // renumbering would show wrong letters.
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
    // Shaping is done: the layout tables only take room in the file.
    hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char* tag :
         {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "kern", "morx", "kerx"})
        hb_set_add(drop, hb_tag_from_string(tag, 4));
    hb_face_t* subset = hb_subset_or_fail(f.face, input);
    hb_subset_input_destroy(input);
    if (!subset) {
        Fail("a font could not be subset");
        return false;
    }
    // The data belongs to the blob, so the blob is released only after the stream is written.
    hb_blob_t* blob = hb_face_reference_blob(subset);
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    if (!data || length == 0) {
        hb_blob_destroy(blob);
        hb_face_destroy(subset);
        Fail("a font could not be subset");
        return false;
    }

    // The subset's name: a tag made from its glyphs, then the PostScript name.
    char psName[128];
    // HarfBuzz returns the full length of the name, even when only part of it fitted, so the
    // length is cut to the buffer below.
    unsigned nameLength = sizeof psName - 1;
    nameLength = hb_ot_name_get_utf8(f.face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID,
                                     &nameLength, psName);
    std::string name = NameToken(
        std::string(psName, std::min<unsigned>(nameLength, sizeof psName - 1)));
    if (name.empty())
        name = "Font" + std::to_string(index);
    // The font's index goes in too, so that two fonts showing the same glyph numbers start from
    // different values. Six letters are then taken from the hash, a remainder of 3 giving D.
    uint64_t h = 0xCBF29CE484222325ull ^ index;
    for (uint32_t g : glyphs)
        h = (h ^ g) * 0x100000001B3ull;
    std::string tag;
    for (int i = 0; i < 6; ++i) {
        tag += static_cast<char>('A' + h % 26);
        h /= 26;
    }
    const std::string baseFont = "/" + tag + "+" + name;

    // Metrics in thousandths of an em.
    const double toPdf = 1000.0 / f.upem;
    // Values the font does not state are estimated: with 1,000 units to the em the ascender is
    // 800, the descender -200 and the cap height 0.7 of the ascender, 560.
    hb_position_t ascender = 0, descender = 0, capHeight = 0;
    if (!hb_ot_metrics_get_position(f.font, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &ascender))
        ascender = static_cast<hb_position_t>(f.upem * 0.8);
    if (!hb_ot_metrics_get_position(f.font, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &descender))
        descender = -static_cast<hb_position_t>(f.upem * 0.2);
    if (!hb_ot_metrics_get_position(f.font, HB_OT_METRICS_TAG_CAP_HEIGHT, &capHeight) ||
        capHeight <= 0)
        capHeight = static_cast<hb_position_t>(ascender * 0.7);
    TableBytes head(f.face, "head"), post(f.face, "post"), os2(f.face, "OS/2");
    // The angle is a 16.16 fixed-point number in the post table; a missing table reads as 0, an
    // upright font.
    const double italicAngle = post.S32(4) / 65536.0;
    const bool fixedPitch = post.S32(12) != 0;
    const int weight = os2.U16(4, 400);
    const bool italic = italicAngle != 0 || (os2.U16(62) & 1);
    // The descriptor's flag bits: 1 for fixed pitch, 4 for symbolic, which is set throughout
    // because the text uses glyph numbers and not a standard Latin encoding, and 64 for italic.
    const int flags = (fixedPitch ? 1 : 0) | 4 | (italic ? 64 : 0);
    // An estimate from the weight class, as these tables do not state a stem width; a missing OS/2
    // table counts as weight 400 and gives 80.
    const int stemV = weight >= 600 ? 140 : 80;
    auto num = [](double v) {
        char buf[32];
        return std::string(buf, PutNumber(buf, v));
    };

    // Numbered together before any is written, since the dictionaries below refer to all three.
    const uint32_t descriptor = NewObject(), file = NewObject(), toUnicode = NewObject();
    // Length1 is the size of the TrueType file before compression, which the stream's own Length
    // does not tell.
    WriteStream(file, (f.cff ? "/Subtype/OpenType" : "/Length1 " + std::to_string(length)), data,
                length);
    hb_blob_destroy(blob);
    hb_face_destroy(subset);

    WriteObject(descriptor,
                "<</Type/FontDescriptor/FontName" + baseFont + "/Flags " + std::to_string(flags) +
                    "/FontBBox[" + num(head.S16(36) * toPdf) + " " + num(head.S16(38) * toPdf) +
                    " " + num(head.S16(40) * toPdf) + " " + num(head.S16(42) * toPdf) +
                    "]/ItalicAngle " + num(italicAngle) + "/Ascent " + num(ascender * toPdf) +
                    "/Descent " + num(descender * toPdf) + "/CapHeight " +
                    num(capHeight * toPdf) + "/StemV " + std::to_string(stemV) +
                    (f.cff ? "/FontFile3 " : "/FontFile2 ") + std::to_string(file) + " 0 R>>");

    // One descendant font and its Type0 font for the font's own widths and one for each
    // size, all over the same subset, descriptor and ToUnicode map.
    std::vector<std::pair<uint32_t, std::string>> dictionaries;
    // Builds a /W array from sorted glyph numbers: neighbours share one list after their first
    // number. Glyphs 5, 6 and 9 with widths 0.5, 0.6 and 0.25 give [5[500 600]9[250]]. For a size,
    // shown must be the keys of its widthEm, because at() throws for others.
    const auto widthsOf = [&](const std::vector<uint32_t>& shown, const Font::Sized* sized) {
        std::string widths = "[";
        for (size_t i = 0; i < shown.size();) {
            size_t j = i;
            widths += std::to_string(shown[i]) + "[";
            while (j < shown.size() && shown[j] == shown[i] + (j - i)) {
                if (j > i)
                    widths += ' ';
                double width = Advance(f, shown[j]);
                if (sized) {
                    const double placed = sized->widthEm.at(shown[j]);
                    // An open width falls back to the font's own, as the pen did in ShowGlyphs.
                    if (!std::isnan(placed))
                        width = placed;
                }
                widths += num(width * 1000);
                ++j;
            }
            widths += "]";
            i = j;
        }
        return widths + "]";
    };
    if (f.object)
        dictionaries.emplace_back(f.object, widthsOf(glyphs, nullptr));
    for (const Font::Sized& sized : f.sized) {
        if (!sized.object)
            continue;
        std::vector<uint32_t> shown;
        shown.reserve(sized.widthEm.size());
        for (const auto& glyph : sized.widthEm)
            shown.push_back(glyph.first);
        // The map gives its keys in no order, and the run detection needs them ascending.
        std::sort(shown.begin(), shown.end());
        dictionaries.emplace_back(sized.object, widthsOf(shown, &sized));
    }
    for (const auto& [type0, widths] : dictionaries) {
        // The descendant carries the widths, so each size needs one of its own, while the font
        // file and the other two objects are shared.
        const uint32_t cidFont = NewObject();
        WriteObject(cidFont,
                    "<</Type/Font/Subtype/" +
                        std::string(f.cff ? "CIDFontType0" : "CIDFontType2") + "/BaseFont" +
                        baseFont +
                        "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>"
                        "/FontDescriptor " +
                        std::to_string(descriptor) + " 0 R" +
                        (f.cff ? "" : "/CIDToGIDMap/Identity") + "/W" + widths + ">>");
        WriteObject(type0, "<</Type/Font/Subtype/Type0/BaseFont" + baseFont +
                               "/Encoding/Identity-H/DescendantFonts[" + std::to_string(cidFont) +
                               " 0 R]/ToUnicode " + std::to_string(toUnicode) + " 0 R>>");
    }

    // ToUnicode: entries in groups of at most 100, as CMaps allow.
    std::vector<std::pair<uint32_t, std::string>> entries;
    // Text recorded from the runs comes first, then the font's own character for the glyph. A
    // glyph with neither gets no entry rather than an empty one.
    for (uint32_t g : glyphs) {
        std::string hex;
        if (f.textOf[g] >= 0) {
            const std::string& t = f.texts[f.textOf[g]];
            AppendUtf16Hex(hex, t.data(), t.size());
        } else if (!codeOf.empty() && codeOf[g]) {
            char u[8];
            uint32_t cp = codeOf[g];
            // Characters beyond 0xFFFF take two units, as in AppendUtf16Hex.
            if (cp >= 0x10000) {
                cp -= 0x10000;
                hex.append(u, PutHex16(u, 0xD800 + (cp >> 10)));
                hex.append(u, PutHex16(u, 0xDC00 + (cp & 0x3FF)));
            } else {
                hex.append(u, PutHex16(u, cp));
            }
        }
        if (!hex.empty())
            entries.emplace_back(g, hex);
    }
    std::string cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // 250 entries make groups of 100, 100 and 50, each headed by its own count.
    for (size_t i = 0; i < entries.size(); i += 100) {
        const size_t n = std::min<size_t>(100, entries.size() - i);
        cmap += std::to_string(n) + " beginbfchar\n";
        for (size_t k = i; k < i + n; ++k) {
            char gid[8];
            cmap += '<';
            cmap.append(gid, PutHex16(gid, entries[k].first));
            cmap += "> <" + entries[k].second + ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    WriteStream(toUnicode, "", cmap.data(), cmap.size());
    return !m_failed;
}

// Ends the document: the open page, then the fonts, whose glyphs are known only now, then the
// resources, page tree, catalog and document information, and last the table of offsets, which
// needs all the others in place. Calling it again writes nothing and returns the same answer.
bool krPdfWriter::Impl::Finish()
{
    if (m_finished)
        return !m_failed;
    EndPage();
    // Readers refuse a document without pages: one that drew none gets a blank letter page.
    if (m_pages.empty() && !m_failed) {
        // Set by hand so that EndPage, which returns at once without an open page, writes this one
        // like any other.
        m_inPage = true;
        m_pageWidthPt = 612;
        m_pageHeightPt = 792;
        m_content.Clear();
        EndPage();
    }
    // Set only after the last EndPage, which would otherwise discard the page.
    m_finished = true;
    if (m_failed)
        return false;

    std::string resources = "<<";
    std::string fonts;
    std::vector<bool> shown(m_fonts.size());
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        Font& f = m_fonts[i];
        // A font that was registered but not shown is left out of the file.
        if (f.usedList.empty())
            continue;
        shown[i] = true;
        if (f.naturalUsed) {
            // The numbers are given before the fonts are written: WriteFont decides by them which
            // dictionaries to make, and the resource names here must point to the same objects.
            f.object = NewObject();
            fonts += "/F" + std::to_string(i) + " " + std::to_string(f.object) + " 0 R";
        }
        for (size_t k = 0; k < f.sized.size(); ++k) {
            if (f.sized[k].widthEm.empty())
                continue;
            f.sized[k].object = NewObject();
            fonts += "/F" + std::to_string(i) + "s" + std::to_string(k) + " " +
                     std::to_string(f.sized[k].object) + " 0 R";
        }
    }
    for (size_t i = 0; i < m_fonts.size() && !m_failed; ++i)
        if (shown[i])
            WriteFont(i);
    if (m_failed)
        return false;
    if (!fonts.empty())
        resources += "/Font<<" + fonts + ">>";
    std::string states;
    // Each alpha used on some page gets one entry: 0.5 gives /A500 with the value 0.5, the name
    // SetFill and StrokePath wrote.
    for (int a = 0; a <= 1000; ++a) {
        if (!m_alphaUsed[a])
            continue;
        char buf[32];
        // For fills (ca) and strokes (CA) alike.
        const std::string value(buf, PutNumber(buf, a / 1000.0));
        states += "/A" + std::to_string(a) + "<</ca " + value + "/CA " + value + ">>";
    }
    if (!states.empty())
        resources += "/ExtGState<<" + states + ">>";
    if (!m_images.empty()) {
        resources += "/XObject<<";
        for (size_t i = 0; i < m_images.size(); ++i)
            resources += "/I" + std::to_string(i) + " " + std::to_string(m_images[i]) + " 0 R";
        resources += ">>";
    }
    resources += ">>";
    // Written last of the shared things, under the number that all pages have named since the
    // first.
    WriteObject(kResourcesObject, resources);

    // Kids lists the pages in the order they ended, which is the order readers show them in.
    std::string kids = "<</Type/Pages/Kids[";
    for (size_t i = 0; i < m_pages.size(); ++i) {
        if (i)
            kids += ' ';
        kids += std::to_string(m_pages[i]) + " 0 R";
    }
    WriteObject(kPageTreeObject, kids + "]/Count " + std::to_string(m_pages.size()) + ">>");
    WriteObject(kCatalogObject, "<</Type/Catalog/Pages 2 0 R>>");

    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // Taken as UTC, which is what the Z at the end of the date states.
    gmtime_r(&now, &utc);
    char date[32];
    std::strftime(date, sizeof date, "D:%Y%m%d%H%M%SZ", &utc);
    // This must stay before the table is built, as the table covers all numbers given out until
    // then.
    const uint32_t info = NewObject();
    const std::string creator = TextString(m_creator);
    WriteObject(info,
                "<</Creator" + creator + "/Producer" + creator + "/CreationDate(" + date + ")>>");

    // The position of the table itself, stated near the end of the file for readers, which start
    // from there.
    const uint64_t xref = m_written;
    std::string table = "xref\n0 " + std::to_string(m_offsets.size()) + "\n0000000000 65535 f \n";
    // Each entry must be exactly 20 bytes, which is why a blank stands before the line end: 10
    // digits, a blank, 5 digits, a blank, the letter, a blank and the line feed. A number that was
    // given out but not written is listed as free.
    for (size_t i = 1; i < m_offsets.size(); ++i) {
        char line[32];
        if (m_offsets[i])
            std::snprintf(line, sizeof line, "%010llu 00000 n \n",
                          static_cast<unsigned long long>(m_offsets[i]));
        else
            std::snprintf(line, sizeof line, "0000000000 00001 f \n");
        table += line;
    }
    // An identifier for the file, mixed from its length, the time and the number of pages. Both
    // halves of the ID are alike, as a new file has no earlier state.
    PictureHash id;
    id.Mix(xref);
    id.Mix(static_cast<uint64_t>(now));
    id.Mix(m_pages.size());
    char idHex[40];
    std::snprintf(idHex, sizeof idHex, "%016llX%016llX", static_cast<unsigned long long>(id.a),
                  static_cast<unsigned long long>(id.b));
    table += "trailer\n<</Size " + std::to_string(m_offsets.size()) + "/Root 1 0 R/Info " +
             std::to_string(info) + " 0 R/ID[<" + idHex + "><" + idHex + ">]>>\nstartxref\n" +
             std::to_string(xref) + "\n%%EOF\n";
    Write(table);
    return !m_failed;
}

// The public face: every call guarded, so that nothing thrown (memory) escapes to the caller.

krPdfWriter::krPdfWriter(Sink sink, const std::string& creator)
    : m_impl(new Impl(std::move(sink), creator))
{
}

// Defined here, where Impl is complete: the pointer that owns it cannot delete it from the header
// alone.
krPdfWriter::~krPdfWriter() = default;

// Runs the body inside the calling function, so a return in it leaves that function. Commas in the
// body must stand inside parentheses; braces do not keep the preprocessor from splitting the
// argument at them. The function needs m_impl in reach.
#define GUARDED(body)                                       \
    try {                                                   \
        body;                                               \
    } catch (...) {                                         \
        m_impl->Fail("out of memory writing the PDF file"); \
    }

int krPdfWriter::AddFont(hb_face_t* face)
{
    GUARDED(return m_impl->AddFont(face));
    // Reached only when something was thrown; the document has then failed as a whole.
    return -1;
}

// Gives 0 for a font number or glyph that is unknown. Text laid out with this value matches the
// font's own widths.
double krPdfWriter::AdvanceEm(int font, uint32_t glyph) const
{
    const Impl::Font* f = m_impl->FontAt(font);
    if (!f || glyph >= f->glyphCount)
        return 0;
    return m_impl->Advance(*f, glyph);
}

void krPdfWriter::BeginPage(double widthPt, double heightPt)
{
    Impl& w = *m_impl;
    // A page still open is ended first. The clip starts as the whole page in pixels: 612 by 792
    // points are 816 by 1,056. The matrix turns the page over, so pixel row 0 lies at 792 points
    // and row 1,056 at 0. A refused size leaves no page open, and drawing then does nothing.
    GUARDED({
        w.EndPage();
        if (w.m_failed || w.m_finished || !(widthPt > 0) || !(heightPt > 0) || !Finite(widthPt) ||
            !Finite(heightPt))
            return;
        w.m_inPage = true;
        w.m_pageWidthPt = widthPt;
        w.m_pageHeightPt = heightPt;
        w.m_state = Impl::GState();
        w.m_state.clipX1 = widthPt / 0.75;
        w.m_state.clipY1 = heightPt / 0.75;
        w.m_saved.clear();
        w.m_content.Clear();
        // Pixels of 96 per inch from the top-left corner, y down.
        char* p = w.m_content.Room(64);
        p = PUT_LITERAL(p, "0.75 0 0 -0.75 0 ");
        p = PutNumber(p, heightPt);
        p = PUT_LITERAL(p, " cm\n");
        w.m_content.Commit(p);
    });
}

void krPdfWriter::EndPage() { GUARDED(m_impl->EndPage()); }

void krPdfWriter::FillRect(double xPx, double yPx, double widthPx, double heightPx, Rgba colour)
{
    Impl& w = *m_impl;
    if (!w.Drawing() || !Finite(xPx) || !Finite(yPx) || !(widthPx > 0) || !(heightPx > 0) ||
        !Finite(widthPx) || !Finite(heightPx))
        return;
    // The whole rectangle is tested, but what is written is not cut to the clip: the viewer does
    // that.
    if (!w.Visible(xPx, yPx, xPx + widthPx, yPx + heightPx))
        return;
    GUARDED({
        w.SetFill(colour);
        char* p = w.m_content.Room(128);
        p = PutRect(p, xPx, yPx, widthPx, heightPx);
        p = PUT_LITERAL(p, "re f\n");
        w.m_content.Commit(p);
    });
}

void krPdfWriter::PushClipRect(double xPx, double yPx, double widthPx, double heightPx)
{
    Impl& w = *m_impl;
    if (!w.Drawing())
        return;
    // The state is saved together with the q operator, so PopClip can restore both. The new clip
    // is the old one cut by the rectangle and can only shrink. Colour and alpha carry on inside
    // it.
    GUARDED({
        w.m_saved.push_back(w.m_state);
        char* p = w.m_content.Room(128);
        p = PUT_LITERAL(p, "q\n");
        // A rectangle that is not one clips everything, so that PopClip still pairs up.
        if (!Finite(xPx) || !Finite(yPx) || !(widthPx >= 0) || !(heightPx >= 0) ||
            !Finite(widthPx) || !Finite(heightPx))
            xPx = yPx = widthPx = heightPx = 0;
        Impl::GState& st = w.m_state;
        st.clipX0 = std::max(st.clipX0, xPx);
        st.clipY0 = std::max(st.clipY0, yPx);
        st.clipX1 = std::min(st.clipX1, xPx + widthPx);
        st.clipY1 = std::min(st.clipY1, yPx + heightPx);
        p = PutRect(p, xPx, yPx, widthPx, heightPx);
        p = PUT_LITERAL(p, "re W n\n");
        w.m_content.Commit(p);
    });
}

void krPdfWriter::PopClip()
{
    Impl& w = *m_impl;
    // A PopClip too many is ignored, as an unmatched Q would break the page's contents.
    if (!w.Drawing() || w.m_saved.empty())
        return;
    // Q also takes back colour, alpha and text mode in the viewer, so the whole saved state comes
    // back and not just the clip.
    GUARDED({
        w.m_content.Append("Q\n", 2);
        w.m_state = w.m_saved.back();
        w.m_saved.pop_back();
    });
}

void krPdfWriter::DrawImage(const unsigned char* rgb, const unsigned char* alpha, int width,
                            int height, double xPx, double yPx, double widthPx, double heightPx,
                            bool interpolate)
{
    GUARDED(
        m_impl->DrawImage(rgb, alpha, width, height, xPx, yPx, widthPx, heightPx, interpolate));
}

namespace {
// The box of a path's points (a curve lies within its control points); false when the path
// has a point that is not a number or an operation that is none.
bool PathBox(const std::vector<krPdfWriter::PathOp>& path, double& x0, double& y0, double& x1,
             double& y1)
{
    using PathOp = krPdfWriter::PathOp;
    // Starts turned inside out, so that the first point sets all four sides. A path with no
    // points, such as a lone close, stays that way and gives false at the end.
    x0 = y0 = HUGE_VAL;
    x1 = y1 = -HUGE_VAL;
    for (const PathOp& op : path) {
        const int points = op.kind == PathOp::kCurve ? 3 : op.kind == PathOp::kClose ? 0 : 1;
        // Relies on kMove being the first kind and kClose the last. Checked before the points are
        // read, so an unknown kind contributes none.
        if (op.kind < PathOp::kMove || op.kind > PathOp::kClose)
            return false;
        for (int k = 0; k < points * 2; k += 2) {
            if (!Finite(op.pts[k]) || !Finite(op.pts[k + 1]))
                return false;
            x0 = std::min(x0, op.pts[k]);
            x1 = std::max(x1, op.pts[k]);
            y0 = std::min(y0, op.pts[k + 1]);
            y1 = std::max(y1, op.pts[k + 1]);
        }
    }
    return x0 <= x1;
}
}  // namespace

void krPdfWriter::Impl::AppendPath(const std::vector<PathOp>& path)
{
    // Whether the path has a current point yet. Line, curve and close operators without one are
    // invalid in a PDF, and a close leaves one behind: the start of the figure.
    bool current = false;
    for (const PathOp& op : path) {
        char* p = m_content.Room(160);
        switch (op.kind) {
        case PathOp::kMove:
            p = PutNumberSp(p, op.pts[0]);
            p = PutNumberSp(p, op.pts[1]);
            p = PUT_LITERAL(p, "m\n");
            current = true;
            break;
        case PathOp::kLine:
            p = PutNumberSp(p, op.pts[0]);
            p = PutNumberSp(p, op.pts[1]);
            // Without a current point a line only moves there, as in cairo.
            p = current ? PUT_LITERAL(p, "l\n") : PUT_LITERAL(p, "m\n");
            current = true;
            break;
        case PathOp::kCurve:
            // A curve without a start begins at its first control point, as in cairo.
            if (!current) {
                p = PutNumberSp(p, op.pts[0]);
                p = PutNumberSp(p, op.pts[1]);
                p = PUT_LITERAL(p, "m\n");
            }
            for (int k = 0; k < 6; ++k)
                p = PutNumberSp(p, op.pts[k]);
            p = PUT_LITERAL(p, "c\n");
            current = true;
            break;
        case PathOp::kClose:
            // Nothing to close before the first point, so the operation is dropped.
            if (current)
                p = PUT_LITERAL(p, "h\n");
            break;
        }
        m_content.Commit(p);
    }
}

void krPdfWriter::FillPath(const std::vector<PathOp>& path, Rgba colour, bool evenOdd)
{
    Impl& w = *m_impl;
    if (!w.Drawing() || path.empty())
        return;
    // PathBox must pass before anything is written, since it also rules out unknown kinds and
    // points that are not finite.
    double x0, y0, x1, y1;
    if (!PathBox(path, x0, y0, x1, y1) || !w.Visible(x0, y0, x1, y1))
        return;
    GUARDED({
        w.SetFill(colour);
        w.AppendPath(path);
        w.m_content.Append(evenOdd ? "f*\n" : "f\n");
    });
}

void krPdfWriter::StrokePath(const std::vector<PathOp>& path, Rgba colour, const Stroke& stroke)
{
    Impl& w = *m_impl;
    if (!w.Drawing() || path.empty() || !Finite(stroke.widthPx) || stroke.widthPx < 0)
        return;
    double x0, y0, x1, y1;
    // A mitred corner reaches out up to the miter limit (10) times half the width.
    const double reach = std::max(stroke.widthPx, 1.0) * 5;
    if (!PathBox(path, x0, y0, x1, y1) ||
        !w.Visible(x0 - reach, y0 - reach, x1 + reach, y1 + reach))
        return;
    // One bad dash drops the whole stroke before anything is written, as a half-written dash array
    // would damage the page.
    for (double dash : stroke.dashesPx)
        if (!Finite(dash) || dash < 0)
            return;
    GUARDED({
        // The stroke's own state, given back at Q: the fill's colour and alpha stay as the
        // writer knows them.
        char* p = w.m_content.Room(192);
        p = PUT_LITERAL(p, "q\n");
        const int alpha = Thousandths(colour.a);
        if (alpha != w.m_state.alpha) {
            // The same name and mark as in SetFill, but m_state is left alone, because the Q after
            // the stroke takes the alpha back.
            p = PUT_LITERAL(p, "/A");
            p = PutNumber(p, alpha);
            p = PUT_LITERAL(p, " gs\n");
            w.m_alphaUsed[alpha] = true;
        }
        p = PutNumberSp(p, Thousandths(colour.r) / 1000.0);
        p = PutNumberSp(p, Thousandths(colour.g) / 1000.0);
        p = PutNumberSp(p, Thousandths(colour.b) / 1000.0);
        p = PUT_LITERAL(p, "RG\n");
        p = PutNumberSp(p, stroke.widthPx);
        p = PUT_LITERAL(p, "w\n");
        p = PutNumberSp(p, std::clamp(stroke.cap, 0, 2));
        p = PUT_LITERAL(p, "J\n");
        p = PutNumberSp(p, std::clamp(stroke.join, 0, 2));
        p = PUT_LITERAL(p, "j\n");
        w.m_content.Commit(p);
        bool dashed = false;
        for (double dash : stroke.dashesPx)
            dashed = dashed || dash > 0;
        if (dashed) {
            // Reached only when some dash is longer than 0: an array of zeros alone is not valid
            // in a PDF, and such a stroke is drawn solid.
            w.m_content.Append("[");
            for (double dash : stroke.dashesPx) {
                // Room is asked for each dash on its own, as their number has no bound, and p is
                // fetched again each time.
                p = w.m_content.Room(32);
                p = PutNumberSp(p, dash);
                w.m_content.Commit(p);
            }
            w.m_content.Append("] 0 d\n");
        }
        w.AppendPath(path);
        w.m_content.Append("S\nQ\n");
    });
}

void krPdfWriter::ShowGlyphs(int font, const double fontMatrix[4], Rgba colour,
                             const Glyph* glyphs, size_t count, const char* utf8, size_t bytes,
                             const Cluster* clusters, size_t clusterCount, bool backward,
                             bool invisible, double slackPx)
{
    GUARDED(m_impl->ShowGlyphs(font, fontMatrix, colour, glyphs, count, utf8, bytes, clusters,
                               clusterCount, backward, invisible, slackPx));
}

bool krPdfWriter::Finish(std::string* error)
{
    bool ok = false;
    GUARDED(ok = m_impl->Finish());
    // The reason is filled in only on failure; on success the caller's string is left as it was.
    if (!ok && error)
        *error = m_impl->m_error.empty() ? "the PDF file could not be finished" : m_impl->m_error;
    return ok && !m_impl->m_failed;
}

bool krPdfWriter::Failed() const { return m_impl->m_failed; }

#undef GUARDED
#undef PUT_LITERAL
