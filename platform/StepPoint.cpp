/*
 * Forwards each step name to the one installed hook, if any.
 */
#include "platform/StepPoint.h"

namespace StepPoint {

namespace {
Hook g_hook = nullptr;
}

void reach(const char *name)
{
    if (g_hook)
        g_hook(name);
}

void setHook(Hook hook)
{
    g_hook = hook;
}

} // namespace StepPoint
