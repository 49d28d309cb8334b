// The direct PDF writer alone: 10,000 text lines of about 80 glyphs (one font, shaped before
// the clock starts) on 162 pages, written into memory. Against the deflating of the same page
// contents, which is most of the writer's time: the difference is what the writer itself
// costs. No database, no display.

#include "bench/benchSupport.h"
#include "output/pdf/krPdfWriter.h"

#include <hb.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kLines = 10000;
constexpr int kLinesPerPage = 62;
constexpr int kRuns = 7;
// The size of the em in the units of the glyph positions. In a font of 2048 units to the em, an
// advance of 1024 moves the pen by 1024 * 13.333 / 2048 = 6.67.
constexpr double kSizePx = 13.333;
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// What ShowGlyphs needs for one line, kept so that the timed runs do no shaping: the UTF-8 text,
// the placed glyphs, and the clusters that tie runs of text bytes to glyphs.
struct Line {
    std::string text;
    std::vector<krPdfWriter::Glyph> glyphs;
    std::vector<krPdfWriter::Cluster> clusters;
};

// Lines as a report's records read: numbers, names, amounts, accents and the euro sign.
std::vector<Line> ShapeLines(hb_font_t* font, unsigned upem)
{
    static const char* const names[] = {"Müller & Söhne GmbH", "Dupont Frères SA", "Nørgaard ApS",
                                        "Łukasiewicz sp. z o.o.", "García Hermanos SL"};
    std::vector<Line> lines(kLines);
    hb_buffer_t* buf = hb_buffer_create();
    for (int i = 0; i < kLines; ++i) {
        Line& line = lines[i];
        line.text =
            bench::Format("%05d  %-24s  Hauptstraße %3d  %5d,%02d € due %02d.%02d.2026 ref%03d",
                          i + 1, names[i % 5], i % 300, (i * 37) % 90000, i % 100, 1 + i % 28,
                          1 + i % 12, i % 1000);
        // The one buffer serves every line. Clearing it also drops the script, direction and
        // language, so they are guessed anew before each hb_shape, which needs them.
        hb_buffer_clear_contents(buf);
        hb_buffer_add_utf8(buf, line.text.data(), static_cast<int>(line.text.size()), 0, -1);
        hb_buffer_guess_segment_properties(buf);
        hb_shape(font, buf, nullptr, 0);
        unsigned n = 0;
        // After shaping, codepoint holds a glyph index of the font and no longer a character. Both
        // arrays belong to the buffer and last only until it is changed for the next line.
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
        double x = 40;
        const double y = 60 + (i % kLinesPerPage) * 17;
        for (unsigned g = 0; g < n; ++g) {
            // Placed at whole pixels, as a DC places text: mostly within the slack of the
            // natural advance.
            line.glyphs.push_back({info[g].codepoint, std::round(x), y});
            // The pen keeps its fraction and only the stored position is rounded, so rounding
            // errors do not add up along the line.
            x += pos[g].x_advance * kSizePx / upem;
            // Cluster values are byte offsets into the UTF-8 text, so a glyph covers the bytes up
            // to the next glyph's cluster, or to the end of the text for the last one: "ü" gives
            // {2, 1} and "€" gives {3, 1}. This relies on offsets that rise from left to right.
            const unsigned end = g + 1 < n ? info[g + 1].cluster
                                           : static_cast<unsigned>(line.text.size());
            line.clusters.push_back({static_cast<int>(end - info[g].cluster), 1});
        }
    }
    hb_buffer_destroy(buf);
    return lines;
}

// The page contents of a file the writer made: its streams without entries of their own.
std::vector<std::string> PageContents(const std::string& file)
{
    std::vector<std::string> pages;
    static const char head[] = " 0 obj\n<</Length ";
    for (size_t at = file.find(head); at != std::string::npos; at = file.find(head, at + 1)) {
        // sizeof counts the closing zero of `head`, so this is the position of the first digit of
        // the length.
        const size_t lengthAt = at + sizeof head - 1;
        // "/Filter/FlateDecode" is 19 characters long and must stand right before the end of the
        // dictionary, with only the digits of the length ahead of it. A stream with further
        // entries fails the comparison or leaves more than 10 characters there. If the filter
        // would start before the digits, the unsigned subtraction wraps to a huge value and is
        // turned away too.
        const size_t end = file.find(">>\nstream\n", lengthAt);
        if (end == std::string::npos || file.compare(end - 19, 19, "/Filter/FlateDecode") != 0 ||
            end - 19 - lengthAt > 10)
            continue;
        const size_t length = std::stoul(file.substr(lengthAt, end - 19 - lengthAt));
        // Room for 4 MiB. A stream that inflates to more makes uncompress fail and is left out,
        // which the page count at the end of main would show.
        std::string out(1 << 22, '\0');
        uLongf outLength = out.size();
        // The data starts after the 10 characters of ">>\nstream\n". Contents beginning with
        // "0.75" are taken for a page; other streams with the same plain dictionary are passed
        // over.
        if (uncompress(reinterpret_cast<Bytef*>(&out[0]), &outLength,
                       reinterpret_cast<const Bytef*>(file.data() + end + 10), length) == Z_OK &&
            out.compare(0, 4, "0.75") == 0) {
            out.resize(outLength);
            pages.push_back(out);
        }
    }
    return pages;
}

}  // namespace

