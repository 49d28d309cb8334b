// Running triggers without windows: every trigger of a name, and the printer settings a
// trigger stores.

#include "db/kcDatabase.h"
#include "report/krTriggerRules.h"
#include "report/tables.h"
#include "engine/krRunner.h"
#include "tests/engine/outputs_support.h"
#include "tests/engine/reportFixture.h"
#include "tests/engine/triggerFixture.h"
#include "tests/support/harness.h"

#include <wx/cmndata.h>

using namespace engine_test;

TEST_F(Triggers, EveryTriggerOfTheNameRunsInServerOrder)
{
    // A session counter shows the order in which the reports' queries ran.
    const unsigned a = TextReport("A", "select 'A', @n := coalesce(@n, 0) + 1");
    const unsigned b = TextReport("B", "select 'B', @n := coalesce(@n, 0) + 1");
    FileTrigger(a, "nightly", "a.txt");
    FileTrigger(b, "nightly", "b.txt");
    FileTrigger(b, "other", "other.txt");
    krRunner runner(nullptr, &db(), 0);
    EXPECT_TRUE(runner.RunTrigger(0, "nightly", nullptr));
    EXPECT_EQ(Text("a.txt"), "A|1\n");
    EXPECT_EQ(Text("b.txt"), "B|2\n");
    EXPECT_FALSE(Exists("other.txt"));

    // A name that matches nothing runs nothing and still succeeds.
    EXPECT_TRUE(runner.RunTrigger(0, "nobody", nullptr));
}

TEST_F(Triggers, PrintDataOfATriggerRoundTrips)
{
    const unsigned r = TextReport("Printed", "select 'x'");
    const unsigned t = AddTrigger(r, "print", 1);
    wxPrintData chosen;
    chosen.SetPrinterName("Ann's printer");
    chosen.SetOrientation(wxLANDSCAPE);
    chosen.SetPaperId(wxPAPER_A5);
    chosen.SetColour(false);
    chosen.SetDuplex(wxDUPLEX_VERTICAL);
    chosen.SetCollate(true);
    chosen.SetQuality(wxPRINT_QUALITY_DRAFT);
    triggerRules::StorePrintData(db(), t, chosen);
    EXPECT_EQ(db().GetString(tables::kReportTriggers, "printer", t), "Ann's printer");

    const wxPrintData back = triggerRules::TriggerPrintData(db(), t, wxPrintData());
    EXPECT_EQ(back.GetPrinterName(), "Ann's printer");
    EXPECT_EQ(back.GetOrientation(), wxLANDSCAPE);
    EXPECT_EQ(back.GetPaperId(), wxPAPER_A5);
    EXPECT_FALSE(back.GetColour());
    EXPECT_EQ(back.GetDuplex(), wxDUPLEX_VERTICAL);
    EXPECT_TRUE(back.GetCollate());
    EXPECT_EQ(back.GetQuality(), wxPRINT_QUALITY_DRAFT);

    // Columns without a value leave the setting the run starts from.
    const unsigned bare = AddTrigger(r, "bare", 1);
    wxPrintData base;
    base.SetOrientation(wxLANDSCAPE);
    base.SetPaperId(wxPAPER_LETTER);
    const wxPrintData kept = triggerRules::TriggerPrintData(db(), bare, base);
    EXPECT_EQ(kept.GetOrientation(), wxLANDSCAPE);
    EXPECT_EQ(kept.GetPaperId(), wxPAPER_LETTER);
    EXPECT_EQ(kept.GetPrinterName(), "");
}
