// The real windows in every language we have a catalog for, with the catalogs the build
// compiles (found beside the program, as the program finds them):
// - in German, titles and labels are German, and no label still shows an English text the
//   catalog translates (a text that missed the translations);
// - in English and in each catalog, no two controls a user sees in one window share a
//   mnemonic, nor two titles of the menu bar or two items of one menu.
// With VEXA_SCREENSHOT_DIR set, each window is also photographed (LANG-name.png), for a
// person to see that the longer words still fit.

#include "app/KAVOFrame.h"
#include "app/kcConfigChooser.h"
#include "app/translations.h"
#include "tests/app/windowWalk.h"
#include "tests/support/command.h"

#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/translation.h>

#include <clocale>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

using testing_support::PumpEvents;

namespace {

std::vector<wxString> BuildCatalogFolders()
{
    return translations::CatalogFolders(testing_support::ProgramPath());
}

// The windows speak `language` while alive ("en": the texts as written, no catalog). GTK
// draws the stock buttons (a "Cancel" button whose label is the toolkit's own) with its own
// catalog, through the C library: that one follows LANGUAGE, though not in the plain "C"
// locale, so messages take C.UTF-8, which every system has.
class Speaking {
public:
    explicit Speaking(const wxString& language)
    {
        if (language == "en")
            return;
        EXPECT_TRUE(translations::Install(BuildCatalogFolders(), language)) << language;
        ::setenv("LANGUAGE", language.utf8_str(), 1);
        std::setlocale(LC_MESSAGES, "C.UTF-8");
    }
    ~Speaking()
    {
        translations::Uninstall();
        ::unsetenv("LANGUAGE");
        std::setlocale(LC_MESSAGES, "C");
    }
};

wxChar MnemonicOf(const wxString& label)
{
    for (size_t i = 0; i + 1 < label.length(); ++i) {
        if (label[i] != '&')
            continue;
        if (label[i + 1] == '&') {
            ++i;
            continue;
        }
        return wxToupper(static_cast<wxChar>(label[i + 1].GetValue()));
    }
    return 0;
}

// Fails when two of `labels` mark the same letter. The one pair the written English texts
// themselves make (the Edit menu and the stored reports' Edit button, both "&Edit") is theirs
// to keep; a translation gives them different letters.
void ExpectUniqueMnemonics(const std::vector<wxString>& labels, const wxString& where)
{
    std::map<wxChar, wxString> taken;
    for (const wxString& label : labels) {
        const wxChar letter = MnemonicOf(label);
        if (!letter)
            continue;
        const auto [it, fresh] = taken.emplace(letter, label);
        if (!fresh && label == "&Edit" && it->second == "&Edit")
            continue;
        EXPECT_TRUE(fresh) << where << ": \"" << label << "\" and \"" << it->second
                           << "\" share the mnemonic " << wxString(letter);
    }
}

// The labels of the controls a user sees under `window`, not those of other top-level
// windows (a dialog's own mnemonics are its own).
void CollectLabels(wxWindow* window, std::vector<wxString>& labels)
{
    for (wxWindow* child : window->GetChildren()) {
        if (child->IsTopLevel() || !child->IsShown())
            continue;
        if (auto* control = dynamic_cast<wxControl*>(child))
            if (!control->GetLabel().empty())
                labels.push_back(control->GetLabel());
        CollectLabels(child, labels);
    }
}

struct Seen {
    wxString language;
    std::map<std::string, wxString> titles;  // window name -> title shown
    std::vector<wxString> labels;            // every label of every window
};

void Inspect(wxTopLevelWindow& window, const std::string& name, Seen& seen)
{
    PumpEvents(100);
    const wxString where = seen.language + " " + name;
    std::vector<wxString> labels;
    CollectLabels(&window, labels);
    // The menu bar's titles answer Alt and a letter in the same window as its buttons.
    std::vector<wxString> items;
    if (auto* frame = dynamic_cast<wxFrame*>(&window); frame && frame->GetMenuBar()) {
        wxMenuBar* bar = frame->GetMenuBar();
        for (size_t m = 0; m < bar->GetMenuCount(); ++m) {
            labels.push_back(bar->GetMenuLabel(m));
            std::vector<wxString> menu;
            for (const wxMenuItem* item : bar->GetMenu(m)->GetMenuItems())
                if (!item->IsSeparator())
                    menu.push_back(item->GetItemLabel());
            ExpectUniqueMnemonics(menu, where + " menu " + bar->GetMenuLabelText(m));
            items.insert(items.end(), menu.begin(), menu.end());
        }
    }
    ExpectUniqueMnemonics(labels, where);
    labels.insert(labels.end(), items.begin(), items.end());
    seen.titles[name] = window.GetTitle();
    labels.push_back(window.GetTitle());
    seen.labels.insert(seen.labels.end(), labels.begin(), labels.end());
    if (const char* dir = std::getenv("VEXA_SCREENSHOT_DIR")) {
        EXPECT_TRUE(testing_support::TakeScreenshot(
            std::string(dir) + "/" + seen.language.utf8_string() + "-" + name + ".png"))
            << name;
    }
}

// Every window of the first hour, inspected in the language of `seen`.
void WalkTheWindows(Seen& seen)
{
    app_test::WalkTheFirstHour({"Test database"}, [&seen](wxTopLevelWindow& window,
                                                          const std::string& name) {
        Inspect(window, name, seen);
        if (auto* frame = dynamic_cast<KAVOFrame*>(&window); frame && name == "stored-reports")
            seen.titles["stored-reports tab"] = frame->GetNotebook()->GetPageText(0);
        if (name == "choose-database") {
            // The same dialog in its setup form has other buttons.
            testing_support::Click(&window, kcConfigChooser::ID_SETUP);
            Inspect(window, "database-setup", seen);
        }
    });
}

}  // namespace

