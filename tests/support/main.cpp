// main() of every test program. VEXA_TEST_GUI is defined for the gui and e2e tiers.

#include "tests/support/harness.h"
#include "tests/support/pdf.h"

#include "app/krWindowedHost.h"
#include "db/kcBell.h"

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A PDF file a test reads that qpdf or MuPDF complain about fails the test.
void FailOnPdfComplaints(const std::string& path, const std::string& complaints)
{
    ADD_FAILURE() << "the readers complain about " << path << ":\n" << complaints;
}

// Fonts decide where text breaks and what a PDF holds: every machine's tests see the same
// ones, those scripts/deps installs, unless the caller names a fontconfig file of its own.
void IsolateFonts()
{
    const std::string conf = std::string(VEXA_TEST_FONTS) + "/fonts.conf";
    if (std::getenv("FONTCONFIG_FILE"))
        return;
    if (!std::filesystem::exists(conf)) {
        fprintf(stderr, "%s is missing: build the tests with scripts/build\n", conf.c_str());
        std::exit(1);
    }
    ::setenv("FONTCONFIG_FILE", conf.c_str(), 1);
}

// As in the program: runs ask in windows, the tools' progress is the toolkit's dialog, and
// the bell is counted before it rings.
class TestApp : public wxApp {
public:
    bool OnInit() override
    {
        m_windowed.Install();
        return true;
    }
    int OnExit() override
    {
        m_windowed.Uninstall();
        return wxApp::OnExit();
    }

private:
    krWindowedServices m_windowed;
};

unsigned g_bells = 0;

}  // namespace

namespace testing_support {
unsigned BellsRung() { return g_bells; }

bool HasGui()
{
#ifdef VEXA_TEST_GUI
    return true;
#else
    return false;
#endif
}
}  // namespace testing_support

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    testing_support::IsolateHome();
    IsolateFonts();
    testing_support::FailTestsOnAsserts();
    testing_support::PdfComplaintsGoTo() = FailOnPdfComplaints;
    SetBellFunction([] {
        ++g_bells;
        wxBell();
    });
    int rc = 0;
#ifdef VEXA_TEST_GUI
    wxApp::SetInstance(new TestApp);
    if (!wxEntryStart(argc, argv)) {
        fprintf(stderr, "cannot start the toolkit: is there a display (xvfb-run)?\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    wxInitAllImageHandlers();
    // A log dialog would block; tests read messages with LogRecorder.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    rc = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
#else
    wxInitializer init;
    wxInitAllImageHandlers();
    delete wxLog::SetActiveTarget(new wxLogStderr);
    rc = RUN_ALL_TESTS();
#endif
    testing_support::RemoveHome();
    return rc;
}
