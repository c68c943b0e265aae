/*
 * Holds the one process-wide pointer to the installed hierarchy implementation; setting it
 * replaces the pointer and deletes nothing.
 */
#include "Runtime/BaseClasses/TransformHierarchyHooks.h"

namespace
{
TransformHierarchyHooks* s_Hooks = nullptr;
} // namespace

TransformHierarchyHooks* GetTransformHierarchyHooks()
{
    return s_Hooks;
}

void SetTransformHierarchyHooks(TransformHierarchyHooks* hooks)
{
    s_Hooks = hooks;
}
