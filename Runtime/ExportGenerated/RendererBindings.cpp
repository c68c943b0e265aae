/*
 * Connects the managed Renderer class to native renderers through a table that pairs managed
 * method names with the functions that carry them out. A call enters with the managed object,
 * Receiver turns it into a native Renderer, and the function reads or changes that renderer and
 * converts the result for managed code. Objects go back through Wrap, booleans as 0 or 1, and
 * vectors and matrices as raw floats copied into memory the caller supplies. Render depends on
 * earlier calls: it needs a pass to have been applied and takes its channels from that pass.
 * GetRendererInternalCalls hands out the finished table.
 */
#include "Runtime/ExportGenerated/RendererBindings.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/ExportGenerated/MaterialBindings.h"
#include "Runtime/ExportGenerated/MaterialPropertyBlockBindings.h"
#include "Runtime/ExportGenerated/ScriptingValueTypes.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Pipeline.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Shaders/ChannelAssigns.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Scripting/ScriptingClassUtility.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingHost.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

using Tovak::Material;

namespace
{
// Every call resolves first; nothing with a destructor is alive yet when it raises.
[[gnu::always_inline]] inline Renderer& Receiver(MonoObject* self) { return ScriptingReceiver<Renderer>(self); }

// The getters pass lookup results straight in, and those may be null, as when no material instance
// could be made for a slot.
MonoObject* Wrap(Object* object)
{
    return ToMonoObject(GetOrCreateScriptingWrapper(object));
}

// Generates a getter and setter pair by pasting the property name onto the two prefixes: Enabled
// yields Renderer_Get_Custom_PropEnabled and Renderer_Set_Custom_PropEnabled. The table below
// refers to these pasted names, so renaming a property here breaks its rows there. The getter
// gives exactly 0 or 1, and the setter takes a nonzero value as true.
#define RENDERER_BOOL_PROPERTY(Name, Getter, Setter)                                                             \
    MonoBoolean Renderer_Get_Custom_Prop##Name(MonoObject* self) { return Receiver(self).Getter() ? 1 : 0; }     \
    void Renderer_Set_Custom_Prop##Name(MonoObject* self, MonoBoolean value) { Receiver(self).Setter(value != 0); }

// These four properties need nothing beyond the bool conversion; a property with further logic
// gets its own function below.
RENDERER_BOOL_PROPERTY(Enabled, GetEnabled, SetEnabled)
RENDERER_BOOL_PROPERTY(CastShadows, GetCastShadows, SetCastShadows)
RENDERER_BOOL_PROPERTY(ReceiveShadows, GetReceiveShadows, SetReceiveShadows)
RENDERER_BOOL_PROPERTY(UseLightProbes, GetUseLightProbes, SetUseLightProbes)

#undef RENDERER_BOOL_PROPERTY

MonoBoolean Renderer_Get_Custom_PropIsVisible(MonoObject* self)
{
    // The answer is computed by the renderer on request; the table has no setter for it.
    return Receiver(self).IsVisibleInScene() ? 1 : 0;
}

int Renderer_Get_Custom_PropLightmapIndex(MonoObject* self)
{
    // The Int variant of the accessor matches the managed int; the setter below uses its
    // counterpart, so both sides work on the same form of the index.
    return Receiver(self).GetLightmapIndexInt();
}

void Renderer_Set_Custom_PropLightmapIndex(MonoObject* self, int index)
{
    // The index is handed over as received, with no range check at this level.
    Receiver(self).SetLightmapIndexInt(index);
}

int Renderer_Get_Custom_PropStaticBatchIndex(MonoObject* self)
{
    // Index 0 stands for a renderer outside a static batch, as the next function relies on.
    return Receiver(self).GetStaticBatchIndex();
}

MonoBoolean Renderer_Get_Custom_PropIsPartOfStaticBatch(MonoObject* self)
{
    // Derived from the batch index instead of a flag of its own, so the two properties cannot
    // disagree: index 0 gives false, index 3 gives true.
    return Receiver(self).GetStaticBatchIndex() != 0 ? 1 : 0;
}

// A managed Vector4 is only 4-byte aligned; it crosses as four floats.
void Renderer_CUSTOM_INTERNAL_get_lightmapTilingOffset(MonoObject* self, float* value)
{
    const Vector4f& tilingOffset = Receiver(self).GetLightmapTilingOffset();
    // The components are laid out in the order x, y, z, w, which the setter reads back as elements
    // 0 to 3; changing one side alone would swap tiling and offset parts.
    const float values[4] = {tilingOffset.x, tilingOffset.y, tilingOffset.z, tilingOffset.w};
    // A byte copy of 16 bytes needs no alignment from the destination, whereas storing a whole
    // Vector4f could demand more than the managed value offers.
    std::memcpy(value, values, sizeof(values));
}

void Renderer_CUSTOM_INTERNAL_set_lightmapTilingOffset(MonoObject* self, const float* value)
{
    // Reading float by float asks for no more than 4-byte alignment of the managed value.
    Receiver(self).SetLightmapTilingOffset(Vector4f(value[0], value[1], value[2], value[3]));
}

// The managed transform's instance ID, stored unresolved; resolved when read.
PPtr<Transform> TransformReference(MonoObject* transform)
{
    // Shared by the probe anchor and batch root setters. A null transform becomes instance ID 0,
    // which is how a script clears the reference.
    PPtr<Transform> reference;
    reference.SetInstanceID(transform != nullptr ? GetScriptingWrapperInstanceID(transform) : 0);
    return reference;
}

MonoObject* Renderer_Get_Custom_PropLightProbeAnchor(MonoObject* self)
{
    // The stored ID is turned into an object on each read, so the result reflects what that ID
    // refers to now and not what it referred to when it was set.
    return Wrap(Receiver(self).GetLightProbeAnchor().Resolve());
}

void Renderer_Set_Custom_PropLightProbeAnchor(MonoObject* self, MonoObject* anchor)
{
    Receiver(self).SetLightProbeAnchor(TransformReference(anchor));
}

MonoObject* Renderer_Get_Custom_PropStaticBatchRootTransform(MonoObject* self)
{
    return Wrap(Receiver(self).GetStaticBatchRoot().Resolve());
}

void Renderer_Set_Custom_PropStaticBatchRootTransform(MonoObject* self, MonoObject* root)
{
    // Also decides the matrices: the localToWorld and worldToLocal getters and Render go through
    // GetBatchRootTransform.
    Receiver(self).SetStaticBatchRoot(TransformReference(root));
}

// Slot 0's private copy, made on first access; null when none can be made.
MonoObject* Renderer_Get_Custom_PropMaterial(MonoObject* self)
{
    // Reading this property can change the renderer, since the first access replaces the shared
    // material in slot 0 by a copy. The sharedMaterial getter below leaves the slot alone.
    return Wrap(Receiver(self).GetMaterialInstance(0, false));
}

MonoObject* Renderer_Get_Custom_PropSharedMaterial(MonoObject* self)
{
    Renderer& renderer = Receiver(self);
    // The count is checked first because a renderer without slots has no slot 0 to read; it
    // answers null.
    return renderer.GetMaterialCount() > 0 ? Wrap(renderer.GetMaterial(0).Resolve()) : nullptr;
}

// Setting never copies: slot 0 takes the material as it is.
void Renderer_Set_Custom_PropSharedMaterial(MonoObject* self, MonoObject* material)
{
    Renderer& renderer = Receiver(self);
    // A renderer with no slots gets one, so that index 0 exists for the assignment below. Existing
    // slots beyond the first are left as they are.
    if (renderer.GetMaterialCount() == 0)
        renderer.SetMaterialCount(1);
    renderer.SetMaterial(PPtr<Material>(ScriptingObjectToObject<Material>(material)), 0);
}

// Builds the arrays for both materials and sharedMaterials. With instances set, filling the array
// makes a private copy for the slots that lack one; without it the slots are only read. The result
// has one element per slot, in slot order.
MonoArray* NewMaterialArray(Renderer& renderer, bool instances)
{
    MonoClass* klass = FindClassInAnyAssembly("TovakEngine", "Material");
    // Without the managed Material class there is no element type for the array, so the caller
    // gets null and no instances are made.
    if (klass == nullptr)
        return nullptr;
    const int count = renderer.GetMaterialCount();
    // Mono zeroes a new array, so elements not yet filled read as null if a collection runs while
    // wrappers are being created.
    MonoArray* array = mono_array_new(mono_domain_get(), klass, static_cast<uintptr_t>(count));
    for (int i = 0; i < count; ++i)
    {
        Material* material = instances ? renderer.GetMaterialInstance(i, false) : renderer.GetMaterial(i).Resolve();
        // The setref macro goes through the collector's write barrier, which a plain pointer store
        // into the array would skip.
        mono_array_setref(array, i, Wrap(material));
    }
    return array;
}

MonoArray* Renderer_Get_Custom_PropMaterials(MonoObject* self)
{
    return NewMaterialArray(Receiver(self), true);
}

MonoArray* Renderer_Get_Custom_PropSharedMaterials(MonoObject* self)
{
    return NewMaterialArray(Receiver(self), false);
}

// Null and destroyed elements leave empty slots.
void Renderer_Set_Custom_PropSharedMaterials(MonoObject* self, MonoArray* materials)
{
    Renderer& renderer = Receiver(self);
    // Raised before the slot count changes, so a null array leaves the renderer's materials
    // untouched.
    if (materials == nullptr)
        RaiseNullReferenceExceptionFormat("material array is null");
    const int count = static_cast<int>(mono_array_length(materials));
    // Resizing comes first so that the indices used in the loop exist. The new length replaces the
    // old one: a two-element array on a three-slot renderer leaves two slots, and an empty array
    // leaves none.
    renderer.SetMaterialCount(count);
    for (int i = 0; i < count; ++i)
    {
        MonoObject* element = mono_array_get(materials, MonoObject*, i);
        renderer.SetMaterial(PPtr<Material>(ScriptingObjectToObject<Material>(element)), i);
    }
}

void Renderer_CUSTOM_SetSubsetIndex(MonoObject* self, int index, int subset)
{
    Renderer& renderer = Receiver(self);
    // A negative index is logged and ignored, not raised as an exception. For the others the slots
    // may grow: index 3 on a renderer with two slots brings the count to 4.
    if (index < 0)
    {
        ErrorString(FormatString("Renderer.SetSubsetIndex: index %d is negative.", index).c_str());
        return;
    }
    // The slots grow to cover the index, so the entry always exists.
    if (index >= renderer.GetMaterialCount())
        renderer.SetMaterialCount(index + 1);
    // The subset value is stored without a check here; CanDrawSubset compares it with the mesh
    // when Render is called.
    renderer.SetSubsetIndex(index, subset);
}

// The renderer keeps a copy: later changes to the managed block do not reach it.
void Renderer_CUSTOM_SetPropertyBlock(MonoObject* self, MonoObject* block)
{
    Renderer& renderer = Receiver(self);
    // A null block is a request to remove the override, not an error.
    if (block == nullptr)
    {
        renderer.ClearCustomProperties();
        return;
    }
    renderer.SetCustomProperties(ScriptingObjectToPropertyBlock(block));
}

// World bounds of the renderer's game object; a zero box without one.
ScriptingBounds Renderer_Get_Custom_PropBounds(MonoObject* self)
{
    Renderer& renderer = Receiver(self);
    AABB bounds;
    // The box stays as default-constructed when there is no game object to measure.
    if (Tovak::GameObject* gameObject = renderer.GetGameObject())
        bounds = GetGameObjectWorldBounds(*gameObject);
    ScriptingBounds out{};
    // Centre and extent are copied separately because the native box and the managed struct are
    // distinct types; the sizes come from the managed fields.
    std::memcpy(out.center, &bounds.m_Center, sizeof(out.center));
    std::memcpy(out.extents, &bounds.m_Extent, sizeof(out.extents));
    return out;
}

// Both matrices come from the drawing transform: the own one, or the static batch's.
void Renderer_CUSTOM_INTERNAL_get_localToWorldMatrix(MonoObject* self, float* value)
{
    Matrix4x4f matrix;
    // GetBatchRootTransform picks the transform that Render also draws with, so a script sees the
    // matrix used for drawing.
    Receiver(self).GetBatchRootTransform().GetLocalToWorldMatrix(matrix);
    std::memcpy(value, matrix.m_Data, sizeof(matrix.m_Data));
}

void Renderer_CUSTOM_INTERNAL_get_worldToLocalMatrix(MonoObject* self, float* value)
{
    Matrix4x4f matrix;
    // Taken from the same transform as localToWorld, which keeps the two matrices a matching pair.
    Receiver(self).GetBatchRootTransform().GetWorldToLocalMatrix(matrix);
    std::memcpy(value, matrix.m_Data, sizeof(matrix.m_Data));
}

// Whether the renderer has a subset for material slot `index`: a mesh renderer draws a
// sub-mesh of its mesh, after the static batch's mapping.
bool CanDrawSubset(Renderer& renderer, int index)
{
    if (index < 0)
        return false;
    const std::vector<std::uint32_t>& subsets = renderer.GetSubsetIndices();
    // An empty subset list skips this test, while a filled one limits the index: with three
    // entries, 2 passes and 3 is refused.
    if (!subsets.empty() && static_cast<size_t>(index) >= subsets.size())
        return false;
    // The cast below holds only for a mesh renderer, so other classes leave here, accepted without
    // a sub-mesh check.
    if (renderer.GetClassID() != MeshRenderer::GetClassIDStatic())
        return true;
    const Mesh* mesh = static_cast<MeshRenderer&>(renderer).GetMeshUsedForRendering();
    if (mesh == nullptr)
        return false;
    const int subset = renderer.GetSubsetIndex(index);
    // The mapped subset is tested, not the slot index. If slot 1 maps to subset 4 and the mesh has
    // four sub-meshes, 4 < 4 fails and the slot cannot be drawn. The sign test comes first because
    // a negative value would turn into a huge unsigned one.
    return subset >= 0 && static_cast<std::uint32_t>(subset) < mesh->GetSubMeshCount();
}

// Draws one subset with the pass the last Material.SetPass applied; the device's view and world
// matrices are as they were afterwards.
void Renderer_CUSTOM_Render(MonoObject* self, int index)
{
    // Tested before the receiver is resolved, so a missing pass is reported whatever state the
    // renderer is in.
    if (GetLastPassSetShader() == nullptr)
    {
        ErrorString("Render requires material.SetPass before!");
        return;
    }
    // A subset the renderer cannot draw leaves the device untouched.
    Renderer& renderer = Receiver(self);
    if (!CanDrawSubset(renderer, index))
    {
        ErrorString(FormatString("Renderer.Render: material index %d is out of range.", index).c_str());
        return;
    }
    GfxDevice& device = GetGfxDevice();
    // Both matrices are copied by value, because the draw below changes the device's state and a
    // reference would follow that change.
    const Matrix4x4f view = device.GetViewMatrix();
    const Matrix4x4f world = device.GetWorldMatrix();
    Matrix4x4f matrix;
    // Fetching the matrix also yields the transform's type, and the device must get the two
    // together.
    const int transformType = renderer.GetBatchRootTransform().GetLocalToWorldMatrix(matrix);
    device.SetWorldMatrixAndType(matrix, transformType);
    const ChannelAssigns* channels = GetLastPassSetChannels();
    // The renderer expects a subset, so the slot index is mapped first. A pass that left no
    // channel assignment draws with a default one.
    renderer.Render(renderer.GetSubsetIndex(index), channels != nullptr ? *channels : ChannelAssigns());
    // Setting the view resets the world matrix, so the view goes back first.
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
}

// Mono looks an internal call up by its full name, so each string must match the managed
// declaration exactly. The setters of material and sharedMaterial share one function, as do those
// of materials and sharedMaterials; only the getters differ in making copies.
const ScriptingInternalCall kRendererInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.Renderer::get_enabled", &Renderer_Get_Custom_PropEnabled),
    MakeScriptingInternalCall("TovakEngine.Renderer::set_enabled", &Renderer_Set_Custom_PropEnabled),
    MakeScriptingInternalCall("TovakEngine.Renderer::get_castShadows", &Renderer_Get_Custom_PropCastShadows),
    MakeScriptingInternalCall("TovakEngine.Renderer::set_castShadows", &Renderer_Set_Custom_PropCastShadows),
    MakeScriptingInternalCall("TovakEngine.Renderer::get_receiveShadows", &Renderer_Get_Custom_PropReceiveShadows),
    MakeScriptingInternalCall("TovakEngine.Renderer::set_receiveShadows", &Renderer_Set_Custom_PropReceiveShadows),
    MakeScriptingInternalCall("TovakEngine.Renderer::get_material", &Renderer_Get_Custom_PropMaterial),
    MakeScriptingInternalCall("TovakEngine.Renderer::set_material", &Renderer_Set_Custom_PropSharedMaterial),
    MakeScriptingInternalCall("TovakEngine.Renderer::get_sharedMaterial", &Renderer_Get_Custom_PropSharedMaterial),
    MakeScriptingInternalCall("TovakEngine.Renderer::set_sharedMaterial", &Renderer_Set_Custom_PropSharedMaterial),
    MakeScriptingInternalCall("TovakEngine.Renderer::get_materials", &Renderer_Get_Custom_PropMaterials),
    MakeScriptingInternalCall("TovakEngine.Renderer::set_materials", &Renderer_Set_Custom_PropSharedMaterials),
    MakeScriptingInternalCall("TovakEngine.Renderer::get_sharedMaterials", &Renderer_Get_Custom_PropSharedMaterials),
    MakeScriptingInternalCall("TovakEngine.Renderer::set_sharedMaterials", &Renderer_Set_Custom_PropSharedMaterials),
    MakeScriptingInternalCall("TovakEngine.Renderer::get_lightmapIndex", &Renderer_Get_Custom_PropLightmapIndex),
    MakeScriptingInternalCall("TovakEngine.Renderer::set_lightmapIndex", &Renderer_Set_Custom_PropLightmapIndex),
    MakeScriptingInternalCall("TovakEngine.Renderer::get_isVisible", &Renderer_Get_Custom_PropIsVisible),
    MakeScriptingInternalCall("TovakEngine.Renderer::get_useLightProbes", &Renderer_Get_Custom_PropUseLightProbes),
    MakeScriptingInternalCall("TovakEngine.Renderer::set_useLightProbes", &Renderer_Set_Custom_PropUseLightProbes),
    MakeScriptingInternalCall("TovakEngine.Renderer::get_staticBatchIndex", &Renderer_Get_Custom_PropStaticBatchIndex),
    MakeScriptingInternalCall("TovakEngine.Renderer::get_isPartOfStaticBatch",
                              &Renderer_Get_Custom_PropIsPartOfStaticBatch),
    MakeScriptingInternalCall("TovakEngine.Renderer::INTERNAL_get_lightmapTilingOffset",
                              &Renderer_CUSTOM_INTERNAL_get_lightmapTilingOffset),
    MakeScriptingInternalCall("TovakEngine.Renderer::INTERNAL_set_lightmapTilingOffset",
                              &Renderer_CUSTOM_INTERNAL_set_lightmapTilingOffset),
    MakeScriptingInternalCall("TovakEngine.Renderer::get_lightProbeAnchor", &Renderer_Get_Custom_PropLightProbeAnchor),
    MakeScriptingInternalCall("TovakEngine.Renderer::set_lightProbeAnchor", &Renderer_Set_Custom_PropLightProbeAnchor),
    MakeScriptingInternalCall("TovakEngine.Renderer::get_staticBatchRootTransform",
                              &Renderer_Get_Custom_PropStaticBatchRootTransform),
    MakeScriptingInternalCall("TovakEngine.Renderer::set_staticBatchRootTransform",
                              &Renderer_Set_Custom_PropStaticBatchRootTransform),
    MakeScriptingInternalCall("TovakEngine.Renderer::SetSubsetIndex", &Renderer_CUSTOM_SetSubsetIndex),
    MakeScriptingInternalCall("TovakEngine.Renderer::SetPropertyBlock", &Renderer_CUSTOM_SetPropertyBlock),
    MakeScriptingInternalCall("TovakEngine.Renderer::get_bounds", &Renderer_Get_Custom_PropBounds),
    MakeScriptingInternalCall("TovakEngine.Renderer::INTERNAL_get_localToWorldMatrix",
                              &Renderer_CUSTOM_INTERNAL_get_localToWorldMatrix),
    MakeScriptingInternalCall("TovakEngine.Renderer::INTERNAL_get_worldToLocalMatrix",
                              &Renderer_CUSTOM_INTERNAL_get_worldToLocalMatrix),
    MakeScriptingInternalCall("TovakEngine.Renderer::Render", &Renderer_CUSTOM_Render),
};
// Adding or removing a row stops the build until this count is changed with it.
static_assert(std::size(kRendererInternalCalls) == 33);
} // namespace

std::span<const ScriptingInternalCall> GetRendererInternalCalls()
{
    // The span points into the static table, so it stays valid for the life of the program and the
    // caller frees nothing.
    return kRendererInternalCalls;
}
