#include "app/myConfig.h"

#include "db/settings.h"

#include <wx/filename.h>
#include <wx/utils.h>

#include <ostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char* const kAppName = "Morvel Reports";
const char* const kVendorName = "Morvel, Inc.";

// The toolkit neither creates the folder (writes would be lost) nor restricts the file.
wxString PrepareFile()
{
    const wxString path = myConfig::FilePath();
    wxFileName::Mkdir(wxFileName(path).GetPath(), 0700, wxPATH_MKDIR_FULL);
    const wxScopedCharBuffer name = path.fn_str();
    const int fd = ::open(name.data(), O_WRONLY | O_CREAT, 0600);
    if (fd >= 0)
        ::close(fd);
    ::chmod(name.data(), 0600);
    return path;
}
}  // namespace

wxString myConfig::FilePath()
{
    wxString base;
    if (!wxGetEnv("XDG_CONFIG_HOME", &base) || base.empty())
        base = wxGetHomeDir() + "/.config";
    return base + "/" + kAppName + ".conf";
}

myConfig::myConfig()
    : wxFileConfig(kAppName, kVendorName, PrepareFile(), wxString(), wxCONFIG_USE_LOCAL_FILE)
{
    SetUmask(0077);
    // Values are stored as typed: a password such as "pa$HOME" must not be expanded on reading.
    SetExpandEnvVars(false);
}

myConfig* myConfig::Get()
{
    if (auto* current = dynamic_cast<myConfig*>(wxConfigBase::Get(false)))
        return current;
    auto* store = new myConfig;
    delete wxConfigBase::Set(store);
    return store;
}

wxString myConfig::ReadRoot(const wxString& key) { return settings::ReadRoot(*this, key); }

void myConfig::WriteRoot(const wxString& key, const wxString& value)
{
    settings::WriteRoot(*this, key, value);
}

void myConfig::Dump(std::ostream& out) const { out << "Dump : myConfig\n"; }
