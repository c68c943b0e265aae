/*
 * Forwards the managed calls of the line and trail renderers to the native components. Each
 * function resolves its receiver from the managed object, adapts booleans or structs passed by
 * address, and makes one native call; no state is kept here between calls. The trail's float
 * properties are produced by a macro because they differ only in names. Two tables tie the managed
 * names to the functions, with their sizes checked at compile time, and the last two functions
 * expose them as spans.
 */
#include "Runtime/ExportGenerated/LineRendererBindings.h"

#include <mono/metadata/object.h>

#include <iterator>

#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
void LineRenderer_CUSTOM_INTERNAL_CALL_SetWidth(MonoObject* self, float start, float end)
{
    ScriptingReceiver<LineRenderer>(self).SetWidth(start, end);
}

// The managed colours come by address and are read in place as ColorRGBAf, so both types must have
// the same layout. SetPosition relies on the same for Vector3f.
void LineRenderer_CUSTOM_INTERNAL_CALL_SetColors(MonoObject* self, const ColorRGBAf* start, const ColorRGBAf* end)
{
    ScriptingReceiver<LineRenderer>(self).SetColors(*start, *end);
}

void LineRenderer_CUSTOM_INTERNAL_CALL_SetVertexCount(MonoObject* self, int count)
{
    ScriptingReceiver<LineRenderer>(self).SetVertexCount(count);
}

void LineRenderer_CUSTOM_INTERNAL_CALL_SetPosition(MonoObject* self, int index, const Vector3f* position)
{
    ScriptingReceiver<LineRenderer>(self).SetPosition(index, *position);
}

// MonoBoolean is an integer type, so the bool is written out as exactly 1 or 0; the setter accepts
// anything other than 0 as true.
MonoBoolean LineRenderer_Get_Custom_PropUseWorldSpace(MonoObject* self)
{
    return ScriptingReceiver<LineRenderer>(self).GetUseWorldSpace() ? 1 : 0;
}

void LineRenderer_Set_Custom_PropUseWorldSpace(MonoObject* self, MonoBoolean value)
{
    ScriptingReceiver<LineRenderer>(self).SetUseWorldSpace(value != 0);
}

// Defines the getter and setter of one float property. Name ends up in both function names, and
// the trail table refers to them: Time gives TrailRenderer_Get_Custom_PropTime and
// TrailRenderer_Set_Custom_PropTime.
#define TRAIL_FLOAT_PROPERTY(Name, Getter, Setter)                                                                   \
    float TrailRenderer_Get_Custom_Prop##Name(MonoObject* self) { return ScriptingReceiver<TrailRenderer>(self).Getter(); } \
    void TrailRenderer_Set_Custom_Prop##Name(MonoObject* self, float value) { ScriptingReceiver<TrailRenderer>(self).Setter(value); }

// Floats cross the boundary by value, so unlike the booleans they need no conversion.
TRAIL_FLOAT_PROPERTY(Time, GetTime, SetTime)
TRAIL_FLOAT_PROPERTY(StartWidth, GetStartWidth, SetStartWidth)
TRAIL_FLOAT_PROPERTY(EndWidth, GetEndWidth, SetEndWidth)

#undef TRAIL_FLOAT_PROPERTY

MonoBoolean TrailRenderer_Get_Custom_PropAutodestruct(MonoObject* self)
{
    return ScriptingReceiver<TrailRenderer>(self).GetAutodestruct() ? 1 : 0;
}

void TrailRenderer_Set_Custom_PropAutodestruct(MonoObject* self, MonoBoolean value)
{
    ScriptingReceiver<TrailRenderer>(self).SetAutodestruct(value != 0);
}

// The text must match the managed class and method, since Mono looks an internal call up by name.
const ScriptingInternalCall kLineRendererInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.LineRenderer::INTERNAL_CALL_SetWidth",
                              &LineRenderer_CUSTOM_INTERNAL_CALL_SetWidth),
    MakeScriptingInternalCall("TovakEngine.LineRenderer::INTERNAL_CALL_SetColors",
                              &LineRenderer_CUSTOM_INTERNAL_CALL_SetColors),
    MakeScriptingInternalCall("TovakEngine.LineRenderer::INTERNAL_CALL_SetVertexCount",
                              &LineRenderer_CUSTOM_INTERNAL_CALL_SetVertexCount),
    MakeScriptingInternalCall("TovakEngine.LineRenderer::INTERNAL_CALL_SetPosition",
                              &LineRenderer_CUSTOM_INTERNAL_CALL_SetPosition),
    MakeScriptingInternalCall("TovakEngine.LineRenderer::get_useWorldSpace", &LineRenderer_Get_Custom_PropUseWorldSpace),
    MakeScriptingInternalCall("TovakEngine.LineRenderer::set_useWorldSpace", &LineRenderer_Set_Custom_PropUseWorldSpace),
};
// Four methods plus a getter and a setter for one property. An entry added or removed stops the
// build until this number is changed with it.
static_assert(std::size(kLineRendererInternalCalls) == 6);

const ScriptingInternalCall kTrailRendererInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.TrailRenderer::get_time", &TrailRenderer_Get_Custom_PropTime),
    MakeScriptingInternalCall("TovakEngine.TrailRenderer::set_time", &TrailRenderer_Set_Custom_PropTime),
    MakeScriptingInternalCall("TovakEngine.TrailRenderer::get_startWidth", &TrailRenderer_Get_Custom_PropStartWidth),
    MakeScriptingInternalCall("TovakEngine.TrailRenderer::set_startWidth", &TrailRenderer_Set_Custom_PropStartWidth),
    MakeScriptingInternalCall("TovakEngine.TrailRenderer::get_endWidth", &TrailRenderer_Get_Custom_PropEndWidth),
    MakeScriptingInternalCall("TovakEngine.TrailRenderer::set_endWidth", &TrailRenderer_Set_Custom_PropEndWidth),
    MakeScriptingInternalCall("TovakEngine.TrailRenderer::get_autodestruct", &TrailRenderer_Get_Custom_PropAutodestruct),
    MakeScriptingInternalCall("TovakEngine.TrailRenderer::set_autodestruct", &TrailRenderer_Set_Custom_PropAutodestruct),
};
// Four properties with two entries each, three of them from the macro above.
static_assert(std::size(kTrailRendererInternalCalls) == 8);
} // namespace

// The table has static storage, so the span remains valid after the call; the trail's span does
// too.
std::span<const ScriptingInternalCall> GetLineRendererInternalCalls()
{
    return kLineRendererInternalCalls;
}

std::span<const ScriptingInternalCall> GetTrailRendererInternalCalls()
{
    return kTrailRendererInternalCalls;
}
