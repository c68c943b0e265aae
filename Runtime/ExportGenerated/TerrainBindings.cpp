#include "Runtime/ExportGenerated/TerrainBindings.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <iterator>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"

namespace
{
// Where a renderer handle keeps the native renderer's address, read from the runtime once per
// handle class.
template <class T>
T** HandleSlot(MonoObject* self)
{
    static int offset = -1;
    if (self == nullptr)
        return nullptr;
    if (offset < 0)
    {
        MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(self), "m_Ptr");
        if (field == nullptr)
            return nullptr;
        offset = static_cast<int>(mono_field_get_offset(field));
    }
    return reinterpret_cast<T**>(reinterpret_cast<char*>(self) + offset);
}

TerrainRenderer** RendererSlot(MonoObject* self)
{
    return HandleSlot<TerrainRenderer>(self);
}

// A null handle, or one already disposed, raises NullReferenceException.
TerrainRenderer& Receiver(MonoObject* self)
{
    TerrainRenderer** slot = RendererSlot(self);
    if (slot == nullptr || *slot == nullptr)
        RaiseNullReferenceException();
    return **slot;
}

TerrainRenderer* HandleRenderer(MonoObject* handle)
{
    TerrainRenderer** slot = RendererSlot(handle);
    return slot != nullptr ? *slot : nullptr;
}

int InstanceIDOf(MonoObject* wrapper)
{
    return wrapper != nullptr ? GetScriptingWrapperInstanceID(wrapper) : 0;
}

void TerrainRenderer_CUSTOM_INTERNAL_CALL_TerrainRenderer(MonoObject* self, int instanceID, MonoObject* terrainData,
                                                         const Vector3f* position, int lightmapIndex)
{
    TerrainRenderer** slot = RendererSlot(self);
    if (slot == nullptr)
        RaiseNullReferenceException();
    *slot = new TerrainRenderer(instanceID, PPtr<TerrainData>::FromInstanceID(InstanceIDOf(terrainData)), *position,
                                lightmapIndex);
}

void TerrainRenderer_CUSTOM_Dispose(MonoObject* self)
{
    TerrainRenderer& renderer = Receiver(self);
    renderer.CleanupMeshes();
    delete &renderer;
    *RendererSlot(self) = nullptr;
}

void TerrainRenderer_CUSTOM_ReloadPrecomputedError(MonoObject* self)
{
    Receiver(self).ReloadPrecomputedError();
}

void TerrainRenderer_CUSTOM_ReloadBounds(MonoObject* self)
{
    Receiver(self).ReloadBounds();
}

void TerrainRenderer_CUSTOM_ReloadAll(MonoObject* self)
{
    Receiver(self).ReloadAll();
}

void TerrainRenderer_CUSTOM_Internal_RenderStep1(MonoObject* self, MonoObject* camera, int maxLodLevel, float tau,
                                                 float splatDistance, int)
{
    Receiver(self).RenderStep1(ScriptingObjectToObject<Camera>(camera), maxLodLevel, tau, splatDistance);
}

void TerrainRenderer_CUSTOM_RenderStep2(MonoObject* self)
{
    Receiver(self).RenderStep2();
}

void TerrainRenderer_CUSTOM_RenderStep3(MonoObject* self, MonoObject* camera, int layer, MonoBoolean castShadows)
{
    Receiver(self).RenderStep3(ScriptingObjectToObject<Camera>(camera), layer, castShadows != 0);
}

void TerrainRenderer_CUSTOM_SetNeighbors(MonoObject* self, MonoObject* left, MonoObject* top, MonoObject* right,
                                         MonoObject* bottom)
{
    Receiver(self).SetNeighbors(HandleRenderer(left), HandleRenderer(top), HandleRenderer(right), HandleRenderer(bottom));
}

MonoObject* TerrainRenderer_Get_Custom_PropTerrainData(MonoObject* self)
{
    return GetScriptingWrapperForInstanceID(Receiver(self).GetTerrainData().GetInstanceID());
}

void TerrainRenderer_Set_Custom_PropTerrainData(MonoObject* self, MonoObject* value)
{
    Receiver(self).SetTerrainData(PPtr<TerrainData>::FromInstanceID(InstanceIDOf(value)));
}

int TerrainRenderer_Get_Custom_PropLightmapIndex(MonoObject* self)
{
    return Receiver(self).GetLightmapIndex();
}

void TerrainRenderer_Set_Custom_PropLightmapIndex(MonoObject* self, int value)
{
    Receiver(self).SetLightmapIndex(value);
}

void TerrainRenderer_CUSTOM_SetLightmapSize(MonoObject* self, int size)
{
    Receiver(self).SetLightmapSize(size);
}

DetailRenderer& DetailReceiver(MonoObject* self)
{
    DetailRenderer** slot = HandleSlot<DetailRenderer>(self);
    if (slot == nullptr || *slot == nullptr)
        RaiseNullReferenceException();
    return **slot;
}

void DetailRenderer_CUSTOM_INTERNAL_CALL_DetailRenderer(MonoObject* self, MonoObject* terrainData,
                                                       const Vector3f* position, int lightmapIndex)
{
    DetailRenderer** slot = HandleSlot<DetailRenderer>(self);
    if (slot == nullptr)
        RaiseNullReferenceException();
    *slot = new DetailRenderer(PPtr<TerrainData>::FromInstanceID(InstanceIDOf(terrainData)), *position, lightmapIndex);
}

