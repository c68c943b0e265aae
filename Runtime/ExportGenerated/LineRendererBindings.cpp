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
template <class T>
T& Receiver(MonoObject* self)
{
    T* renderer = ScriptingObjectToObject<T>(self);
    if (renderer == nullptr)
        RaiseNullReferenceException();
    return *renderer;
}

void LineRenderer_CUSTOM_INTERNAL_CALL_SetWidth(MonoObject* self, float start, float end)
{
    Receiver<LineRenderer>(self).SetWidth(start, end);
}

void LineRenderer_CUSTOM_INTERNAL_CALL_SetColors(MonoObject* self, const ColorRGBAf* start, const ColorRGBAf* end)
{
    Receiver<LineRenderer>(self).SetColors(*start, *end);
}

void LineRenderer_CUSTOM_INTERNAL_CALL_SetVertexCount(MonoObject* self, int count)
{
    Receiver<LineRenderer>(self).SetVertexCount(count);
}

void LineRenderer_CUSTOM_INTERNAL_CALL_SetPosition(MonoObject* self, int index, const Vector3f* position)
{
    Receiver<LineRenderer>(self).SetPosition(index, *position);
}

MonoBoolean LineRenderer_Get_Custom_PropUseWorldSpace(MonoObject* self)
{
    return Receiver<LineRenderer>(self).GetUseWorldSpace() ? 1 : 0;
}

void LineRenderer_Set_Custom_PropUseWorldSpace(MonoObject* self, MonoBoolean value)
{
    Receiver<LineRenderer>(self).SetUseWorldSpace(value != 0);
}

#define TRAIL_FLOAT_PROPERTY(Name, Getter, Setter)                                                                   \
    float TrailRenderer_Get_Custom_Prop##Name(MonoObject* self) { return Receiver<TrailRenderer>(self).Getter(); } \
    void TrailRenderer_Set_Custom_Prop##Name(MonoObject* self, float value) { Receiver<TrailRenderer>(self).Setter(value); }

TRAIL_FLOAT_PROPERTY(Time, GetTime, SetTime)
TRAIL_FLOAT_PROPERTY(StartWidth, GetStartWidth, SetStartWidth)
TRAIL_FLOAT_PROPERTY(EndWidth, GetEndWidth, SetEndWidth)

#undef TRAIL_FLOAT_PROPERTY

MonoBoolean TrailRenderer_Get_Custom_PropAutodestruct(MonoObject* self)
{
    return Receiver<TrailRenderer>(self).GetAutodestruct() ? 1 : 0;
}

void TrailRenderer_Set_Custom_PropAutodestruct(MonoObject* self, MonoBoolean value)
{
    Receiver<TrailRenderer>(self).SetAutodestruct(value != 0);
}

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
static_assert(std::size(kTrailRendererInternalCalls) == 8);
} // namespace

std::span<const ScriptingInternalCall> GetLineRendererInternalCalls()
{
    return kLineRendererInternalCalls;
}

std::span<const ScriptingInternalCall> GetTrailRendererInternalCalls()
{
    return kTrailRendererInternalCalls;
}
