#include "Runtime/ExportGenerated/TerrainBindings.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <iterator>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Runtime/Terrain/WindZone.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

TreeRenderer& TreeReceiver(MonoObject* self)
{
    TreeRenderer** slot = HandleSlot<TreeRenderer>(self);
    if (slot == nullptr || *slot == nullptr)
        RaiseNullReferenceException();
    return **slot;
}

MonoClass* EngineValueClass(const char* name)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? static_cast<MonoManager*>(manager)->FindEngineClassByName(name, true) : nullptr;
}

// Offset of a field inside the unboxed value: field offsets count the object header.
int ValueOffset(MonoClass* klass, const char* name)
{
    MonoClassField* field = klass != nullptr ? mono_class_get_field_from_name(klass, name) : nullptr;
    return field != nullptr ? static_cast<int>(mono_field_get_offset(field)) - static_cast<int>(sizeof(MonoObject)) : -1;
}

// The managed RenderArguments as this runtime lays it out (two object references, then values).
struct RenderArgumentsLayout
{
    int camera = -1, lights = -1, billboardDistance = -1, treeDistance = -1, crossFadeLength = -1, maxMeshTrees = -1,
        layer = -1;
    bool IsValid() const
    {
        return std::min({camera, lights, billboardDistance, treeDistance, crossFadeLength, maxMeshTrees, layer}) >= 0;
    }
};

const RenderArgumentsLayout& GetRenderArgumentsLayout()
{
    static RenderArgumentsLayout layout;
    if (!layout.IsValid())
    {
        MonoClass* klass = EngineValueClass("RenderArguments");
        layout.camera = ValueOffset(klass, "camera");
        layout.lights = ValueOffset(klass, "lights");
        layout.billboardDistance = ValueOffset(klass, "billboardDistance");
        layout.treeDistance = ValueOffset(klass, "treeDistance");
        layout.crossFadeLength = ValueOffset(klass, "crossFadeLength");
        layout.maxMeshTrees = ValueOffset(klass, "maxMeshTrees");
        layout.layer = ValueOffset(klass, "layer");
    }
    return layout;
}

// The managed TreeInstance is copied raw: only when it has the native record's 36 bytes.
bool ManagedTreeInstanceMatches()
{
    static int size = -1;
    if (size < 0)
    {
        MonoClass* klass = EngineValueClass("TreeInstance");
        uint32_t alignment = 0;
        size = klass != nullptr ? mono_class_value_size(klass, &alignment) : 0;
        if (size != static_cast<int>(sizeof(TreeInstance)))
            LogMessage("TreeInstance does not have the native record's layout", 0, TovakSourceFile(__FILE__), __LINE__,
                       kLogModeError);
    }
    return size == static_cast<int>(sizeof(TreeInstance));
}

template <class T>
T Read(const char* base, int offset)
{
    T value;
    std::memcpy(&value, base + offset, sizeof(T));
    return value;
}

void TreeRenderer_CUSTOM_INTERNAL_CALL_TreeRenderer(MonoObject* self, MonoObject* terrainData, const Vector3f* position,
                                                   int lightmapIndex)
{
    TreeRenderer** slot = HandleSlot<TreeRenderer>(self);
    TerrainData* data = ScriptingObjectToObject<TerrainData>(terrainData);
    if (slot == nullptr || data == nullptr)
        RaiseNullReferenceException();
    *slot = new TreeRenderer(data->GetTreeDatabase(), *position, lightmapIndex);
}

void TreeRenderer_CUSTOM_ReloadTrees(MonoObject* self)
{
    TreeReceiver(self).ReloadTrees();
}