void DetailRenderer_CUSTOM_Dispose(MonoObject* self)
{
    DetailRenderer& renderer = DetailReceiver(self);
    renderer.DestroyMaterials();
    delete &renderer;
    *HandleSlot<DetailRenderer>(self) = nullptr;
}

void DetailRenderer_CUSTOM_Render(MonoObject* self, MonoObject* camera, float detailDistance, int layer, float density)
{
    DetailReceiver(self).Render(ScriptingObjectToObject<Camera>(camera), detailDistance, layer, density);
}

int DetailRenderer_Get_Custom_PropLightmapIndex(MonoObject* self)
{
    return DetailReceiver(self).GetLightmapIndex();
}

void DetailRenderer_Set_Custom_PropLightmapIndex(MonoObject* self, int value)
{
    DetailReceiver(self).SetLightmapIndex(value);
}

void DetailRenderer_CUSTOM_ReloadAllDetails(MonoObject* self)
{
    DetailReceiver(self).ReloadAllDetails();
}

void DetailRenderer_CUSTOM_ReloadDirtyDetails(MonoObject* self)
{
    DetailReceiver(self).ReloadDirtyDetails();
}

const ScriptingInternalCall kTerrainInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.TerrainRenderer::INTERNAL_CALL_TerrainRenderer",
                              &TerrainRenderer_CUSTOM_INTERNAL_CALL_TerrainRenderer),
    MakeScriptingInternalCall("TovakEngine.TerrainRenderer::Dispose", &TerrainRenderer_CUSTOM_Dispose),
    MakeScriptingInternalCall("TovakEngine.TerrainRenderer::ReloadPrecomputedError",
                              &TerrainRenderer_CUSTOM_ReloadPrecomputedError),
    MakeScriptingInternalCall("TovakEngine.TerrainRenderer::ReloadBounds", &TerrainRenderer_CUSTOM_ReloadBounds),
    MakeScriptingInternalCall("TovakEngine.TerrainRenderer::ReloadAll", &TerrainRenderer_CUSTOM_ReloadAll),
    MakeScriptingInternalCall("TovakEngine.TerrainRenderer::Internal_RenderStep1",
                              &TerrainRenderer_CUSTOM_Internal_RenderStep1),
    MakeScriptingInternalCall("TovakEngine.TerrainRenderer::RenderStep2", &TerrainRenderer_CUSTOM_RenderStep2),
    MakeScriptingInternalCall("TovakEngine.TerrainRenderer::RenderStep3", &TerrainRenderer_CUSTOM_RenderStep3),
    MakeScriptingInternalCall("TovakEngine.TerrainRenderer::SetNeighbors", &TerrainRenderer_CUSTOM_SetNeighbors),
    MakeScriptingInternalCall("TovakEngine.TerrainRenderer::get_terrainData",
                              &TerrainRenderer_Get_Custom_PropTerrainData),
    MakeScriptingInternalCall("TovakEngine.TerrainRenderer::set_terrainData",
                              &TerrainRenderer_Set_Custom_PropTerrainData),
    MakeScriptingInternalCall("TovakEngine.TerrainRenderer::get_lightmapIndex",
                              &TerrainRenderer_Get_Custom_PropLightmapIndex),
    MakeScriptingInternalCall("TovakEngine.TerrainRenderer::set_lightmapIndex",
                              &TerrainRenderer_Set_Custom_PropLightmapIndex),
    MakeScriptingInternalCall("TovakEngine.TerrainRenderer::SetLightmapSize", &TerrainRenderer_CUSTOM_SetLightmapSize),
    MakeScriptingInternalCall("TovakEngine.DetailRenderer::INTERNAL_CALL_DetailRenderer",
                              &DetailRenderer_CUSTOM_INTERNAL_CALL_DetailRenderer),
    MakeScriptingInternalCall("TovakEngine.DetailRenderer::Dispose", &DetailRenderer_CUSTOM_Dispose),
    MakeScriptingInternalCall("TovakEngine.DetailRenderer::Render", &DetailRenderer_CUSTOM_Render),
    MakeScriptingInternalCall("TovakEngine.DetailRenderer::get_lightmapIndex",
                              &DetailRenderer_Get_Custom_PropLightmapIndex),
    MakeScriptingInternalCall("TovakEngine.DetailRenderer::set_lightmapIndex",
                              &DetailRenderer_Set_Custom_PropLightmapIndex),
    MakeScriptingInternalCall("TovakEngine.DetailRenderer::ReloadAllDetails", &DetailRenderer_CUSTOM_ReloadAllDetails),
    MakeScriptingInternalCall("TovakEngine.DetailRenderer::ReloadDirtyDetails",
                              &DetailRenderer_CUSTOM_ReloadDirtyDetails),
};
static_assert(std::size(kTerrainInternalCalls) == 21);
} // namespace

std::span<const ScriptingInternalCall> GetTerrainInternalCalls()
{
    return kTerrainInternalCalls;
}
