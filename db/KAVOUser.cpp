/*
 * Holds the process-wide user record and deletes it when another replaces it.
 */
#include "db/KAVOUser.h"

#include <ostream>

namespace {
KAVOUser* g_current = nullptr;
}

KAVOUser* KAVOUser::Current() { return g_current; }

void KAVOUser::SetCurrent(KAVOUser* user)
{
    // Reinstalling the current record must not delete it, or g_current would dangle.
    if (user == g_current)
        return;
    delete g_current;
    g_current = user;
}

void KAVOUser::Dump(std::ostream& out) const { out << "Dump : KAVOUser\n"; }
