#pragma once
// An invoice as users build one: a logo picture from the database, a bold four-line address
// header, bold column heads, detail records in a mono font (every tenth with a two-line
// note) 50 to a page, and an italic "Page N of M" footer that carries %PAGE%. The tests run
// a few pages of it, the benchmark 400 pages against ReportLab drawing the same rows
// (bench/pdf_invoice_reportlab.py, which must stay in step with the geometry here).
// Plain functions without the test framework: false, with the server's message on stderr,
// when a statement is refused.

#include "db/kcDatabase.h"
#include "db/kcPicture.h"
#include "report/tables.h"

#include <wx/image.h>
#include <wx/imagjpeg.h>

#include <cstdio>

namespace testing_support {

inline constexpr const char* kInvoiceReportName = "Invoice";
inline constexpr int kInvoiceLinesPerPage = 50;

// The logo: a drawing of stripes and a gradient, so that its JPEG is of a real logo's size.
inline wxImage InvoiceLogo()
{
    wxImage logo(240, 76);
    for (int y = 0; y < logo.GetHeight(); ++y)
        for (int x = 0; x < logo.GetWidth(); ++x) {
            const bool stripe = (x / 12 + y / 19) % 3 == 0;
            logo.SetRGB(x, y, static_cast<unsigned char>(stripe ? 20 : 40 + x / 2),
                        static_cast<unsigned char>(stripe ? 60 : 90 + y),
                        static_cast<unsigned char>(stripe ? 140 : 200 - x / 3));
        }
    return logo;
}

// The invoice's tables with `lines` detail rows, and report 1 over them. `header` is the
// statement of the address block (a test puts a per-call value there).
inline bool MakeInvoice(kcDatabase& db, int lines,
                        const wxString& header =
                            "select concat(company,'\\n',street,'\\n',city,'\\n','Invoice ',"
                            "number) from invoice_head")
{
    auto exec = [&db](const wxString& sql) {
        if (db.Execute(sql))
            return true;
        std::fprintf(stderr, "statement refused: %s\n  %s\n",
                     static_cast<const char*>(sql.utf8_str()),
                     static_cast<const char*>(db.GetError().utf8_str()));
        return false;
    };
    if (!exec("create table invoice_head (id int primary key, company varchar(80), "
              "street varchar(80), city varchar(80), number varchar(20), line_count int)") ||
        !exec(wxString::FromUTF8("insert into invoice_head values (1, 'Nordwind Handel GmbH', "
                                 "'Hafenstraße 12', '20457 Hamburg', 'RE-2024-0815', ") +
              wxString::Format("%d)", lines)) ||
        !exec("create table invoice_logo (id int primary key, image longblob)") ||
        !exec("insert into invoice_logo (id) values (1)") ||
        !exec("create table invoice_lines (id int primary key, sku varchar(12), "
              "description varchar(60), qty int, price decimal(10,2), note text)") ||
        !exec(wxString::Format(
            "insert into invoice_lines select seq, concat('SKU-', lpad(seq mod 9973, 5, '0')), "
            "elt(1 + seq mod 5, 'Hex bolts M8, box of 100', 'Copper pipe 15 mm, 5 m', "
            "'Safety gloves, size L', 'Cable ties 200 mm, black', 'Wood screws 4x40, zinc'), "
            "1 + seq mod 97, (seq * 37 mod 10000) / 7, if(seq mod 10 = 0, "
            "concat('Back-ordered: ships in two parts\\nthe rest follows within ', "
            "7 + seq mod 14, ' days'), NULL) from seq_1_to_%d",
            lines)))
        return false;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
        wxImage::AddHandler(new wxJPEGHandler);
    kcPicture logo(&db, "invoice_logo", 1);
    static_cast<wxImage&>(logo) = InvoiceLogo();
    if (!logo.Save() ||
        db.QueryValue("select length(image) > 1000 from invoice_logo where id = 1") != "1") {
        std::fprintf(stderr, "the logo was not stored: %s\n",
                     static_cast<const char*>(db.GetError().utf8_str()));
        return false;
    }

    if (!exec(wxString::Format("insert into %s (ID, name) values (1, %s)", tables::kReports,
                               db.Quote(kInvoiceReportName))) ||
        !exec(wxString::Format("insert into %s (ID, width, height, mLeft, mTop, mRight, "
                               "mBottom) values (1, '8.5', '11', '0.5', '0.5', '0.5', '0.5')",
                               tables::kReportLayouts)))
        return false;
    struct Query {
        const char* name;
        wxString text;
        int type;  // 0 Text, 2 Image
        double x, y, w, h;
        const char* font;
        int size, style, weight;  // stored font codes
        int perPage;
    };
    const wxString detail =
        "select concat(lpad(id, 6, ' '), '  ', sku, '  ', rpad(description, 30, ' '), "
        "lpad(qty, 5, ' '), lpad(format(price, 2), 12, ' '), "
        "ifnull(concat('\\n          ', replace(note, '\\n', '\\n          ')), '')) "
        "from invoice_lines order by id";
    const Query queries[] = {
        {"Logo", "select image from invoice_logo where id = 1", 2, 0, 0, 2.5, 0.8, "", 0, 0, 0,
         0},
        {"Address", header, 0, 3.5, 0, 4, 1.0, "DejaVu Sans", 9, 90, 92, 0},
        {"Heads", "select '  Line  Item       Description                     Qty        Price'",
         0, 0, 1.2, 7.5, 0.2, "DejaVu Sans Mono", 8, 90, 92, 0},
        {"Lines", detail, 0, 0, 1.45, 7.5, 8.3, "DejaVu Sans Mono", 8, 90, 90,
         kInvoiceLinesPerPage},
        {"Footer",
         "select concat('Page ', %PAGE%, ' of ', ceil(line_count / 50)) from invoice_head", 0, 0,
         9.8, 7.5, 0.25, "DejaVu Sans", 8, 93, 90, 0},
    };
    unsigned id = 0;
    for (const Query& q : queries) {
        ++id;
        if (!exec(wxString::Format("insert into %s (ID, reportId, name, runOrder, query) "
                                   "values (%u, 1, %s, %u, %s)",
                                   tables::kReportQueries, id, db.Quote(q.name), id,
                                   db.Quote(q.text))))
            return false;
        wxString font = "NULL, NULL, NULL, NULL";
        if (q.type == 0)
            font = wxString::Format("%s, '%d', '%d', '%d'", db.Quote(q.font), q.size, q.style,
                                    q.weight);
        if (!exec(wxString::Format(
                "insert into %s (ID, type, x, y, width, height, vSpacing, recordsPerRow, "
                "RecordsPerPage, DisplayPage, lineSpace, fontName, fontSize, fontStyle, "
                "fontWeight) values (%u, %d, '%g', '%g', '%g', '%g', 0, 1, %d, 0, 0, %s)",
                tables::kReportQueryLayouts, id, q.type, q.x, q.y, q.w, q.h, q.perPage, font)))
            return false;
    }
    return true;
}

}  // namespace testing_support
