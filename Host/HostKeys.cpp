/*
 * Passes key changes to one installed handler on the caller's thread; without a handler they are
 * dropped.
 */
#include "Host/HostKeys.h"

namespace
{
HostKeyHandler g_KeyHandler = nullptr;
}

void HostSetKeyHandler(HostKeyHandler handler)
{
    g_KeyHandler = handler;
}

bool HostDeliverKey(const char* name, bool down)
{
    if (g_KeyHandler == nullptr)
        return false;
    g_KeyHandler(name, down);
    return true;
}