TEST(Translations, TheWindowsSpeakGermanWithLanguageDe)
{
    Seen seen{"de", {}, {}};
    {
        Speaking german("de");
        WalkTheWindows(seen);
        // Nothing the German catalog translates is still shown in English.
        for (const wxString& label : seen.labels)
            EXPECT_EQ(wxGetTranslation(label), label)
                << "\"" << label << "\" is shown untranslated";
    }
    const std::map<std::string, wxString> titles = {
        {"choose-database", "Datenbank wählen"},
        {"database-setup", "Datenbanken einrichten"},
        {"database-settings", "Datenbankeinstellungen"},
        {"mail-settings", "Mailserver-Einstellungen"},
        {"quick-pick-editor", "Schnellauswahl-Editor"},
        {"searcher", "Suchen"},
        {"trigger-editor", "Auslösereditor"},
        {"stored-report-editor", "Editor für gespeicherte Berichte"},
        {"parameter-editor", "Parametereditor"},
        {"query-editor", "Abfrageeditor"},
        {"report-viewer", "Berichtsansicht"},
        {"backup-manager", "Sicherung"},
        {"stored-reports tab", "Gespeicherte Berichte"},
    };
    for (const auto& [window, title] : titles)
        EXPECT_EQ(seen.titles[window], wxString::FromUTF8(title.utf8_string())) << window;
    for (const char* label : {"&Datei", "&Bearbeiten", "E&xtras", "Aus&führen", "&Anzeigen",
                              "Dr&ucken", "Se&nden", "&Weiter", "&Einrichten >>", "&Löschen",
                              "Aus&wählen", "&Sicherung starten", "Abfragen", "Auslöser"}) {
        const wxString german = wxString::FromUTF8(label);
        EXPECT_NE(std::find(seen.labels.begin(), seen.labels.end(), german), seen.labels.end())
            << label << " is not shown";
    }
}

TEST(Translations, NoTwoControlsOfAWindowShareAMnemonicInAnyLanguage)
{
    std::vector<wxString> languages = {"en"};
    for (const wxString& l : translations::AvailableLanguages(BuildCatalogFolders()))
        languages.push_back(l);
    ASSERT_GT(languages.size(), 1u) << "no catalog was compiled beside the program";
    for (const wxString& language : languages) {
        Seen seen{language, {}, {}};
        Speaking speaking(language);
        WalkTheWindows(seen);
    }
}
