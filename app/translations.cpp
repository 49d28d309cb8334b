#include "app/translations.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/translation.h>
#include <wx/uilocale.h>

#include <clocale>

namespace translations {

std::vector<wxString> CatalogFolders(const wxString& programPath)
{
    const wxFileName program(programPath);
    wxFileName beside(program.GetPath(), wxString());
    beside.AppendDir("locale");
    wxFileName installed(program.GetPath(), wxString());
    installed.RemoveLastDir();
    installed.AppendDir("share");
    installed.AppendDir("locale");
    installed.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    return {beside.GetPath(), installed.GetPath()};
}

namespace {
void AddFolders(const std::vector<wxString>& folders)
{
    // The toolkit keeps the prefixes for the life of the process; adding one twice is
    // harmless, it is only searched again.
    for (const wxString& folder : folders)
        if (wxFileName::DirExists(folder))
            wxFileTranslationsLoader::AddCatalogLookupPathPrefix(folder);
}
}  // namespace

bool Install(const std::vector<wxString>& folders, const wxString& language)
{
    // setlocale() with the user's settings: GTK's own dialogs and the calendar follow them.
    // A locale the system does not have (de_DE.UTF-8 not generated) is no failure here: our
    // texts and the toolkit's are still chosen by LANGUAGE or LANG, only GTK's own and the
    // calendar's stay as in the C locale.
    wxUILocale::UseDefault();
    // Statements are written with printf formats ("%f") and typed numbers read back with the
    // C library: a decimal comma there would make bad SQL. Numbers keep the C form.
    std::setlocale(LC_NUMERIC, "C");
    AddFolders(folders);
    auto* t = new wxTranslations;
    if (!language.empty())
        t->SetLanguage(language);
    wxTranslations::Set(t);
    // The toolkit's own texts (stock buttons, the progress dialog's "Elapsed time:").
    t->AddStdCatalog();
    // The texts are written in English: an English user needs no catalog.
    return t->AddCatalog(kDomain, wxLANGUAGE_ENGLISH_US);
}

void Uninstall() { wxTranslations::Set(nullptr); }

std::vector<wxString> AvailableLanguages(const std::vector<wxString>& folders)
{
    AddFolders(folders);
    wxTranslations probe;
    const wxArrayString found = probe.GetAvailableTranslations(kDomain);
    return std::vector<wxString>(found.begin(), found.end());
}

}  // namespace translations
