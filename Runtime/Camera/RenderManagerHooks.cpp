/*
 * Keeps a pointer to the installed hooks without owning them; a later call replaces the earlier
 * one.
 */
#include "Runtime/Camera/RenderManagerHooks.h"

namespace
{
RenderManagerHooks* s_RenderManagerHooks = nullptr;
} // namespace

RenderManagerHooks* GetRenderManagerHooks()
{
    return s_RenderManagerHooks;
}

void SetRenderManagerHooks(RenderManagerHooks* hooks)
{
    s_RenderManagerHooks = hooks;
}
