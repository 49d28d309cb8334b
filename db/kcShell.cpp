/*
 * Holds the one process-wide shell pointer, which Install replaces without deleting.
 */
#include "db/kcShell.h"

namespace {
kcShell* g_shell = nullptr;
}

kcShell* kcShell::Get() { return g_shell; }

void kcShell::Install(kcShell* shell) { g_shell = shell; }