void TreeRenderer_CUSTOM_Render(MonoObject* self, const void* arguments)
{
    TreeRenderer& renderer = TreeReceiver(self);
    const RenderArgumentsLayout& layout = GetRenderArgumentsLayout();
    if (arguments == nullptr || !layout.IsValid())
        RaiseNullReferenceException();
    const char* base = static_cast<const char*>(arguments);
    MonoArray* lightArray = Read<MonoArray*>(base, layout.lights);
    std::vector<Light*> lights;
    if (lightArray != nullptr)
    {
        const size_t count = std::min<size_t>(mono_array_length(lightArray), 16);
        for (size_t i = 0; i < count; ++i)
            lights.push_back(ScriptingObjectToObject<Light>(mono_array_get(lightArray, MonoObject*, i)));
    }
    Camera* camera = ScriptingObjectToObject<Camera>(Read<MonoObject*>(base, layout.camera));
    if (camera == nullptr)
        RaiseNullReferenceException();
    renderer.Render(camera, lights, Read<float>(base, layout.billboardDistance), Read<float>(base, layout.treeDistance),
                    Read<float>(base, layout.crossFadeLength), Read<int>(base, layout.maxMeshTrees),
                    Read<int>(base, layout.layer));
}

void TreeRenderer_CUSTOM_RenderShadowCasters(MonoObject* self, MonoObject* light, MonoObject* camera, float distance,
                                             int maxMeshTrees, int layer)
{
    TreeRenderer& renderer = TreeReceiver(self);
    Light* nativeLight = ScriptingObjectToObject<Light>(light);
    if (nativeLight == nullptr)
        RaiseNullReferenceException();
    Camera* nativeCamera = ScriptingObjectToObject<Camera>(camera);
    if (nativeCamera == nullptr)
        RaiseNullReferenceException();
    renderer.RenderShadowCasters(nativeLight, nativeCamera, distance, maxMeshTrees, layer);
}

void TreeRenderer_CUSTOM_Cleanup(MonoObject* self)
{
    TreeRenderer** slot = HandleSlot<TreeRenderer>(self);
    if (slot == nullptr)
        RaiseNullReferenceException();
    if (*slot != nullptr)
    {
        (*slot)->Cleanup();
        delete *slot;
    }
    *slot = nullptr;
}

void TreeRenderer_CUSTOM_InjectTree(MonoObject* self, const TreeInstance* instance)
{
    TreeRenderer& renderer = TreeReceiver(self);
    if (instance == nullptr || !ManagedTreeInstanceMatches())
        return;
    TreeInstance tree;
    std::memcpy(&tree, instance, sizeof(TreeInstance));
    renderer.InjectTree(tree);
}

void TreeRenderer_CUSTOM_INTERNAL_CALL_RemoveTrees(MonoObject* self, const Vector3f* position, float radius,
                                                   int prototypeIndex)
{
    TreeReceiver(self).RemoveTrees(*position, radius, prototypeIndex);
}

void TreeRenderer_CUSTOM_InvalidateImposters(MonoObject* self)
{
    TreeReceiver(self).InvalidateImposters();
}

int TreeRenderer_Get_Custom_PropLightmapIndex(MonoObject* self)
{
    return TreeReceiver(self).GetLightmapIndex();
}

void TreeRenderer_Set_Custom_PropLightmapIndex(MonoObject* self, int value)
{
    TreeReceiver(self).SetLightmapIndex(value);
}

// The wind zone's values are read and written as they stand: no check, no notification.
int WindZone_Get_Custom_PropMode(MonoObject* self)
{
    return ScriptingReceiver<WindZone>(self).GetMode();
}

void WindZone_Set_Custom_PropMode(MonoObject* self, int value)
{
    ScriptingReceiver<WindZone>(self).SetMode(value);
}

template <float (WindZone::*Get)() const>
float WindZone_GetFloat(MonoObject* self)
{
    return (ScriptingReceiver<WindZone>(self).*Get)();
}

template <void (WindZone::*Set)(float)>
void WindZone_SetFloat(MonoObject* self, float value)
{
    (ScriptingReceiver<WindZone>(self).*Set)(value);
}

MonoObject* Tree_Get_Custom_PropData(MonoObject* self)
{
    ScriptingReceiver<Tree>(self);
    return nullptr;
}

