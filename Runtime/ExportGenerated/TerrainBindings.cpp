/*
 * Lets scripts drive terrain drawing and edit terrain assets. The terrain, detail and tree
 * renderers are native objects allocated here; their address sits in the managed handle's m_Ptr
 * field from the constructor call until Dispose or Cleanup. WindZone, Tree, TerrainData and
 * TerrainCollider are engine objects, resolved through ScriptingReceiver instead. TerrainData
 * calls go on to its heightmap, detail, tree or splat database, with prototypes copied field by
 * field and tree instances and sample blocks copied raw. Arguments are checked before native data
 * changes, and the closing table binds the functions to their script names.
 */
#include "Runtime/ExportGenerated/TerrainBindings.h"

#include "Runtime/Mono/MonoGCUnsafeRegion.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <iterator>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Graphics/Heightmap/TerrainCollider.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Misc/RuntimeCreatedObjects.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingHost.h"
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
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// Where a renderer handle keeps the native renderer's address, read from the runtime once per
// handle class.
template <class T>
T** HandleSlot(MonoObject* self)
{
    // Each T gets its own copy of this static, so the three renderer handle classes do not share
    // an offset. The value -1 means not found yet, and a failed lookup leaves it so, which makes
    // the next call try again.
    static int offset = -1;
    if (self == nullptr)
        return nullptr;
    if (offset < 0)
    {
        // The lookup uses the class of the first handle seen; later handles of the same T rely on
        // that result.
        MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(self), "m_Ptr");
        if (field == nullptr)
            return nullptr;
        offset = static_cast<int>(mono_field_get_offset(field));
    }
    // The offset Mono reports for an object's field includes the object header, so it is added to
    // the object's own address. The result points into the managed object and may itself hold
    // null.
    return reinterpret_cast<T**>(reinterpret_cast<char*>(self) + offset);
}

TerrainRenderer** RendererSlot(MonoObject* self)
{
    return HandleSlot<TerrainRenderer>(self);
}

// A null handle, or one already disposed, raises NullReferenceException.
TerrainRenderer& Receiver(MonoObject* self)
{
    // Two cases end in the same exception: no slot at all (null self or missing field) and a slot
    // holding null, which is the state before construction and after Dispose.
    TerrainRenderer** slot = RendererSlot(self);
    if (slot == nullptr || *slot == nullptr)
        RaiseNullReferenceException();
    return **slot;
}

// The variant that does not raise: a null or disposed handle gives a null pointer. SetNeighbors
// needs this, because a terrain at the edge has no neighbour on some sides.
TerrainRenderer* HandleRenderer(MonoObject* handle)
{
    TerrainRenderer** slot = RendererSlot(handle);
    return slot != nullptr ? *slot : nullptr;
}

// Takes the ID straight from the wrapper without asking whether the native object still exists. ID
// 0 stands for no object.
int InstanceIDOf(MonoObject* wrapper)
{
    return wrapper != nullptr ? GetScriptingWrapperInstanceID(wrapper) : 0;
}

// Runs for the managed constructor. Receiver cannot be used here, as it would raise on the slot
// that is still null; only a missing slot is an error. The new renderer belongs to the handle
// until Dispose. A null terrainData is accepted and stored as ID 0.
void TerrainRenderer_CUSTOM_INTERNAL_CALL_TerrainRenderer(MonoObject* self, int instanceID, MonoObject* terrainData,
                                                         const Vector3f* position, int lightmapIndex)
{
    TerrainRenderer** slot = RendererSlot(self);
    if (slot == nullptr)
        RaiseNullReferenceException();
    *slot = new TerrainRenderer(instanceID, PPtr<TerrainData>::FromInstanceID(InstanceIDOf(terrainData)), *position,
                                lightmapIndex);
}

// Meshes are cleaned up while the renderer is still whole, then it is deleted, then the slot is
// cleared. The cleared slot is what makes later calls raise NullReferenceException instead of
// reaching freed memory, and it means that a second Dispose raises as well.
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

// The last int has no name because it is not used; it stays in the list so that the native
// signature still fits the managed declaration.
void TerrainRenderer_CUSTOM_Internal_RenderStep1(MonoObject* self, MonoObject* camera, int maxLodLevel, float tau,
                                                 float splatDistance, int)
{
    Receiver(self).RenderStep1(ScriptingObjectToObject<Camera>(camera), maxLodLevel, tau, splatDistance);
}

void TerrainRenderer_CUSTOM_RenderStep2(MonoObject* self)
{
    Receiver(self).RenderStep2();
}

// The camera is resolved from its wrapper at this call and in step 1 separately, so the two steps
// depend on the script passing the same one.
void TerrainRenderer_CUSTOM_RenderStep3(MonoObject* self, MonoObject* camera, int layer, MonoBoolean castShadows)
{
    Receiver(self).RenderStep3(ScriptingObjectToObject<Camera>(camera), layer, castShadows != 0);
}

// Order matters: left, top, right, bottom. Each neighbour may be null or disposed, and then
// arrives as a null pointer; only self has to be alive.
void TerrainRenderer_CUSTOM_SetNeighbors(MonoObject* self, MonoObject* left, MonoObject* top, MonoObject* right,
                                         MonoObject* bottom)
{
    Receiver(self).SetNeighbors(HandleRenderer(left), HandleRenderer(top), HandleRenderer(right), HandleRenderer(bottom));
}

// Goes by instance ID, so the terrain asset is not dereferenced here.
MonoObject* TerrainRenderer_Get_Custom_PropTerrainData(MonoObject* self)
{
    return GetScriptingWrapperForInstanceID(Receiver(self).GetTerrainData().GetInstanceID());
}

// Assigning null stores ID 0, which detaches the renderer from its asset without an exception.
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

// The native renderer a managed handle holds, else NullReferenceException.
template <class T>
T& HandleReceiver(MonoObject* self)
{
    // Same rule as Receiver above, but for whichever renderer type T names; the detail and tree
    // functions go through it.
    T** slot = HandleSlot<T>(self);
    if (slot == nullptr || *slot == nullptr)
        RaiseNullReferenceException();
    return **slot;
}

DetailRenderer& DetailReceiver(MonoObject* self)
{
    return HandleReceiver<DetailRenderer>(self);
}

// Follows the terrain renderer's constructor: the slot must exist, an absent asset becomes ID 0,
// and ownership of the new object passes to the handle.
void DetailRenderer_CUSTOM_INTERNAL_CALL_DetailRenderer(MonoObject* self, MonoObject* terrainData,
                                                       const Vector3f* position, int lightmapIndex)
{
    DetailRenderer** slot = HandleSlot<DetailRenderer>(self);
    if (slot == nullptr)
        RaiseNullReferenceException();
    *slot = new DetailRenderer(PPtr<TerrainData>::FromInstanceID(InstanceIDOf(terrainData)), *position, lightmapIndex);
}

// Materials are destroyed first because that needs the live renderer. The slot is fetched again at
// the end and cleared, so that the handle reads as disposed.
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

// Reloads without regard to what has changed; the dirty variant below is the separate call for
// changed details.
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
    return HandleReceiver<TreeRenderer>(self);
}

// Gives null while no scripting manager exists. ValueOffset and the size check both accept a null
// class, so callers may pass the result on untested.
MonoClass* EngineValueClass(const char* name)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? static_cast<MonoManager*>(manager)->FindEngineClassByName(name, true) : nullptr;
}

