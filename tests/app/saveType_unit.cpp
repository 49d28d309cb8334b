#include "app/kfReport.h"

#include <gtest/gtest.h>

// The file type chosen in Save sets the name's extension, so that the kind of output
// follows the choice.
TEST(SaveType, ChosenTypeSetsTheExtension)
{
    const struct {
        const char* path;
        int filter;  // 0 text (the type the dialog starts with), 1 JPEG, 2 PDF
        const char* expected;
    } cases[] = {
        {"/home/u/KAVO_Report.txt", 2, "/home/u/KAVO_Report.pdf"},
        {"/home/u/KAVO_Report.txt", 1, "/home/u/KAVO_Report.jpg"},
        {"/home/u/KAVO_Report", 2, "/home/u/KAVO_Report.pdf"},
        {"/home/u/report.jpg", 2, "/home/u/report.pdf"},
        {"/home/u/report.pdf", 2, "/home/u/report.pdf"},
        // The starting type keeps what was typed.
        {"/home/u/report.jpg", 0, "/home/u/report.jpg"},
        {"/home/u/report", 0, "/home/u/report"},
        // An extension no type offers, or another letter case, is the user's own.
        {"/home/u/report.csv", 1, "/home/u/report.csv"},
        {"/home/u/report.TXT", 2, "/home/u/report.TXT"},
        {"/home/u/v1.2/report.txt", 1, "/home/u/v1.2/report.jpg"},
        {"", 2, ""},
        {"/home/u/report.txt", 7, "/home/u/report.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathForFilter(c.path, c.filter), c.expected) << c.path << " type " << c.filter;
}
