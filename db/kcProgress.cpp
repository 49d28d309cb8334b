/*
 * Hands out progress objects through one process-wide maker, a plain pointer that is never deleted
 * here.
 */
#include "db/kcProgress.h"

namespace {
kcProgressMaker* g_maker = nullptr;
}

kcProgressMaker* kcProgressMaker::Get() { return g_maker; }

kcProgressMaker* kcProgressMaker::Install(kcProgressMaker* maker)
{
    kcProgressMaker* previous = g_maker;
    g_maker = maker;
    return previous;
}

std::unique_ptr<kcProgress> MakeProgress(const kcProgressLook& look)
{
    // A maker may also return null; the silent progress then steps in, so callers always get an
    // object.
    if (g_maker)
        if (std::unique_ptr<kcProgress> progress = g_maker->Make(look))
            return progress;
    return std::make_unique<kcSilentProgress>();
}
