/*
 * Holds one borrowed pointer to the installed GUI hooks; nothing here deletes it.
 */
#include "Runtime/Misc/GUIManagerHooks.h"

namespace
{
GUIManagerHooks* s_GUIManagerHooks = nullptr;
} // namespace

GUIManagerHooks* GetGUIManagerHooks()
{
    return s_GUIManagerHooks;
}

void SetGUIManagerHooks(GUIManagerHooks* hooks)
{
    s_GUIManagerHooks = hooks;
}
