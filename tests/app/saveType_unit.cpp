#include "app/kfSaveDialog.h"

#include <gtest/gtest.h>

// The Save dialog's file type and the name's extension agree: a type chosen rewrites the
// extension, a known extension typed chooses its type, and the path saved to is of the type
// its name says.
TEST(SaveType, TypeAndNameAgree)
{
    enum { text, jpeg, pdf, xlsx, csv };
    const struct {
        const char* name;
        int type;
        const char* named;  // NameForSaveType: the name once the type was chosen
        const char* saved;  // PathForSaveType: the path written when accepted so
    } cases[] = {
        {"KAVO_Report.txt", pdf, "KAVO_Report.pdf", "KAVO_Report.txt"},
        {"KAVO_Report.txt", jpeg, "KAVO_Report.jpg", "KAVO_Report.txt"},
        {"/home/u/KAVO_Report", pdf, "/home/u/KAVO_Report.pdf", "/home/u/KAVO_Report.pdf"},
        {"cl3.xlsx", text, "cl3.txt", "cl3.xlsx"},
        {"report.pdf", pdf, "report.pdf", "report.pdf"},
        {"report.CSV", csv, "report.CSV", "report.CSV"},
        {"report.TXT", xlsx, "report.xlsx", "report.TXT"},
        // An extension no type has is part of the name.
        {"/home/u/v1.2/report", jpeg, "/home/u/v1.2/report.jpg", "/home/u/v1.2/report.jpg"},
        {"minutes.2024", csv, "minutes.2024.csv", "minutes.2024.csv"},
        {"", pdf, "", ""},
        {"report.txt", 7, "report.txt", "report.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NameForSaveType(c.name, c.type), c.named) << c.name << " type " << c.type;
        EXPECT_EQ(PathForSaveType(c.name, c.type), c.saved) << c.name << " type " << c.type;
    }
    const struct {
        const char* name;
        int type;
    } typed[] = {{"cl3.xlsx", xlsx}, {"a.JPG", jpeg}, {"dir.pdf/a.csv", csv},
                 {"cl3.x", -1},      {"cl3", -1},     {"dir.pdf/cl3", -1}};
    for (const auto& t : typed)
        EXPECT_EQ(SaveTypeOfName(t.name), t.type) << t.name;
}

TEST(SaveType, TheDialogFitsTheScreen)
{
    const struct {
        wxSize natural, area, fitted;
    } cases[] = {
        {{1096, 822}, {900, 600}, {810, 480}},
        {{1096, 822}, {1280, 1024}, {1096, 819}},
        {{700, 500}, {1600, 1200}, {700, 500}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SaveDialogSize(c.natural, c.area), c.fitted) << c.area.x << "x" << c.area.y;
}
