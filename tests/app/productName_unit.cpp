// The program's windows name it by its product name: the toolkit's log dialogs are captioned
// "VEXA SQL Reports Warning" and so on, not after the executable's file name.

#include "app/KAVOApp.h"
#include "app/product.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <memory>

namespace {
// The toolkit's log window, asked for the caption it would show.
class LogCaption : public wxLogGui {
public:
    wxString After(wxLogLevel level)
    {
        Clear();
        DoLogRecord(level, "message", wxLogRecordInfo());
        const wxString title = GetTitle();
        Clear();
        return title;
    }
};
}  // namespace

TEST(ProductName, LogDialogsAreCaptionedWithTheProductName)
{
    // An application object makes itself the toolkit's one: put the test's back.
    wxAppConsole* const running = wxApp::GetInstance();
    {
        const auto app = std::make_unique<KAVOApp>();
        EXPECT_EQ(app->GetAppDisplayName().ToStdString(), product::kName);
        LogCaption log;
        EXPECT_EQ(log.After(wxLOG_Warning).ToStdString(), "VEXA SQL Reports Warning");
        EXPECT_EQ(log.After(wxLOG_Error).ToStdString(), "VEXA SQL Reports Error");
    }
    wxApp::SetInstance(running);
}
