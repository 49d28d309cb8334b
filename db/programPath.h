#pragma once
// Finding an external program the user keeps in a setting (a backup tool, the calculator):
// the stored path while it works, else the user is asked where the program is, until they
// point at one that works or give up; a path they chose is remembered. The asking is the
// caller's window; this is the rule.

#include <wx/string.h>

#include <functional>

class wxConfigBase;

namespace programPath {

// Is the program at this path one that works (exists, or even starts)?
using Usable = std::function<bool(const wxString& path)>;
// Asks the user once; false when they give up, else `path` holds their answer (empty when
// they chose nothing, which asks again).
using Ask = std::function<bool(wxString& path)>;

// The path stored under `key` at the root of `store` when `usable` takes it; otherwise the
// first answer of `ask` that `usable` takes, written to the store. Empty when the user gave
// up; the store is then unchanged.
wxString Locate(wxConfigBase& store, const wxString& key, const Usable& usable, const Ask& ask);

}  // namespace programPath