// Offset of a field inside the unboxed value: field offsets count the object header.
int ValueOffset(MonoClass* klass, const char* name)
{
    // An unboxed struct has no header, so its size is taken off. With a 16-byte MonoObject on a
    // 64-bit device, a first field reported at 16 becomes 0 and one reported at 24 becomes 8. A
    // null class and an unknown field both give -1.
    MonoClassField* field = klass != nullptr ? mono_class_get_field_from_name(klass, name) : nullptr;
    return field != nullptr ? static_cast<int>(mono_field_get_offset(field)) - static_cast<int>(sizeof(MonoObject)) : -1;
}

// The managed RenderArguments as this runtime lays it out (two object references, then values).
struct RenderArgumentsLayout
{
    // Starts at -1 throughout, so a fresh layout counts as invalid and triggers the first lookup.
    int camera = -1, lights = -1, billboardDistance = -1, treeDistance = -1, crossFadeLength = -1, maxMeshTrees = -1,
        layer = -1;
    // One missing field spoils the whole layout: offsets 0, 8, 16, 20, 24, 28 and -1 have the
    // minimum -1, so the struct is not read at all instead of being read in part.
    bool IsValid() const
    {
        return std::min({camera, lights, billboardDistance, treeDistance, crossFadeLength, maxMeshTrees, layer}) >= 0;
    }
};

const RenderArgumentsLayout& GetRenderArgumentsLayout()
{
    static RenderArgumentsLayout layout;
    // A complete layout is looked up once and then reused. An incomplete one is tried again on the
    // next call, for instance when the first call came before the engine classes could be found.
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
    // -1 means not asked yet. After the first call the size is fixed for the rest of the run, with
    // 0 for a class that was not found, so the error below is logged at most once.
    static int size = -1;
    if (size < 0)
    {
        MonoClass* klass = EngineValueClass("TreeInstance");
        uint32_t alignment = 0;
        size = klass != nullptr ? mono_class_value_size(klass, &alignment) : 0;
        // Only the total size is compared, not the order or type of the fields. Changing a member
        // on one side without changing the size would pass this test, so both declarations must be
        // edited together.
        if (size != static_cast<int>(sizeof(TreeInstance)))
            LogMessage("TreeInstance does not have the native record's layout", 0, TovakSourceFile(__FILE__), __LINE__,
                       kLogModeError);
    }
    return size == static_cast<int>(sizeof(TreeInstance));
}

// Unlike GetField, this has no answer for a missing field: the offset must already be known to be
// valid, which Render ensures with IsValid(). memcpy fills the whole value, so it needs no initial
// state.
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
    // The tree renderer is built from the asset's tree database, so a live TerrainData is
    // required. A null or destroyed asset raises here, while the terrain and detail renderers
    // accept it as ID 0.
    TerrainData* data = ScriptingObjectToObject<TerrainData>(terrainData);
    if (slot == nullptr || data == nullptr)
        RaiseNullReferenceException();
    *slot = new TreeRenderer(data->GetTreeDatabase(), *position, lightmapIndex);
}

void TreeRenderer_CUSTOM_ReloadTrees(MonoObject* self)
{
    TreeReceiver(self).ReloadTrees();
}

// The script's RenderArguments struct arrives as a bare address. Its fields are picked out at
// offsets asked from the runtime, so a different field order on the managed side still reads
// correctly as long as names and types agree.
void TreeRenderer_CUSTOM_Render(MonoObject* self, const void* arguments)
{
    TreeRenderer& renderer = TreeReceiver(self);
    const RenderArgumentsLayout& layout = GetRenderArgumentsLayout();
    // An unknown layout is treated like a null argument, since no field could be located in it.
    if (arguments == nullptr || !layout.IsValid())
        RaiseNullReferenceException();
    const char* base = static_cast<const char*>(arguments);
    // The struct stores a reference to the light array, so what is read is a pointer. Null is
    // allowed and means drawing with an empty light list.
    MonoArray* lightArray = Read<MonoArray*>(base, layout.lights);
    std::vector<Light*> lights;
    if (lightArray != nullptr)
    {
        // Takes at most 16 lights: an array of 20 contributes entries 0 to 15 and the rest are
        // ignored without a message.
        const size_t count = std::min<size_t>(mono_array_length(lightArray), 16);
        for (size_t i = 0; i < count; ++i)
            lights.push_back(ScriptingObjectToObject<Light>(mono_array_get(lightArray, MonoObject*, i)));
    }
    // The camera is required, in contrast to the lights.
    Camera* camera = ScriptingObjectToObject<Camera>(Read<MonoObject*>(base, layout.camera));
    if (camera == nullptr)
        RaiseNullReferenceException();
    // The field types are fixed by these reads: four-byte floats and ints. A managed field changed
    // to another width would be misread, because the layout check looks at names only.
    renderer.Render(camera, lights, Read<float>(base, layout.billboardDistance), Read<float>(base, layout.treeDistance),
                    Read<float>(base, layout.crossFadeLength), Read<int>(base, layout.maxMeshTrees),
                    Read<int>(base, layout.layer));
}

void TreeRenderer_CUSTOM_RenderShadowCasters(MonoObject* self, MonoObject* light, MonoObject* camera, float distance,
                                             int maxMeshTrees, int layer)
{
    TreeRenderer& renderer = TreeReceiver(self);
    // Light and camera are both mandatory and are tested before drawing starts. With both missing,
    // the light is the one that raises.
    Light* nativeLight = ScriptingObjectToObject<Light>(light);
    if (nativeLight == nullptr)
        RaiseNullReferenceException();
    Camera* nativeCamera = ScriptingObjectToObject<Camera>(camera);
    if (nativeCamera == nullptr)
        RaiseNullReferenceException();
    renderer.RenderShadowCasters(nativeLight, nativeCamera, distance, maxMeshTrees, layer);
}

// Plays the part of Dispose for tree renderers but may be repeated: an empty slot is accepted and
// the call does nothing. Only a null self, or a handle class without the pointer field, raises.
void TreeRenderer_CUSTOM_Cleanup(MonoObject* self)
{
    TreeRenderer** slot = HandleSlot<TreeRenderer>(self);
    if (slot == nullptr)
        RaiseNullReferenceException();
    if (*slot != nullptr)
    {
        (*slot)->Cleanup();
        // Comes after Cleanup(), which needs the live object. Clearing the slot afterwards makes
        // TreeReceiver raise on later use.
        delete *slot;
    }
    *slot = nullptr;
}

void TreeRenderer_CUSTOM_InjectTree(MonoObject* self, const TreeInstance* instance)
{
    TreeRenderer& renderer = TreeReceiver(self);
    // With no instance, or a managed struct of a different size, the call is dropped quietly;
    // copying sizeof(TreeInstance) bytes would otherwise read past the script's struct or mix up
    // its fields.
    if (instance == nullptr || !ManagedTreeInstanceMatches())
        return;
    // Copied into a native local first, so the renderer works on a proper TreeInstance and not on
    // the script's memory.
    TreeInstance tree;
    std::memcpy(&tree, instance, sizeof(TreeInstance));
    renderer.InjectTree(tree);
}

