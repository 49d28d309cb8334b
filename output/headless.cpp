#include "output/headless.h"

#include <wx/app.h>
#include <wx/cursor.h>
#include <wx/font.h>
#include <wx/gdicmn.h>

namespace {

// Face and size GTK gives a window's font when no desktop settings say otherwise; a page
// composed headless must measure its text exactly as one composed under a display.
const char* const kHeadlessFace = "Sans";
constexpr int kHeadlessPointSize = 10;

// The stock objects are made on first use and owned by the toolkit, which deletes them at
// exit; putting ours in their slots first keeps GTK from being asked.
class HeadlessStockObjects : public wxStockGDI {
public:
    static void Install()
    {
        const wxFont font(wxFontInfo(kHeadlessPointSize).FaceName(kHeadlessFace));
        Replace(FONT_NORMAL, new wxFont(font));
        Replace(FONT_SMALL,
                new wxFont(wxFontInfo(kHeadlessPointSize - 2).FaceName(kHeadlessFace)));
        Replace(FONT_SWISS,
                new wxFont(wxFontInfo(kHeadlessPointSize).Family(wxFONTFAMILY_SWISS)));
        Replace(FONT_ITALIC,
                new wxFont(wxFontInfo(kHeadlessPointSize).Family(wxFONTFAMILY_ROMAN).Italic()));
        // A busy cursor on no screen: an empty cursor keeps GDK from being asked for one.
        Replace(CURSOR_HOURGLASS, new wxCursor);
        Replace(CURSOR_STANDARD, new wxCursor);
        Replace(CURSOR_CROSS, new wxCursor);
    }

private:
    static void Replace(Item item, wxObject* object)
    {
        delete ms_stockObject[item];
        ms_stockObject[item] = object;
    }
};

}  // namespace

// Asked of the console base: wxTheApp casts to wxApp, which a batch run's object is not.
bool DisplayAvailable()
{
    const wxAppConsole* app = wxAppConsole::GetInstance();
    return app && app->IsGUI();
}

void StartHeadless()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    HeadlessStockObjects::Install();
}

wxFont DeviceFont()
{
    if (!DisplayAvailable())
        StartHeadless();
    return *wxNORMAL_FONT;
}
