#pragma once
// The settings store: the toolkit's file configuration for "Morvel Reports", in
// $XDG_CONFIG_HOME/Morvel Reports.conf (default ~/.config). The file holds passwords, so it
// is created readable by its owner only.

#include <wx/fileconf.h>

#include <iosfwd>

class myConfig : public wxFileConfig {
public:
    myConfig();

    // The store the program uses: the installed global configuration, made (and installed)
    // on first use when nobody installed one yet.
    static myConfig* Get();
    // Path of the backing file for the current environment.
    static wxString FilePath();

    // Convenience: value of `key` under the root group, empty when absent.
    wxString ReadRoot(const wxString& key);
    void WriteRoot(const wxString& key, const wxString& value);

    void Dump(std::ostream& out) const;
};
