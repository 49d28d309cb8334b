#pragma once
// The windows speak the user's language: the toolkit's translations (wxTranslations) with our
// gettext catalog "vexa-reports" and the toolkit's own, chosen by the user's locale (LANGUAGE,
// LC_ALL, LC_MESSAGES, LANG). Only the windowed program installs them: batch mode never
// does, so what it prints and logs stays English for the scripts that read it, as do the
// runner's log lines and everything stored in the database, whatever the locale.

#include <wx/string.h>

#include <vector>

namespace translations {

// The catalogs' base name: LANG/LC_MESSAGES/vexa-reports.mo.
inline constexpr const char* kDomain = "vexa-reports";

// The folders that hold LANG/LC_MESSAGES/ for a program at `programPath`: "locale" beside it
// (the build folder, where the catalogs are compiled) and "../share/locale" (installed under
// any prefix), in this order.
std::vector<wxString> CatalogFolders(const wxString& programPath);

// Follows the user's locale (numbers and dates of the toolkit's controls too) and installs
// the translations, looking for catalogs in `folders` first, then where the toolkit looks.
// `language` ("de") overrides the user's choice of language; empty follows the locale.
// True when a catalog of ours was found for the language chosen (English needs none).
bool Install(const std::vector<wxString>& folders, const wxString& language = wxString());

// Back to the texts as written (English): the toolkit's translations are removed.
void Uninstall();

// The languages a catalog of ours was found for in `folders` (and where the toolkit looks).
std::vector<wxString> AvailableLanguages(const std::vector<wxString>& folders);

}  // namespace translations
