/*
 * Builds report definitions row by row in the database, runs them through a krRunner, and inspects
 * the pixels that come out. A test first makes a report with Reports, then adds queries,
 * parameters or pictures to the id it got back, and finally composes a page with ComposeImage or
 * saves it with SaveEveryPage. The colour helpers then check single points of the composed image.
 * Column values pass through SetField as SQL expressions, so plain text has to be quoted on the
 * way in.
 */
#pragma once
// Report definitions written straight into the report tables, and pages composed into
// bitmaps, for the engine's tests.

#include "db/kcDatabase.h"
#include "report/tables.h"
#include "db/kcPicture.h"
#include "engine/krRunner.h"
#include "tests/support/harness.h"
#include "tests/support/modal.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <map>

namespace engine_test {

// Every page of the report through Save, in the page loop the reports page's Save button
// runs: a PDF document is put in place after its last page.
inline bool SaveEveryPage(krRunner& runner, unsigned report, const wxString& path)
{
    // The result of each Save goes back to the page loop, and the loop's own result tells the
    // caller whether the whole report was saved.
    return runner.ForEachPage([&](int page) { return runner.Save(report, path, false, page); });
}

using testing_support::ExpectWith;
using testing_support::WhenShown;

// Writes through a database that it only refers to, so the kcDatabase must outlive it.
class Reports {
public:
    explicit Reports(kcDatabase& db) : m_db(db) {}

    // Sizes and margins are in inches. The layout row takes the same id as the report row and must
    // exist before SetPage can fill it. FromCDouble writes a decimal point whatever the locale, so
    // 8.5 never becomes "8,5".
    unsigned NewReport(const wxString& name, double widthIn, double heightIn, double leftIn = 0,
                       double topIn = 0)
    {
        const unsigned id = m_db.NewRow(tables::kReports);
        m_db.SetField(tables::kReports, "name", id, m_db.Quote(name));
        m_db.NewRowWithId(tables::kReportLayouts, id);
        SetPage(id, "width", wxString::FromCDouble(widthIn));
        SetPage(id, "height", wxString::FromCDouble(heightIn));
        SetPage(id, "mLeft", wxString::FromCDouble(leftIn));
        SetPage(id, "mTop", wxString::FromCDouble(topIn));
        return id;
    }
    void SetPage(unsigned reportId, const wxString& column, const wxString& text)
    {
        m_db.SetField(tables::kReportLayouts, column, reportId, m_db.Quote(text));
    }

    // A query with its layout; `layout` holds further layout columns as SQL expressions.
    unsigned AddQuery(unsigned reportId, const wxString& name, const wxString& sql, int type,
                      double x, double y, double w, double h,
                      const std::map<wxString, wxString>& layout = {})
    {
        const unsigned id = m_db.NewRow(tables::kReportQueries);
        m_db.SetUnsigned(tables::kReportQueries, "reportId", id, reportId);
        m_db.SetField(tables::kReportQueries, "name", id, m_db.Quote(name));
        m_db.SetField(tables::kReportQueries, "query", id, m_db.Quote(sql));
        // Places the query after those the report already has: MAX is null while no order is set,
        // which gives 1, and after orders 1 and 2 the next is 3.
        const wxString next = m_db.QueryValue(wxString::Format(
            "select if(MAX(runOrder) is null,0,MAX(runOrder))+1 from reportQueries where "
            "reportId=%u",
            reportId));
        m_db.SetField(tables::kReportQueries, "runOrder", id, next);
        // As with reports, the layout shares its query's id.
        m_db.NewRowWithId(tables::kReportQueryLayouts, id);
        const char* t = tables::kReportQueryLayouts;
        m_db.SetField(t, "type", id, wxString::Format("%d", type));
        m_db.SetDouble(t, "x", id, x);
        m_db.SetDouble(t, "y", id, y);
        m_db.SetDouble(t, "width", id, w);
        m_db.SetDouble(t, "height", id, h);
        // These values go in unquoted: "4" works as a number, but a text must come already quoted.
        // A column that can't be written is reported by name.
        for (const auto& [column, expression] : layout) {
            m_db.SetField(t, column, id, expression);
            EXPECT_TRUE(testing_support::Written(m_db)) << column;
        }
        return id;
    }

