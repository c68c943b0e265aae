/*
 * Gives scripts a full set of gizmo entry points that draw nothing. The drawing calls and the
 * setters have empty bodies, so no state is kept between calls: a color or matrix set by a script
 * is dropped, and the next get still returns the same constant. The functions are reached through
 * one static table that pairs each managed name with a function pointer, and that table is either
 * returned as a span or handed to AddScriptingInternalCalls.
 */
#include "Runtime/ExportGenerated/GizmosBindings.h"

#include <iterator>

#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

namespace
{
void Gizmos_CUSTOM_INTERNAL_CALL_DrawLine(const void*, const void*)
{
}

void Gizmos_CUSTOM_INTERNAL_CALL_DrawWireSphere(const void*, float)
{
}

void Gizmos_CUSTOM_INTERNAL_CALL_DrawSphere(const void*, float)
{
}

void Gizmos_CUSTOM_INTERNAL_CALL_DrawWireCube(const void*, const void*)
{
}

void Gizmos_CUSTOM_INTERNAL_CALL_DrawCube(const void*, const void*)
{
}

void Gizmos_CUSTOM_INTERNAL_CALL_DrawIcon(const void*, MonoString*, MonoBoolean)
{
}

void Gizmos_CUSTOM_INTERNAL_CALL_DrawGUITexture(const void*, MonoObject*, int, int, int, int, MonoObject*)
{
}

// Managed Color: four floats.
void Gizmos_CUSTOM_INTERNAL_get_color(float* value)
{
    for (int i = 0; i < 4; ++i)
        value[i] = 1.0f;
}

void Gizmos_CUSTOM_INTERNAL_set_color(const void*)
{
}

// Managed Matrix4x4: sixteen floats, column-major; no alignment is assumed.
void Gizmos_CUSTOM_INTERNAL_get_matrix(float* value)
{
    // In a 4x4 matrix stored as sixteen floats the diagonal is every fifth element: i = 0, 5, 10
    // and 15 get 1, the other twelve get 0.
    for (int i = 0; i < 16; ++i)
        value[i] = i % 5 == 0 ? 1.0f : 0.0f;
}

void Gizmos_CUSTOM_INTERNAL_set_matrix(const void*)
{
}

void Gizmos_CUSTOM_INTERNAL_CALL_DrawFrustum(const void*, float, float, float, float)
{
}

// Mono finds an internal call by its name, so each string has to match the managed namespace,
// class and method exactly.
const ScriptingInternalCall kGizmosInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.Gizmos::INTERNAL_CALL_DrawLine", &Gizmos_CUSTOM_INTERNAL_CALL_DrawLine),
    MakeScriptingInternalCall("TovakEngine.Gizmos::INTERNAL_CALL_DrawWireSphere",
                              &Gizmos_CUSTOM_INTERNAL_CALL_DrawWireSphere),
    MakeScriptingInternalCall("TovakEngine.Gizmos::INTERNAL_CALL_DrawSphere", &Gizmos_CUSTOM_INTERNAL_CALL_DrawSphere),
    MakeScriptingInternalCall("TovakEngine.Gizmos::INTERNAL_CALL_DrawWireCube",
                              &Gizmos_CUSTOM_INTERNAL_CALL_DrawWireCube),
    MakeScriptingInternalCall("TovakEngine.Gizmos::INTERNAL_CALL_DrawCube", &Gizmos_CUSTOM_INTERNAL_CALL_DrawCube),
    MakeScriptingInternalCall("TovakEngine.Gizmos::INTERNAL_CALL_DrawIcon", &Gizmos_CUSTOM_INTERNAL_CALL_DrawIcon),
    MakeScriptingInternalCall("TovakEngine.Gizmos::INTERNAL_CALL_DrawGUITexture",
                              &Gizmos_CUSTOM_INTERNAL_CALL_DrawGUITexture),
    MakeScriptingInternalCall("TovakEngine.Gizmos::INTERNAL_get_color", &Gizmos_CUSTOM_INTERNAL_get_color),
    MakeScriptingInternalCall("TovakEngine.Gizmos::INTERNAL_set_color", &Gizmos_CUSTOM_INTERNAL_set_color),
    MakeScriptingInternalCall("TovakEngine.Gizmos::INTERNAL_get_matrix", &Gizmos_CUSTOM_INTERNAL_get_matrix),
    MakeScriptingInternalCall("TovakEngine.Gizmos::INTERNAL_set_matrix", &Gizmos_CUSTOM_INTERNAL_set_matrix),
    MakeScriptingInternalCall("TovakEngine.Gizmos::INTERNAL_CALL_DrawFrustum",
                              &Gizmos_CUSTOM_INTERNAL_CALL_DrawFrustum),
};
// Adding or dropping an entry without changing this number stops the build.
static_assert(std::size(kGizmosInternalCalls) == 12);
} // namespace

std::span<const ScriptingInternalCall> GetGizmosInternalCalls()
{
    // The span points into the static table, so it stays valid for the whole run and the caller
    // frees nothing.
    return kGizmosInternalCalls;
}

void RegisterGizmosInternalCalls()
{
    AddScriptingInternalCalls(kGizmosInternalCalls);
}
