// The demo database's engine reports compose without query errors and show something.

#include "db/kcDatabase.h"
#include "engine/krRunner.h"
#include "tests/engine/reportFixture.h"
#include "tests/support/demo.h"
#include "tests/support/harness.h"


#include <cstdlib>

using namespace engine_test;
using testing_support::DbTest;
using testing_support::LogRecorder;

TEST_F(DbTest, DemoReportsComposeWithoutErrors)
{
    ASSERT_TRUE(testing_support::LoadDemo(db()));

    // The parameters are set before composing, and morePages is what the runner must report after
    // the first page.
    struct Case {
        const char* name;
        std::map<wxString, wxString> parameters;
        bool morePages;
    } cases[] = {
        {"Customer List", {}, true},
        {"Customer Balances", {}, false},
        {"Product Catalogue", {}, false},
        {"Customer Cards", {}, true},
        {"Orders Since", {{"since", "2026-3-1"}, {"minimum", "50"}}, true},
        {"Customer Orders", {{"customer", "15"}}, false},
    };
    // When set, this names a directory that receives a PNG of each page for a look by eye.
    const char* keep = std::getenv("VEXA_KEEP_PAGES");
    for (const Case& c : cases) {
        unsigned long id = 0;
        ASSERT_TRUE(
            db().QueryValue(wxString::Format("select id from reports where name='%s'", c.name))
                .ToULong(&id))
            << c.name;
        // Page sizes are stored in inches; 96 pixels per inch gives the image size.
        const int w = static_cast<int>(db().GetDouble("reportLayouts", "width", id) * 96);
        const int h = static_cast<int>(db().GetDouble("reportLayouts", "height", id) * 96);
        krRunner runner(nullptr, &db(), id);
        for (const auto& [name, value] : c.parameters)
            runner.SetParameter(name, value);
        // Made after the lookups above, so the messages it holds come from composing this report.
        LogRecorder log;
        const wxImage page = ComposeImage(runner, id, w, h);
        // The message is indexed only when the check fails, and then there is at least one.
        EXPECT_TRUE(log.Messages().empty()) << c.name << ": " << log.Messages()[0];
        EXPECT_EQ(runner.HasMorePages(), c.morePages) << c.name;
        // Every third pixel both ways is sampled, and one counts as ink when its red value is
        // below 128. White paper and pure red do not count, black text does.
        int ink = 0;
        for (int y = 0; y < h; y += 3)
            for (int x = 0; x < w; x += 3)
                ink += page.GetRed(x, y) < 128;
        EXPECT_GT(ink, 50) << c.name << " shows next to nothing";
        if (keep)
            page.SaveFile(wxString(keep) + "/" + c.name + ".png", wxBITMAP_TYPE_PNG);
    }
}
