#include "delivery/krDialUpManager.h"

#include <ostream>

namespace {
krDialUpManager* g_installed = nullptr;
}

bool krDialUpManager::IsAlwaysOnline() const { return true; }

bool krDialUpManager::IsOnline() const { return true; }

bool krDialUpManager::Dial(const wxString&, const wxString&, const wxString&)
{
    return IsOnline();
}

bool krDialUpManager::HangUp() { return false; }

krDialUpManager& krDialUpManager::Get()
{
    static krDialUpManager platform;
    return g_installed ? *g_installed : platform;
}

krDialUpManager* krDialUpManager::Install(krDialUpManager* manager)
{
    krDialUpManager* previous = g_installed;
    g_installed = manager;
    return previous;
}

void krDialUpManager::Dump(std::ostream& out) const { out << "Dump : krDialUpManager\n"; }
