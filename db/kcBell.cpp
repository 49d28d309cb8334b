/*
 * Keeps one replaceable bell function and falls back to wxBell when it is empty.
 */
#include "db/kcBell.h"

#include <wx/utils.h>

namespace {
kcBellFunction& Bell()
{
    // Built on first use, so static initialisers elsewhere can already reach it.
    static kcBellFunction bell;
    return bell;
}
}  // namespace

void RingBell()
{
    if (Bell())
        Bell()();
    else
        wxBell();
}

kcBellFunction SetBellFunction(kcBellFunction bell)
{
    kcBellFunction previous = std::move(Bell());
    Bell() = std::move(bell);
    return previous;
}