int main()
{
    hb_blob_t* blob = hb_blob_create_from_file(kFont);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    const std::vector<Line> lines = ShapeLines(font, hb_face_get_upem(face));
    size_t glyphs = 0;
    for (const Line& line : lines)
        glyphs += line.glyphs.size();

    std::string file;
    std::vector<double> times;
    bool ok = true;
    // Every run makes a whole new document, font included, and `file` keeps the output of the last
    // one for PageContents.
    for (int run = 0; run < kRuns; ++run) {
        file.clear();
        const auto start = bench::Clock::now();
        krPdfWriter pdf([&](const void* data, size_t n) {
            file.append(static_cast<const char*>(data), n);
            return true;
        });
        const int f = pdf.AddFont(face);
        const double matrix[4] = {kSizePx, 0, 0, kSizePx};
        for (int i = 0; i < kLines; ++i) {
            if (i % kLinesPerPage == 0)
                pdf.BeginPage(612, 792);
            const Line& line = lines[i];
            pdf.ShowGlyphs(f, matrix, {0, 0, 0, 1}, line.glyphs.data(), line.glyphs.size(),
                           line.text.data(), line.text.size(), line.clusters.data(),
                           line.clusters.size(), false, false, 0.5);
        }
        std::string error;
        // Finish stands before && so that it is called in every run, even after an earlier one has
        // failed.
        ok = pdf.Finish(&error) && ok;
        times.push_back(bench::SecondsSince(start));
        if (!ok)
            std::fprintf(stderr, "the writer failed: %s\n", error.c_str());
    }

    // Deflating the same page contents, one stream at a time: at the writer's level, and at
    // zlib's default for comparison.
    const std::vector<std::string> pages = PageContents(file);
    size_t contentBytes = 0;
    for (const std::string& page : pages)
        contentBytes += page.size();
    auto deflatePages = [&](int level, size_t& deflatedBytes) {
        std::vector<double> deflateTimes;
        for (int run = 0; run < kRuns; ++run) {
            // zlib reads the allocator fields in deflateInit; zeros there select its own.
            z_stream z;
            std::memset(&z, 0, sizeof z);
            deflateInit(&z, level);
            std::vector<unsigned char> out;
            deflatedBytes = 0;
            const auto start = bench::Clock::now();
            for (const std::string& page : pages) {
                // A reset starts a new stream at the same level without allocating again. With
                // deflateBound bytes of room, the single call with Z_FINISH can complete the page.
                deflateReset(&z);
                out.resize(deflateBound(&z, page.size()));
                z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(page.data()));
                z.avail_in = static_cast<uInt>(page.size());
                z.next_out = out.data();
                z.avail_out = static_cast<uInt>(out.size());
                deflate(&z, Z_FINISH);
                // The unused room is taken off: a bound of 6000 with 4500 left over is 1500 bytes
                // written.
                deflatedBytes += out.size() - z.avail_out;
            }
            deflateTimes.push_back(bench::SecondsSince(start));
            deflateEnd(&z);
        }
        return bench::Median(deflateTimes) * 1000;
    };
    size_t writerBytes = 0, defaultBytes = 0;
    // The same level as the writer's own, so that this time can be subtracted from the writer's
    // below.
    const double deflate = deflatePages(krPdfWriter::kDeflateLevel, writerBytes);
    const double atDefault = deflatePages(Z_DEFAULT_COMPRESSION, defaultBytes);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);

    const double writer = bench::Median(times) * 1000;
    bench::PrintBench(bench::Format("PDF writer: %d lines, %zu glyphs, %zu pages", kLines, glyphs,
                                    pages.size()),
                      bench::Format("%.1f ms", writer),
                      bench::Format("deflate of its %.1f MB of contents %.1f ms",
                                    contentBytes / 1e6, deflate),
                      bench::Format("%.2fx", deflate > 0 ? writer / deflate : 0.0));
    // Milliseconds times 1e6 are nanoseconds: 10 ms beyond deflate over 800,000 glyphs is 12.5 ns
    // each.
    bench::PrintBench("PDF writer: cost beyond deflate",
                      bench::Format("%.1f ms", writer - deflate),
                      bench::Format("%.1f ns per glyph", (writer - deflate) * 1e6 / glyphs));
    bench::PrintBench("PDF writer: file size", bench::Format("%.2f MB", file.size() / 1e6));
    bench::PrintBench(bench::Format("PDF writer: page contents deflated at level %d",
                                    krPdfWriter::kDeflateLevel),
                      bench::Format("%.1f ms, %.2f MB", deflate, writerBytes / 1e6),
                      bench::Format("default level: %.1f ms, %.2f MB", atDefault,
                                    defaultBytes / 1e6),
                      bench::Format("%.2fx", atDefault > 0 ? deflate / atDefault : 0.0));
    // Division rounded up: (10000 + 61) / 62 = 162 pages. With fewer found, the deflate time would
    // cover only part of the contents, so the run counts as failed.
    return ok && pages.size() == (kLines + kLinesPerPage - 1) / kLinesPerPage ? 0 : 1;
}