void Tree_Set_Custom_PropData(MonoObject* self, MonoObject*)
{
    ScriptingReceiver<Tree>(self);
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
    MakeScriptingInternalCall("TovakEngine.TreeRenderer::INTERNAL_CALL_TreeRenderer",
                              &TreeRenderer_CUSTOM_INTERNAL_CALL_TreeRenderer),
    MakeScriptingInternalCall("TovakEngine.TreeRenderer::ReloadTrees", &TreeRenderer_CUSTOM_ReloadTrees),
    MakeScriptingInternalCall("TovakEngine.TreeRenderer::Render", &TreeRenderer_CUSTOM_Render),
    MakeScriptingInternalCall("TovakEngine.TreeRenderer::RenderShadowCasters", &TreeRenderer_CUSTOM_RenderShadowCasters),
    MakeScriptingInternalCall("TovakEngine.TreeRenderer::Cleanup", &TreeRenderer_CUSTOM_Cleanup),
    MakeScriptingInternalCall("TovakEngine.TreeRenderer::InjectTree", &TreeRenderer_CUSTOM_InjectTree),
    MakeScriptingInternalCall("TovakEngine.TreeRenderer::INTERNAL_CALL_RemoveTrees",
                              &TreeRenderer_CUSTOM_INTERNAL_CALL_RemoveTrees),
    MakeScriptingInternalCall("TovakEngine.TreeRenderer::InvalidateImposters", &TreeRenderer_CUSTOM_InvalidateImposters),
    MakeScriptingInternalCall("TovakEngine.TreeRenderer::get_lightmapIndex", &TreeRenderer_Get_Custom_PropLightmapIndex),
    MakeScriptingInternalCall("TovakEngine.TreeRenderer::set_lightmapIndex", &TreeRenderer_Set_Custom_PropLightmapIndex),
    MakeScriptingInternalCall("TovakEngine.WindZone::get_mode", &WindZone_Get_Custom_PropMode),
    MakeScriptingInternalCall("TovakEngine.WindZone::set_mode", &WindZone_Set_Custom_PropMode),
    MakeScriptingInternalCall("TovakEngine.WindZone::get_radius", &WindZone_GetFloat<&WindZone::GetRadius>),
    MakeScriptingInternalCall("TovakEngine.WindZone::set_radius", &WindZone_SetFloat<&WindZone::SetRadius>),
    MakeScriptingInternalCall("TovakEngine.WindZone::get_windMain", &WindZone_GetFloat<&WindZone::GetWindMain>),
    MakeScriptingInternalCall("TovakEngine.WindZone::set_windMain", &WindZone_SetFloat<&WindZone::SetWindMain>),
    MakeScriptingInternalCall("TovakEngine.WindZone::get_windTurbulence",
                              &WindZone_GetFloat<&WindZone::GetWindTurbulence>),
    MakeScriptingInternalCall("TovakEngine.WindZone::set_windTurbulence",
                              &WindZone_SetFloat<&WindZone::SetWindTurbulence>),
    MakeScriptingInternalCall("TovakEngine.WindZone::get_windPulseMagnitude",
                              &WindZone_GetFloat<&WindZone::GetWindPulseMagnitude>),
    MakeScriptingInternalCall("TovakEngine.WindZone::set_windPulseMagnitude",
                              &WindZone_SetFloat<&WindZone::SetWindPulseMagnitude>),
    MakeScriptingInternalCall("TovakEngine.WindZone::get_windPulseFrequency",
                              &WindZone_GetFloat<&WindZone::GetWindPulseFrequency>),
    MakeScriptingInternalCall("TovakEngine.WindZone::set_windPulseFrequency",
                              &WindZone_SetFloat<&WindZone::SetWindPulseFrequency>),
    MakeScriptingInternalCall("TovakEngine.Tree::get_data", &Tree_Get_Custom_PropData),
    MakeScriptingInternalCall("TovakEngine.Tree::set_data", &Tree_Set_Custom_PropData),
};
static_assert(std::size(kTerrainInternalCalls) == 45);
} // namespace

std::span<const ScriptingInternalCall> GetTerrainInternalCalls()
{
    return kTerrainInternalCalls;
}