void TreeRenderer_CUSTOM_INTERNAL_CALL_RemoveTrees(MonoObject* self, const Vector3f* position, float radius,
                                                   int prototypeIndex)
{
    // Position is dereferenced at once; radius and prototype index go to the renderer unchecked.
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

// The accessor is a template argument, not a run-time one, so each instantiation is an ordinary
// function with its own address. That is what the call table needs, and it lets four float
// properties share one body.
template <float (WindZone::*Get)() const>
float WindZone_GetFloat(MonoObject* self)
{
    return (ScriptingReceiver<WindZone>(self).*Get)();
}

// The writing counterpart: the member function is chosen at compile time and the value passes
// through unclamped.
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

// ---- TerrainData ----------------------------------------------------------------------------

const char kHeightsOutOfBounds[] = "Trying to access out-of-bounds terrain height information.";

// Entry point for the asset functions. The four accessors below build on it, so a bad self is
// caught before a database is touched. They return references into the asset and must not outlive
// it.
TerrainData& DataReceiver(MonoObject* self)
{
    return ScriptingReceiver<TerrainData>(self);
}

Heightmap& HeightmapOf(MonoObject* self)
{
    return DataReceiver(self).GetHeightmap();
}

DetailDatabase& DetailsOf(MonoObject* self)
{
    return DataReceiver(self).GetDetailDatabase();
}

TreeDatabase& TreesOf(MonoObject* self)
{
    return DataReceiver(self).GetTreeDatabase();
}

SplatDatabase& SplatsOf(MonoObject* self)
{
    return DataReceiver(self).GetSplatDatabase();
}

// May be null, so users test it before taking a class from it.
const CommonScriptingClasses* Common()
{
    return GetCommonScriptingClassesPtr();
}

// Resolves the native object first and takes the ID from that, so a wrapper whose object is gone
// gives 0. InstanceIDOf differs in reading the wrapper's ID without this step. Prototype setters
// use this one, so they do not store dead references.
template <class T>
int LiveInstanceID(MonoObject* wrapper)
{
    T* object = ScriptingObjectToObject<T>(wrapper);
    return object != nullptr ? object->GetInstanceID() : 0;
}

// Looks in the object's actual class by name on each call; a name that does not exist gives null,
// which the accessors below treat as nothing to do.
MonoClassField* FieldOf(MonoObject* object, const char* name)
{
    return mono_class_get_field_from_name(mono_object_get_class(object), name);
}

// Value fields by address; a reference field reads as its MonoObject*.
template <class T>
T GetField(MonoObject* object, const char* name)
{
    // Zeroed first, so a missing field reads as 0, null or false. Mono writes as many bytes as the
    // field has, so T must be as wide as the managed field.
    T value{};
    if (MonoClassField* field = FieldOf(object, name))
        mono_field_get_value(object, field, &value);
    return value;
}

// For value types Mono expects the address of the value. For references it expects the object
// itself, which is why SetReferenceField exists beside this one; using the wrong one would store
// an address as data.
template <class T>
void SetField(MonoObject* object, const char* name, T value)
{
    if (MonoClassField* field = FieldOf(object, name))
        mono_field_set_value(object, field, &value);
}

// Reference fields are stored through the runtime (the collector sees the write).
void SetReferenceField(MonoObject* object, const char* name, MonoObject* value)
{
    // The object pointer is passed as it is, not its address. A null value clears the field.
    if (MonoClassField* field = FieldOf(object, name))
        mono_field_set_value(object, field, value);
}

// mono_object_new only allocates; the managed constructor runs in the separate init step, so field
// defaults set by the script class are present before native values are written over them. The
// class needs a constructor without parameters.
MonoObject* NewValueObject(MonoClass* klass)
{
    MonoObject* object = nullptr;
    {
        // The inner braces end the GC-unsafe region right after the allocation, so the managed
        // constructor called below runs outside it.
        MonoGCUnsafeRegion region;
        object = mono_object_new(mono_domain_get(), klass);
    }
    mono_runtime_object_init(object);
    return object;
}

// A setter's array must exist and hold no null element; raised before anything changes, so
// call it before any object with a destructor is alive.
void CheckSetterArray(MonoArray* array)
{
    // The text "(null)" is the exception's message argument; a missing array and a null element
    // raise the same exception.
    if (array == nullptr)
        RaiseNullReferenceExceptionFormat("(null)");
    // A full pass over the array before it is read. A null in the last place therefore rejects the
    // whole assignment, and the existing prototypes stay as they were.
    const size_t count = mono_array_length(array);
    for (size_t i = 0; i < count; ++i)
        if (mono_array_get(array, MonoObject*, i) == nullptr)
            RaiseNullReferenceExceptionFormat("(null)");
}

template <class Convert>
MonoArray* ObjectArrayOf(MonoClass* klass, size_t count, Convert convert)
{
    // Without the managed class there is no element type to build the array from, so the property
    // reads as null and not as an empty array. It also keeps convert from running, since the
    // callers' lambdas create objects of this same class.
    if (klass == nullptr)
        return nullptr;
    std::vector<void*> objects(count);
    // Called once per index in ascending order, so the script array has the same order as the
    // native records.
    for (size_t i = 0; i < count; ++i)
        objects[i] = convert(i);
    return CreateScriptingArrayFromPointers(objects.data(), count, klass);
}

// No bounds check and no null check; callers loop to the array's length and have run
// CheckSetterArray before.
MonoObject* ElementOf(MonoArray* array, size_t i)
{
    return mono_array_get(array, MonoObject*, i);
}

// A block of count elements of T must fit in the managed array the script handed over.
template <class T>
T* BlockOf(MonoArray* array, long long count)
{
    // Returns a pointer into the managed array itself, not a copy, so it is meant for immediate
    // use by the caller.
    if (array == nullptr)
        RaiseNullReferenceException();
    // The product is passed as a 64-bit count, so large sizes do not wrap. Negative counts are
    // refused before the cast to unsigned. For a multi-dimensional array Mono's length is the
    // total number of elements: a 4 by 3 block needs 12, and an array of 2 by 6 passes as well. A
    // longer array is accepted and its tail ignored.
    if (count < 0 || static_cast<unsigned long long>(count) > mono_array_length(array))
        RaiseIndexOutOfRangeException("The block does not fit the array.");
    // An empty block gives null, so a setter must not read from it when the width or height is 0.
    // The element size is taken from T, so T must match the array's element type.
    return count > 0 ? reinterpret_cast<T*>(mono_array_addr_with_size(array, static_cast<int>(sizeof(T)), 0)) : nullptr;
}

// Gives a script-created TerrainData its native half. If creation fails, the wrapper is left
// unbound and the function simply returns.
void TerrainData_CUSTOM_INTERNAL_ctor(MonoObject* self)
{
    auto* data = static_cast<TerrainData*>(
        CreateObjectOfClass(TerrainData::GetClassIDStatic(), 0, kMemTerrain, kCreateObjectDefault));
    if (data == nullptr)
        return;
    // Order matters: defaults first, then the heightmap resolution on top of them, then
    // registration and the link to the wrapper. AfterLoad comes last, so it sees an object that is
    // filled in and already bound.
    data->ResetDefaults();
    data->GetHeightmap().SetResolution(0);
    RegisterRuntimeCreatedObject(data);
    BindScriptingWrapper(self, *data);
    data->AfterLoad(4);
}

// Users are GameObjects. The three user functions resolve the wrapper in the same way, so a user
// added through one can be found or removed through the others.
MonoBoolean TerrainData_CUSTOM_HasUser(MonoObject* self, MonoObject* user)
{
    return DataReceiver(self).HasUser(ScriptingObjectToObject<GameObject>(user)) ? 1 : 0;
}

void TerrainData_CUSTOM_AddUser(MonoObject* self, MonoObject* user)
{
    DataReceiver(self).AddUser(ScriptingObjectToObject<GameObject>(user));
}

void TerrainData_CUSTOM_RemoveUser(MonoObject* self, MonoObject* user)
{
    DataReceiver(self).RemoveUser(ScriptingObjectToObject<GameObject>(user));
}

// Also bound to get_heightmapResolution, so scripts see the width as the resolution.
int TerrainData_Get_Custom_PropHeightmapWidth(MonoObject* self)
{
    return HeightmapOf(self).GetWidth();
}

int TerrainData_Get_Custom_PropHeightmapHeight(MonoObject* self)
{
    return HeightmapOf(self).GetHeight();
}

// The value goes straight to the heightmap, which settles the size actually used; a script should
// read it back and not assume that its number was kept.
void TerrainData_Set_Custom_PropHeightmapResolution(MonoObject* self, int value)
{
    HeightmapOf(self).SetResolution(value);
}

// Returned by value, so the table registers it with MakeOutSlotInternalCall and not with the plain
// maker; GetInterpolatedNormal is handled the same way.
Vector3f TerrainData_Get_Custom_PropHeightmapScale(MonoObject* self)
{
    return HeightmapOf(self).GetScale();
}

void TerrainData_CUSTOM_INTERNAL_get_size(MonoObject* self, Vector3f* value)
{
    *value = HeightmapOf(self).GetSize();
}

void TerrainData_CUSTOM_INTERNAL_set_size(MonoObject* self, const Vector3f* value)
{
    HeightmapOf(self).SetSize(*value);
}

// Takes integer sample indices, while the interpolated variant below takes floats. Neither checks
// its range here.
float TerrainData_CUSTOM_GetHeight(MonoObject* self, int x, int y)
{
    return HeightmapOf(self).GetHeight(x, y);
}

float TerrainData_CUSTOM_GetInterpolatedHeight(MonoObject* self, float x, float y)
{
    return HeightmapOf(self).GetInterpolatedHeight(x, y);
}

// Negative extents and far edges past the int range count as outside as well.
MonoArray* TerrainData_CUSTOM_GetHeights(MonoObject* self, int x, int y, int width, int height)
{
    // Tested before self is resolved, so a negative origin raises the bounds exception even when
    // self is bad.
    if (x < 0 || y < 0)
        RaiseTovakException("%s", kHeightsOutOfBounds);
    const Heightmap& heightmap = HeightmapOf(self);
    // The sums are made in 64 bits: x = 2147483647 with width 1 would wrap in int, but here gives
    // 2147483648 and is refused. On a map 33 samples wide, x = 1 with width 32 ends exactly at 33
    // and passes, while width 33 gives 34 and raises.
    if (width < 0 || height < 0 || static_cast<long long>(x) + width > heightmap.GetWidth() ||
        static_cast<long long>(y) + height > heightmap.GetHeight())
        RaiseTovakException("%s", kHeightsOutOfBounds);
    // Height is the first dimension, so scripts index the result as [y, x] and samples of one row
    // lie side by side. An empty request is allowed and gives an array with a zero dimension.
    MonoArray* array = NewScriptingArray2D(mono_get_single_class(), static_cast<size_t>(height), static_cast<size_t>(width));
    heightmap.GetHeights(x, y, width, height, GetScriptingArrayStart<float>(array));
    return array;
}

// The immediate form of setting heights: the last argument false asks for no delay, and tree
// positions are brought up to date in the same call.
void TerrainData_CUSTOM_Internal_SetHeights(MonoObject* self, int x, int y, int width, int height, MonoArray* heights)
{
    TerrainData& data = DataReceiver(self);
    // Checks the script array only; whether the block lies inside the terrain is decided by
    // SetHeights, whose false result becomes the bounds exception.
    const float* values = BlockOf<float>(heights, static_cast<long long>(width) * height);
    if (!data.GetHeightmap().SetHeights(x, y, width, height, values, false))
        RaiseTovakException("%s", kHeightsOutOfBounds);
    // Trees are placed on the ground, so they must be recalculated after the heights have changed.
    // It is skipped when the block was refused, as the raise above leaves the function.
    data.GetTreeDatabase().RecalculateTreePositions();
}

// The heightmap refuses a block that does not fit and then writes nothing.
void TerrainData_CUSTOM_Internal_SetHeightsDelayLOD(MonoObject* self, int x, int y, int width, int height,
                                                    MonoArray* heights)
{
    // The delayed form passes true and does not move the trees, which makes repeated edits
    // cheaper. The script has to follow up with ComputeDelayedLod, and with
    // RecalculateTreePositions if trees are to sit on the new ground.
    Heightmap& heightmap = HeightmapOf(self);
    const float* values = BlockOf<float>(heights, static_cast<long long>(width) * height);
    if (!heightmap.SetHeights(x, y, width, height, values, true))
        RaiseTovakException("%s", kHeightsOutOfBounds);
}

// The heightmap fills the vector while recomputing its invalid patches, and the list is then
// copied to a managed int array. The call therefore changes state: it is not a plain query.
MonoArray* PatchIndexArray(Heightmap& heightmap)
{
    std::vector<int> patches;
    heightmap.RecomputeInvalidPatchErrors(patches);
    return CreateScriptingArrayCopy(patches.data(), patches.size(), mono_get_int32_class());
}

MonoArray* TerrainData_CUSTOM_ComputeDelayedLod(MonoObject* self)
{
    return PatchIndexArray(HeightmapOf(self));
}

float TerrainData_CUSTOM_GetSteepness(MonoObject* self, float x, float y)
{
    return HeightmapOf(self).GetSteepness(x, y);
}

Vector3f TerrainData_CUSTOM_GetInterpolatedNormal(MonoObject* self, float x, float y)
{
    return HeightmapOf(self).GetInterpolatedNormal(x, y);
}

int TerrainData_CUSTOM_GetAdjustedSize(MonoObject* self, int size)
{
    // Called only to validate self. The calculation is static and depends on nothing but the size
    // argument.
    DataReceiver(self);
    return Heightmap::GetAdjustedSize(size);
}

// As with the wind zone, one body serves several float properties; the table picks the database
// getter for each.
template <float (DetailDatabase::*Get)() const>
float TerrainData_GetGrass(MonoObject* self)
{
    return (DetailsOf(self).*Get)();
}

template <void (DetailDatabase::*Set)(float)>
void TerrainData_SetGrass(MonoObject* self, float value)
{
    (DetailsOf(self).*Set)(value);
}

// The colour has four floats and crosses by address in both directions.
void TerrainData_CUSTOM_INTERNAL_get_wavingGrassTint(MonoObject* self, ColorRGBAf* value)
{
    *value = DetailsOf(self).GetWavingGrassTint();
}

void TerrainData_CUSTOM_INTERNAL_set_wavingGrassTint(MonoObject* self, const ColorRGBAf* value)
{
    DetailsOf(self).SetWavingGrassTint(*value);
}

int TerrainData_Get_Custom_PropDetailResolution(MonoObject* self)
{
    const DetailDatabase& details = DetailsOf(self);
    // The grid is stored as patches times samples per patch: 16 patches of 8 samples give 128.
    // Width, height and resolution in scripts are all bound to this function, so the detail map is
    // square.
    return details.GetPatchCount() * details.GetPatchSamples();
}

int TerrainData_Get_Custom_PropDetailResolutionPerPatch(MonoObject* self)
{
    return DetailsOf(self).GetPatchSamples();
}

// Takes the total resolution and the patch size, while the database keeps a patch count. The
// getter above multiplies back, so its result can differ from the number passed in.
void TerrainData_CUSTOM_SetDetailResolution(MonoObject* self, int detailResolution, int resolutionPerPatch)
{
    DetailsOf(self).SetDetailResolution(detailResolution, resolutionPerPatch);
}

void TerrainData_CUSTOM_ResetDirtyDetails(MonoObject* self)
{
    DetailsOf(self).ResetDirtyDetails();
}

void TerrainData_CUSTOM_RefreshPrototypes(MonoObject* self)
{
    // One script call refreshes both detail and tree prototypes, so the two databases do not get
    // out of step.
    TerrainData& data = DataReceiver(self);
    data.GetDetailDatabase().RefreshPrototypes();
    data.GetTreeDatabase().RefreshPrototypes();
}

// Builds one managed prototype from a native record. Fields are found by name, so the strings must
// match the managed class; a field that is not found is skipped and keeps the value its
// constructor gave it.
MonoObject* ToManaged(const DetailPrototype& record, MonoClass* klass)
{
    MonoObject* object = NewValueObject(klass);
    // The wrapper is looked up by instance ID, so the prefab and texture are not dereferenced
    // here.
    SetReferenceField(object, "prototype", GetScriptingWrapperForInstanceID(record.prototype.GetInstanceID()));
    SetReferenceField(object, "prototypeTexture",
                      GetScriptingWrapperForInstanceID(record.prototypeTexture.GetInstanceID()));
    SetField(object, "minWidth", record.minWidth);
    SetField(object, "maxWidth", record.maxWidth);
    SetField(object, "minHeight", record.minHeight);
    SetField(object, "maxHeight", record.maxHeight);
    SetField(object, "noiseSpread", record.noiseSpread);
    SetField(object, "bendFactor", record.bendFactor);
    SetField(object, "healthyColor", record.healthyColor);
    SetField(object, "dryColor", record.dryColor);
    SetField(object, "renderMode", record.renderMode);
    // The native member is a number but the managed field is a one-byte bool. The cast gives
    // SetField a variable of the right width holding 0 or 1.
    SetField(object, "usePrototypeMesh", static_cast<MonoBoolean>(record.usePrototypeMesh != 0));
    return object;
}

// The record starts from its own defaults, so members scripts cannot see (the light-map factor)
// keep them.
DetailPrototype DetailRecordOf(MonoObject* object)
{
    DetailPrototype record;
    // The managed reference is read, checked for a live native object and stored as an ID; null or
    // a destroyed prefab becomes 0. The texture below is treated the same way.
    record.prototype = PPtr<GameObject>::FromInstanceID(LiveInstanceID<GameObject>(GetField<MonoObject*>(object, "prototype")));
    record.prototypeTexture =
        PPtr<Texture2D>::FromInstanceID(LiveInstanceID<Texture2D>(GetField<MonoObject*>(object, "prototypeTexture")));
    // From here on a managed field that cannot be found overwrites the record's default with 0,
    // because GetField returns a zeroed value.
    record.minWidth = GetField<float>(object, "minWidth");
    record.maxWidth = GetField<float>(object, "maxWidth");
    record.minHeight = GetField<float>(object, "minHeight");
    record.maxHeight = GetField<float>(object, "maxHeight");
    record.noiseSpread = GetField<float>(object, "noiseSpread");
    record.bendFactor = GetField<float>(object, "bendFactor");
    record.healthyColor = GetField<ColorRGBAf>(object, "healthyColor");
    record.dryColor = GetField<ColorRGBAf>(object, "dryColor");
    record.renderMode = GetField<int>(object, "renderMode");
    record.usePrototypeMesh = GetField<MonoBoolean>(object, "usePrototypeMesh") != 0 ? 1 : 0;
    return record;
}

MonoArray* TerrainData_Get_Custom_PropDetailPrototypes(MonoObject* self)
{
    const std::vector<DetailPrototype>& records = DetailsOf(self).GetDetailPrototypes();
    // The class is tested inside ObjectArrayOf. The lambda borrows records and klass by reference,
    // which works because it runs only during that call.
    MonoClass* klass = Common() != nullptr ? Common()->detailPrototype : nullptr;
    return ObjectArrayOf(klass, records.size(), [&](size_t i) { return ToManaged(records[i], klass); });
}

// Kept apart from the property setter so that the vector, which has a destructor, comes to life
// only after CheckSetterArray can no longer raise.
void SetDetailRecords(DetailDatabase& details, MonoArray* array)
{
    // The list is completed before the database sees it, so the prototypes are replaced in one
    // step and not one by one.
    std::vector<DetailPrototype> records;
    for (size_t i = 0; i < mono_array_length(array); ++i)
        records.push_back(DetailRecordOf(ElementOf(array, i)));
    details.SetDetailPrototypes(records);
}

void TerrainData_Set_Custom_PropDetailPrototypes(MonoObject* self, MonoArray* value)
{
    DetailDatabase& details = DetailsOf(self);
    // Must stay between the receiver lookup and the conversion: DetailRecordOf uses its object
    // without a null test.
    CheckSetterArray(value);
    SetDetailRecords(details, value);
}

// Counted first, then filled.
MonoArray* TerrainData_CUSTOM_GetSupportedLayers(MonoObject* self, int x, int y, int width, int height)
{
    const DetailDatabase& details = DetailsOf(self);
    // With a null output the call just returns how many layers there are. The same rectangle must
    // be passed both times, or the second call could write more than the array holds.
    const int count = details.GetSupportedLayers(x, y, width, height, nullptr);
    MonoArray* array = nullptr;
    {
        // Allocations in internal calls run GC-unsafe (a collection started GC-safe aborts the runtime).
        MonoGCUnsafeRegion region;
        // A count below zero is turned into an empty array, so the script gets an array in this
        // case as well.
        array = mono_array_new(mono_domain_get(), mono_get_int32_class(), static_cast<uintptr_t>(std::max(count, 0)));
    }
    // Skipped for zero, where the array has no element to write to.
    if (count > 0)
        details.GetSupportedLayers(x, y, width, height, GetScriptingArrayStart<int>(array));
    return array;
}

MonoArray* TerrainData_CUSTOM_GetDetailLayer(MonoObject* self, int x, int y, int width, int height, int layer)
{
    const DetailDatabase& details = DetailsOf(self);
    // Tested before the casts to size_t below, which would turn -1 into a huge dimension. This
    // raises an overflow exception, in contrast to GetHeights with its bounds message.
    if (width < 0 || height < 0)
        RaiseOverflowException();
    // Height comes first, so the result is read as [y, x]. The origin and layer are not checked
    // here.
    MonoArray* array = NewScriptingArray2D(mono_get_int32_class(), static_cast<size_t>(height), static_cast<size_t>(width));
    // The fill is skipped when the array offers no start address.
    if (int* out = GetScriptingArrayStart<int>(array))
        details.GetLayer(x, y, width, height, layer, out);
    return array;
}

void TerrainData_CUSTOM_Internal_SetDetailLayer(MonoObject* self, int x, int y, int width, int height, int layer,
                                                MonoArray* values)
{
    DetailDatabase& details = DetailsOf(self);
    // Raises on a null or too small array before the database is called, so a refused block
    // changes nothing. The array is read row by row, width samples at a time.
    const int* block = BlockOf<int>(values, static_cast<long long>(width) * height);
    details.SetLayers(x, y, width, height, layer, block);
}

MonoClass* TreeInstanceClass()
{
    return Common() != nullptr ? Common()->treeInstance : nullptr;
}

MonoArray* TerrainData_Get_Custom_PropTreeInstances(MonoObject* self)
{
    const std::vector<TreeInstance>& instances = TreesOf(self).GetInstances();
    // A raw copy is possible only if both sides have the same record size and the managed class is
    // known. Otherwise the property reads as null, which differs from an empty array for a terrain
    // without trees.
    if (!ManagedTreeInstanceMatches() || TreeInstanceClass() == nullptr)
        return nullptr;
    return CreateScriptingArrayCopy(instances.data(), instances.size(), TreeInstanceClass());
}

// Writes into the database's own vector and not into a copy. It relies on its caller having
// checked the array and the record layout.
void SetTreeInstanceRecords(TreeDatabase& trees, MonoArray* array)
{
    const size_t count = mono_array_length(array);
    std::vector<TreeInstance>& instances = trees.GetInstances();
    // Old instances are replaced, not added to. Resizing to 0 removes them all, and the copy is
    // then skipped because there is no first element to address.
    instances.resize(count);
    if (count > 0)
        std::memcpy(instances.data(), mono_array_addr_with_size(array, static_cast<int>(sizeof(TreeInstance)), 0),
                    count * sizeof(TreeInstance));
    // Needed after the direct write, since the database was not told about the new contents. It
    // runs for an empty list as well, so clearing the trees also takes effect.
    trees.UpdateTreeInstances();
}

void TerrainData_Set_Custom_PropTreeInstances(MonoObject* self, MonoArray* value)
{
    TreeDatabase& trees = TreesOf(self);
    // Checks the array only. The elements are structs and cannot be null, so the per-element pass
    // of CheckSetterArray does not apply.
    if (value == nullptr)
        RaiseNullReferenceExceptionFormat("(null)");
    // On a size mismatch the assignment is dropped and the existing trees stay; the error in the
    // log is the only sign.
    if (!ManagedTreeInstanceMatches())
        return;
    SetTreeInstanceRecords(trees, value);
}

// The tree version carries just the prefab and bend factor; the object is made and filled by the
// same helpers as a detail prototype.
MonoObject* ToManaged(const TreePrototype& record, MonoClass* klass)
{
    MonoObject* object = NewValueObject(klass);
    SetReferenceField(object, "prefab", GetScriptingWrapperForInstanceID(record.prefab.GetInstanceID()));
    SetField(object, "bendFactor", record.bendFactor);
    return object;
}

MonoArray* TerrainData_Get_Custom_PropTreePrototypes(MonoObject* self)
{
    const std::vector<TreePrototype>& records = TreesOf(self).GetTreePrototypes();
    MonoClass* klass = Common() != nullptr ? Common()->treePrototype : nullptr;
    return ObjectArrayOf(klass, records.size(), [&](size_t i) { return ToManaged(records[i], klass); });
}

// Works like SetDetailRecords: convert everything, then replace the list in one call. It expects
// an array already checked for null elements.
void SetTreePrototypeRecords(TreeDatabase& trees, MonoArray* array)
{
    std::vector<TreePrototype> records;
    for (size_t i = 0; i < mono_array_length(array); ++i)
    {
        MonoObject* object = ElementOf(array, i);
        TreePrototype record;
        // decltype follows the declared type of the member, so this line need not name it. The
        // wrapper must resolve to a live GameObject, or the ID is 0.
        record.prefab = decltype(record.prefab)::FromInstanceID(LiveInstanceID<GameObject>(GetField<MonoObject*>(object, "prefab")));
        record.bendFactor = GetField<float>(object, "bendFactor");
        records.push_back(record);
    }
    trees.SetTreePrototypes(records);
}

void TerrainData_Set_Custom_PropTreePrototypes(MonoObject* self, MonoArray* value)
{
    TreeDatabase& trees = TreesOf(self);
    // Raises before the records vector exists and before the database changes.
    CheckSetterArray(value);
    SetTreePrototypeRecords(trees, value);
}

// The index is passed on as it comes from the script; the range is left to the database.
void TerrainData_CUSTOM_RemoveTreePrototype(MonoObject* self, int index)
{
    TreesOf(self).RemoveTreePrototype(index);
}

// The counterpart to the delayed height edits, which leave trees where they were.
void TerrainData_CUSTOM_RecalculateTreePositions(MonoObject* self)
{
    TreesOf(self).RecalculateTreePositions();
}

void TerrainData_CUSTOM_RemoveDetailPrototype(MonoObject* self, int index)
{
    DetailsOf(self).RemoveDetailPrototype(index);
}

MonoBoolean TerrainData_CUSTOM_HasTreeInstances(MonoObject* self)
{
    return TreesOf(self).GetInstances().empty() ? 0 : 1;
}

// Adds one tree from the script's struct. A null pointer or a record of another size is ignored
// without an exception, as in InjectTree.
void TerrainData_CUSTOM_AddTree(MonoObject* self, const TreeInstance* tree)
{
    TreeDatabase& trees = TreesOf(self);
    if (tree == nullptr || !ManagedTreeInstanceMatches())
        return;
    TreeInstance record;
    std::memcpy(&record, tree, sizeof(TreeInstance));
    trees.AddTree(record);
}

// Here the position is two-dimensional and the result is returned to the script, while the tree
// renderer's call of the same name takes a 3D position and returns nothing.
int TerrainData_CUSTOM_INTERNAL_CALL_RemoveTrees(MonoObject* self, const Vector2f* position, float radius,
                                                 int prototypeIndex)
{
    return TreesOf(self).RemoveTrees(*position, radius, prototypeIndex);
}

int TerrainData_Get_Custom_PropAlphamapLayers(MonoObject* self)
{
    return SplatsOf(self).GetSplatCount();
}

MonoArray* TerrainData_CUSTOM_GetAlphamaps(MonoObject* self, int x, int y, int width, int height)
{
    const SplatDatabase& splats = SplatsOf(self);
    // Guards the unsigned casts below against negative sizes, as in GetDetailLayer.
    if (width < 0 || height < 0)
        RaiseOverflowException();
    // Dimensions are height, width, layer, so the weights of one point lie next to each other. A
    // request 3 wide and 2 high with 4 layers gives [2, 3, 4], which is 24 floats. With no splat
    // layers the last dimension is 0.
    MonoArray* array = NewScriptingArray3D(mono_get_single_class(), static_cast<size_t>(height),
                                           static_cast<size_t>(width), static_cast<size_t>(splats.GetSplatCount()));
    if (float* out = GetScriptingArrayStart<float>(array))
        splats.GetAlphamaps(x, y, width, height, out);
    return array;
}

// Bound to the alphamap width and height as well, so scripts see a square map.
int TerrainData_Get_Custom_PropAlphamapResolution(MonoObject* self)
{
    return SplatsOf(self).GetAlphamapResolution();
}

void TerrainData_Set_Custom_PropAlphamapResolution(MonoObject* self, int value)
{
    SplatsOf(self).SetAlphamapResolution(value);
}

int TerrainData_Get_Custom_PropBaseMapResolution(MonoObject* self)
{
    return SplatsOf(self).GetBaseMapResolution();
}

void TerrainData_Set_Custom_PropBaseMapResolution(MonoObject* self, int value)
{
    SplatsOf(self).SetBaseMapResolution(value);
}

void TerrainData_CUSTOM_Internal_SetAlphamaps(MonoObject* self, int x, int y, int width, int height, MonoArray* map)
{
    SplatDatabase& splats = SplatsOf(self);
    // The cast on the first factor makes the whole product 64-bit. The layer count is the
    // database's current one: a 4 by 4 block with 3 layers needs 48 floats, so prototypes should
    // be set before their weights.
    const float* block = BlockOf<float>(map, static_cast<long long>(width) * height * splats.GetSplatCount());
    splats.SetAlphamaps(x, y, width, height, block);
}

// The recalculation depends on the dirty flag, which scripts can also set or clear through
// SetBasemapDirty below.
void TerrainData_CUSTOM_RecalculateBasemapIfDirty(MonoObject* self)
{
    SplatsOf(self).RecalculateBasemapIfDirty();
}

void TerrainData_CUSTOM_SetBasemapDirty(MonoObject* self, MonoBoolean dirty)
{
    SplatsOf(self).SetBasemapDirty(dirty != 0);
}

MonoObject* TerrainData_CUSTOM_GetAlphamapTexture(MonoObject* self, int index)
{
    const SplatDatabase& splats = SplatsOf(self);
    // An index outside the range gives null and no exception, so a script may probe past the last
    // texture. The test also protects the lookup below.
    if (index < 0 || index >= splats.GetAlphaTextureCount())
        return nullptr;
    return ToMonoObject(GetOrCreateScriptingWrapper(splats.GetAlphaTexture(index)));
}

int TerrainData_Get_Custom_PropAlphamapTextureCount(MonoObject* self)
{
    return SplatsOf(self).GetAlphaTextureCount();
}

MonoArray* TerrainData_Get_Custom_PropSplatPrototypes(MonoObject* self)
{
    const std::vector<SplatPrototype>& records = SplatsOf(self).GetSplatPrototypes();
    MonoClass* klass = Common() != nullptr ? Common()->splatPrototype : nullptr;
    // Does inline what ToManaged does for the other prototypes. If the class is unknown,
    // ObjectArrayOf returns before this lambda could use it.
    return ObjectArrayOf(klass, records.size(), [&](size_t i) {
        MonoObject* object = NewValueObject(klass);
        SetReferenceField(object, "texture", GetScriptingWrapperForInstanceID(records[i].texture.GetInstanceID()));
        SetField(object, "tileSize", records[i].tileSize);
        SetField(object, "tileOffset", records[i].tileOffset);
        return object;
    });
}

// Same pattern as the other prototype setters: the new list replaces the old one in a single call
// once all elements are converted.
void SetSplatRecords(SplatDatabase& splats, MonoArray* array)
{
    std::vector<SplatPrototype> records;
    for (size_t i = 0; i < mono_array_length(array); ++i)
    {
        MonoObject* object = ElementOf(array, i);
        SplatPrototype record;
        // A destroyed or null texture is stored as ID 0, so the layer keeps its place in the list
        // and the indices of later layers do not shift.
        record.texture = PPtr<Texture2D>::FromInstanceID(LiveInstanceID<Texture2D>(GetField<MonoObject*>(object, "texture")));
        record.tileSize = GetField<Vector2f>(object, "tileSize");
        record.tileOffset = GetField<Vector2f>(object, "tileOffset");
        records.push_back(record);
    }
    splats.SetSplatPrototypes(records);
}

void TerrainData_Set_Custom_PropSplatPrototypes(MonoObject* self, MonoArray* value)
{
    SplatDatabase& splats = SplatsOf(self);
    // A null element anywhere raises here, with the current splat prototypes still untouched.
    CheckSetterArray(value);
    SetSplatRecords(splats, value);
}

// A different asset is stored and the shape rebuilt; the same one changes nothing.
MonoObject* TerrainCollider_Get_Custom_PropTerrainData(MonoObject* self)
{
    return ToMonoObject(GetOrCreateScriptingWrapper(ScriptingReceiver<TerrainCollider>(self).GetTerrainData()));
}

void TerrainCollider_Set_Custom_PropTerrainData(MonoObject* self, MonoObject* value)
{
    // The ID is taken from the wrapper without resolving the asset; null becomes 0 and removes the
    // terrain from the collider.
    ScriptingReceiver<TerrainCollider>(self).SetTerrainData(PPtr<TerrainData>::FromInstanceID(InstanceIDOf(value)));
}

// Some functions are listed under more than one name, such as the heightmap width and the detail
// and alphamap resolutions. Vector results returned by value must use MakeOutSlotInternalCall. The
// text has to match the managed name exactly, because Mono finds the function by it.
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
    MakeScriptingInternalCall("TovakEngine.TerrainData::.ctor", &TerrainData_CUSTOM_INTERNAL_ctor),
    MakeScriptingInternalCall("TovakEngine.TerrainData::HasUser", &TerrainData_CUSTOM_HasUser),
    MakeScriptingInternalCall("TovakEngine.TerrainData::AddUser", &TerrainData_CUSTOM_AddUser),
    MakeScriptingInternalCall("TovakEngine.TerrainData::RemoveUser", &TerrainData_CUSTOM_RemoveUser),
    MakeScriptingInternalCall("TovakEngine.TerrainData::get_heightmapWidth", &TerrainData_Get_Custom_PropHeightmapWidth),
    MakeScriptingInternalCall("TovakEngine.TerrainData::get_heightmapHeight", &TerrainData_Get_Custom_PropHeightmapHeight),
    MakeScriptingInternalCall("TovakEngine.TerrainData::get_heightmapResolution",
                              &TerrainData_Get_Custom_PropHeightmapWidth),
    MakeScriptingInternalCall("TovakEngine.TerrainData::set_heightmapResolution",
                              &TerrainData_Set_Custom_PropHeightmapResolution),
    MakeOutSlotInternalCall<&TerrainData_Get_Custom_PropHeightmapScale>("TovakEngine.TerrainData::get_heightmapScale"),
    MakeScriptingInternalCall("TovakEngine.TerrainData::INTERNAL_get_size", &TerrainData_CUSTOM_INTERNAL_get_size),
    MakeScriptingInternalCall("TovakEngine.TerrainData::INTERNAL_set_size", &TerrainData_CUSTOM_INTERNAL_set_size),
    MakeScriptingInternalCall("TovakEngine.TerrainData::GetHeight", &TerrainData_CUSTOM_GetHeight),
    MakeScriptingInternalCall("TovakEngine.TerrainData::GetInterpolatedHeight", &TerrainData_CUSTOM_GetInterpolatedHeight),
    MakeScriptingInternalCall("TovakEngine.TerrainData::GetHeights", &TerrainData_CUSTOM_GetHeights),
    MakeScriptingInternalCall("TovakEngine.TerrainData::Internal_SetHeights", &TerrainData_CUSTOM_Internal_SetHeights),
    MakeScriptingInternalCall("TovakEngine.TerrainData::Internal_SetHeightsDelayLOD",
                              &TerrainData_CUSTOM_Internal_SetHeightsDelayLOD),
    MakeScriptingInternalCall("TovakEngine.TerrainData::ComputeDelayedLod", &TerrainData_CUSTOM_ComputeDelayedLod),
    MakeScriptingInternalCall("TovakEngine.TerrainData::GetSteepness", &TerrainData_CUSTOM_GetSteepness),
    MakeOutSlotInternalCall<&TerrainData_CUSTOM_GetInterpolatedNormal>("TovakEngine.TerrainData::GetInterpolatedNormal"),
    MakeScriptingInternalCall("TovakEngine.TerrainData::GetAdjustedSize", &TerrainData_CUSTOM_GetAdjustedSize),
    MakeScriptingInternalCall("TovakEngine.TerrainData::get_wavingGrassStrength",
                              &TerrainData_GetGrass<&DetailDatabase::GetWavingGrassStrength>),
    MakeScriptingInternalCall("TovakEngine.TerrainData::set_wavingGrassStrength",
                              &TerrainData_SetGrass<&DetailDatabase::SetWavingGrassStrength>),
    MakeScriptingInternalCall("TovakEngine.TerrainData::get_wavingGrassAmount",
                              &TerrainData_GetGrass<&DetailDatabase::GetWavingGrassAmount>),
    MakeScriptingInternalCall("TovakEngine.TerrainData::set_wavingGrassAmount",
                              &TerrainData_SetGrass<&DetailDatabase::SetWavingGrassAmount>),
    MakeScriptingInternalCall("TovakEngine.TerrainData::get_wavingGrassSpeed",
                              &TerrainData_GetGrass<&DetailDatabase::GetWavingGrassSpeed>),
    MakeScriptingInternalCall("TovakEngine.TerrainData::set_wavingGrassSpeed",
                              &TerrainData_SetGrass<&DetailDatabase::SetWavingGrassSpeed>),
    MakeScriptingInternalCall("TovakEngine.TerrainData::INTERNAL_get_wavingGrassTint",
                              &TerrainData_CUSTOM_INTERNAL_get_wavingGrassTint),
    MakeScriptingInternalCall("TovakEngine.TerrainData::INTERNAL_set_wavingGrassTint",
                              &TerrainData_CUSTOM_INTERNAL_set_wavingGrassTint),
    MakeScriptingInternalCall("TovakEngine.TerrainData::get_detailWidth", &TerrainData_Get_Custom_PropDetailResolution),
    MakeScriptingInternalCall("TovakEngine.TerrainData::get_detailHeight", &TerrainData_Get_Custom_PropDetailResolution),
    MakeScriptingInternalCall("TovakEngine.TerrainData::SetDetailResolution", &TerrainData_CUSTOM_SetDetailResolution),
    MakeScriptingInternalCall("TovakEngine.TerrainData::get_detailResolution",
                              &TerrainData_Get_Custom_PropDetailResolution),
    MakeScriptingInternalCall("TovakEngine.TerrainData::get_detailResolutionPerPatch",
                              &TerrainData_Get_Custom_PropDetailResolutionPerPatch),
    MakeScriptingInternalCall("TovakEngine.TerrainData::ResetDirtyDetails", &TerrainData_CUSTOM_ResetDirtyDetails),
    MakeScriptingInternalCall("TovakEngine.TerrainData::RefreshPrototypes", &TerrainData_CUSTOM_RefreshPrototypes),
    MakeScriptingInternalCall("TovakEngine.TerrainData::get_detailPrototypes",
                              &TerrainData_Get_Custom_PropDetailPrototypes),
    MakeScriptingInternalCall("TovakEngine.TerrainData::set_detailPrototypes",
                              &TerrainData_Set_Custom_PropDetailPrototypes),
    MakeScriptingInternalCall("TovakEngine.TerrainData::GetSupportedLayers", &TerrainData_CUSTOM_GetSupportedLayers),
    MakeScriptingInternalCall("TovakEngine.TerrainData::GetDetailLayer", &TerrainData_CUSTOM_GetDetailLayer),
    MakeScriptingInternalCall("TovakEngine.TerrainData::Internal_SetDetailLayer",
                              &TerrainData_CUSTOM_Internal_SetDetailLayer),
    MakeScriptingInternalCall("TovakEngine.TerrainData::get_treeInstances", &TerrainData_Get_Custom_PropTreeInstances),
    MakeScriptingInternalCall("TovakEngine.TerrainData::set_treeInstances", &TerrainData_Set_Custom_PropTreeInstances),
    MakeScriptingInternalCall("TovakEngine.TerrainData::get_treePrototypes", &TerrainData_Get_Custom_PropTreePrototypes),
    MakeScriptingInternalCall("TovakEngine.TerrainData::set_treePrototypes", &TerrainData_Set_Custom_PropTreePrototypes),
    MakeScriptingInternalCall("TovakEngine.TerrainData::RemoveTreePrototype", &TerrainData_CUSTOM_RemoveTreePrototype),
    MakeScriptingInternalCall("TovakEngine.TerrainData::RecalculateTreePositions",
                              &TerrainData_CUSTOM_RecalculateTreePositions),
    MakeScriptingInternalCall("TovakEngine.TerrainData::RemoveDetailPrototype", &TerrainData_CUSTOM_RemoveDetailPrototype),
    MakeScriptingInternalCall("TovakEngine.TerrainData::get_alphamapLayers", &TerrainData_Get_Custom_PropAlphamapLayers),
    MakeScriptingInternalCall("TovakEngine.TerrainData::GetAlphamaps", &TerrainData_CUSTOM_GetAlphamaps),
    MakeScriptingInternalCall("TovakEngine.TerrainData::get_alphamapResolution",
                              &TerrainData_Get_Custom_PropAlphamapResolution),
    MakeScriptingInternalCall("TovakEngine.TerrainData::set_alphamapResolution",
                              &TerrainData_Set_Custom_PropAlphamapResolution),
    MakeScriptingInternalCall("TovakEngine.TerrainData::get_alphamapWidth", &TerrainData_Get_Custom_PropAlphamapResolution),
    MakeScriptingInternalCall("TovakEngine.TerrainData::get_alphamapHeight",
                              &TerrainData_Get_Custom_PropAlphamapResolution),
    MakeScriptingInternalCall("TovakEngine.TerrainData::get_baseMapResolution",
                              &TerrainData_Get_Custom_PropBaseMapResolution),
    MakeScriptingInternalCall("TovakEngine.TerrainData::set_baseMapResolution",
                              &TerrainData_Set_Custom_PropBaseMapResolution),
    MakeScriptingInternalCall("TovakEngine.TerrainData::Internal_SetAlphamaps", &TerrainData_CUSTOM_Internal_SetAlphamaps),
    MakeScriptingInternalCall("TovakEngine.TerrainData::RecalculateBasemapIfDirty",
                              &TerrainData_CUSTOM_RecalculateBasemapIfDirty),
    MakeScriptingInternalCall("TovakEngine.TerrainData::SetBasemapDirty", &TerrainData_CUSTOM_SetBasemapDirty),
    MakeScriptingInternalCall("TovakEngine.TerrainData::GetAlphamapTexture", &TerrainData_CUSTOM_GetAlphamapTexture),
    MakeScriptingInternalCall("TovakEngine.TerrainData::get_alphamapTextureCount",
                              &TerrainData_Get_Custom_PropAlphamapTextureCount),
    MakeScriptingInternalCall("TovakEngine.TerrainData::get_splatPrototypes", &TerrainData_Get_Custom_PropSplatPrototypes),
    MakeScriptingInternalCall("TovakEngine.TerrainData::set_splatPrototypes", &TerrainData_Set_Custom_PropSplatPrototypes),
    MakeScriptingInternalCall("TovakEngine.TerrainData::HasTreeInstances", &TerrainData_CUSTOM_HasTreeInstances),
    MakeScriptingInternalCall("TovakEngine.TerrainData::AddTree", &TerrainData_CUSTOM_AddTree),
    MakeScriptingInternalCall("TovakEngine.TerrainData::INTERNAL_CALL_RemoveTrees",
                              &TerrainData_CUSTOM_INTERNAL_CALL_RemoveTrees),
    MakeScriptingInternalCall("TovakEngine.TerrainCollider::get_terrainData", &TerrainCollider_Get_Custom_PropTerrainData),
    MakeScriptingInternalCall("TovakEngine.TerrainCollider::set_terrainData", &TerrainCollider_Set_Custom_PropTerrainData),
};
// Guards against losing or doubling a line while editing this long table; the number has to be
// changed with every added or removed entry.
static_assert(std::size(kTerrainInternalCalls) == 112);
} // namespace

// Hands out a view of the static table, with no copy made, so it can be used at any time during
// the run.
std::span<const ScriptingInternalCall> GetTerrainInternalCalls()
{
    return kTerrainInternalCalls;
}