    unsigned AddParameter(unsigned reportId, const wxString& name, int type, int runOrder,
                          const wxString& prompt = "", const wxString& paramClass = "")
    {
        const unsigned id = m_db.NewRow(tables::kReportParameters);
        const char* t = tables::kReportParameters;
        m_db.SetUnsigned(t, "reportId", id, reportId);
        m_db.SetField(t, "name", id, m_db.Quote(name));
        // A negative type leaves the column at its default, for tests of a parameter without a
        // type.
        if (type >= 0)
            m_db.SetField(t, "paramType", id, wxString::Format("%d", type));
        m_db.SetField(t, "runOrder", id, wxString::Format("%d", runOrder));
        m_db.SetField(t, "prompt", id, m_db.Quote(prompt));
        if (!paramClass.empty())
            m_db.SetField(t, "paramClass", id, m_db.Quote(paramClass));
        return id;
    }

    // A table `pics` (id, name, image) of solid-coloured JPEG pictures.
    void CreatePictureTable()
    {
        // A failed ASSERT leaves only this method; the test that called it carries on.
        ASSERT_TRUE(
            m_db.Execute("create table pics (ID int unsigned not null auto_increment "
                         "primary key, name varchar(64), image longblob)"));
    }
    unsigned AddPicture(const wxString& name, int w, int h, unsigned char r, unsigned char g,
                        unsigned char b)
    {
        m_db.Execute("insert into pics(name) values(" + m_db.Quote(name) + ")");
        // Read right after the insert, before another one can change it. The row has to exist
        // first, because kcPicture is given its id.
        const unsigned id = m_db.LastInsertId();
        kcPicture picture(&m_db, "pics", id);
        picture.Create(w, h);
        picture.SetRGB(wxRect(0, 0, w, h), r, g, b);
        picture.Save();
        return id;
    }
    void SetBackground(unsigned reportId, int w, int h, unsigned char r, unsigned char g,
                       unsigned char b, bool scale)
    {
        // The background is stored under the report's own id, so a report has one at most.
        m_db.NewRowWithId(tables::kReportPictures, reportId);
        kcPicture picture(&m_db, tables::kReportPictures, reportId);
        picture.Create(w, h);
        picture.SetRGB(wxRect(0, 0, w, h), r, g, b);
        picture.Save();
        m_db.SetField(tables::kReportLayouts, "useImage", reportId, "1");
        // No scaling is stored as a null and not as 0.
        m_db.SetField(tables::kReportLayouts, "imageScale", reportId, scale ? "1" : "NULL");
    }

private:
    kcDatabase& m_db;
};

// Composes one page into a w x h bitmap that starts out black.
inline wxImage ComposeImage(krRunner& runner, unsigned reportId, int w, int h, int page = 1)
{
    // Starting from black shows what composition painted: white in the result was drawn, while
    // black may be untouched bitmap.
    wxBitmap bitmap(w, h);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        runner.ComposePage(reportId, dc, wxRect(0, 0, w, h), page);
        // Releases the bitmap from the device context before it is converted, so that the drawing
        // is complete in it.
        dc.SelectObject(wxNullBitmap);
    }
    return bitmap.ConvertToImage();
}

// Compares each channel on its own. The wide default leaves room for the losses of JPEG: with 40,
// a red of 215 still passes for 255. The point must lie inside the image.
inline bool IsColour(const wxImage& image, int x, int y, unsigned char r, unsigned char g,
                     unsigned char b, int tolerance = 40)
{
    return std::abs(image.GetRed(x, y) - r) <= tolerance &&
           std::abs(image.GetGreen(x, y) - g) <= tolerance &&
           std::abs(image.GetBlue(x, y) - b) <= tolerance;
}
// Much tighter than the default: each channel must be 247 or more.
inline bool IsWhite(const wxImage& image, int x, int y)
{
    return IsColour(image, x, y, 255, 255, 255, 8);
}

// Rows [top, bottom) of the image that hold any dark pixel between columns [left, right).
inline int LowestInkRow(const wxImage& image, int left, int right, int top, int bottom)
{
    // Gives the last such row, or -1 if there is none: with ink in rows 10 and 14 the result is
    // 14. Only the red channel is read, so pure red doesn't count as dark.
    int lowest = -1;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (image.GetRed(x, y) < 128) {
                lowest = y;
                // Leaves only the column loop, as one dark pixel settles the row; later rows must
                // still be looked at.
                break;
            }
    return lowest;
}

}  // namespace engine_test
