/*
 * Connects script-side skinned mesh properties to the native renderer. Calls arrive with the
 * managed wrapper as self, which Receiver resolves to a SkinnedMeshRenderer; the function then
 * converts the argument or result between Mono and native form and makes a single property call.
 * Object references cross as instance IDs or wrappers, bounds by address and booleans as
 * MonoBoolean. Scripts reach the functions through the constant name table near the end, which is
 * handed out as a span or registered directly.
 */
#include "Runtime/ExportGenerated/SkinnedMeshRendererBindings.h"

#include <iterator>
#include <vector>

#include <mono/metadata/object.h>

#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
// Returns a reference, so callers do not test for null: a self that cannot be resolved has to be
// dealt with inside ScriptingReceiver.
[[gnu::always_inline]] inline SkinnedMeshRenderer& Receiver(MonoObject* self)
{
    return ScriptingReceiver<SkinnedMeshRenderer>(self);
}

MonoArray* SkinnedMeshRenderer_Get_Custom_PropBones(MonoObject* self)
{
    SkinnedMeshRenderer& renderer = Receiver(self);
    // Bones travel as instance IDs, in list order and with one entry per slot, so index i in the
    // script array is the bone that skinning index i refers to. The Transforms themselves are not
    // dereferenced here.
    std::vector<int> bones;
    bones.reserve(renderer.GetBones().size());
    for (const PPtr<Transform>& bone : renderer.GetBones())
        bones.push_back(bone.GetInstanceID());
    return CreateScriptingObjectArrayFromPPtrs(bones, Transform::GetClassIDStatic());
}

// Stored unchecked: a null element keeps its place as 0.
void SkinnedMeshRenderer_Set_Custom_PropBones(MonoObject* self, MonoArray* value)
{
    SkinnedMeshRenderer& renderer = Receiver(self);
    // Sized once from the array's length. With length zero the loop does not touch the array and
    // an empty bone list is stored, replacing the old one.
    std::vector<PPtr<Transform>> bones(GetScriptingArrayLengthOrZero(value));
    for (std::size_t i = 0; i < bones.size(); ++i)
    {
        // mono_array_get does no bounds check; the loop limit taken from this same array keeps i
        // in range.
        MonoObject* bone = mono_array_get(value, MonoObject*, i);
        bones[i].SetInstanceID(bone != nullptr ? GetScriptingWrapperInstanceID(bone) : 0);
    }
    renderer.SetBones(bones);
}

int SkinnedMeshRenderer_Get_Custom_PropQuality(MonoObject* self)
{
    return Receiver(self).GetQuality();
}

void SkinnedMeshRenderer_Set_Custom_PropQuality(MonoObject* self, int value)
{
    Receiver(self).SetQuality(value);
}

MonoObject* SkinnedMeshRenderer_Get_Custom_PropSharedMesh(MonoObject* self)
{
    return ToMonoObject(GetOrCreateScriptingWrapper(Receiver(self).GetMesh()));
}

void SkinnedMeshRenderer_Set_Custom_PropSharedMesh(MonoObject* self, MonoObject* value)
{
    // The receiver is resolved before the value is converted, so a problem with self surfaces
    // before the mesh argument is looked at.
    SkinnedMeshRenderer& renderer = Receiver(self);
    renderer.SetMesh(ScriptingObjectToObject<Mesh>(value));
}

MonoBoolean SkinnedMeshRenderer_Get_Custom_PropUpdateWhenOffscreen(MonoObject* self)
{
    return Receiver(self).GetUpdateWhenOffscreen() ? 1 : 0;
}

void SkinnedMeshRenderer_Set_Custom_PropUpdateWhenOffscreen(MonoObject* self, MonoBoolean value)
{
    Receiver(self).SetUpdateWhenOffscreen(value != 0);
}

// The box is written through the caller's pointer instead of being returned, so no struct has to
// cross the call by value.
void SkinnedMeshRenderer_CUSTOM_INTERNAL_get_localBounds(MonoObject* self, AABB* value)
{
    *value = Receiver(self).GetLocalAABB();
}

void SkinnedMeshRenderer_CUSTOM_INTERNAL_set_localBounds(MonoObject* self, const AABB* value)
{
    Receiver(self).SetLocalAABB(*value);
}

// Mono binds an internal call by this exact text and does not compare signatures, so both the name
// and the function's parameter list must agree with the managed declaration.
const ScriptingInternalCall kSkinnedMeshRendererInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.SkinnedMeshRenderer::get_bones", &SkinnedMeshRenderer_Get_Custom_PropBones),
    MakeScriptingInternalCall("TovakEngine.SkinnedMeshRenderer::set_bones", &SkinnedMeshRenderer_Set_Custom_PropBones),
    MakeScriptingInternalCall("TovakEngine.SkinnedMeshRenderer::get_quality",
                              &SkinnedMeshRenderer_Get_Custom_PropQuality),
    MakeScriptingInternalCall("TovakEngine.SkinnedMeshRenderer::set_quality",
                              &SkinnedMeshRenderer_Set_Custom_PropQuality),
    MakeScriptingInternalCall("TovakEngine.SkinnedMeshRenderer::get_sharedMesh",
                              &SkinnedMeshRenderer_Get_Custom_PropSharedMesh),
    MakeScriptingInternalCall("TovakEngine.SkinnedMeshRenderer::set_sharedMesh",
                              &SkinnedMeshRenderer_Set_Custom_PropSharedMesh),
    MakeScriptingInternalCall("TovakEngine.SkinnedMeshRenderer::get_updateWhenOffscreen",
                              &SkinnedMeshRenderer_Get_Custom_PropUpdateWhenOffscreen),
    MakeScriptingInternalCall("TovakEngine.SkinnedMeshRenderer::set_updateWhenOffscreen",
                              &SkinnedMeshRenderer_Set_Custom_PropUpdateWhenOffscreen),
    MakeScriptingInternalCall("TovakEngine.SkinnedMeshRenderer::INTERNAL_get_localBounds",
                              &SkinnedMeshRenderer_CUSTOM_INTERNAL_get_localBounds),
    MakeScriptingInternalCall("TovakEngine.SkinnedMeshRenderer::INTERNAL_set_localBounds",
                              &SkinnedMeshRenderer_CUSTOM_INTERNAL_set_localBounds),
};
// Five properties with a getter and a setter make 10 entries; adding or dropping one stops the
// build until this number is changed too.
static_assert(std::size(kSkinnedMeshRendererInternalCalls) == 10);
} // namespace

// The span views the static table, so it stays valid for the whole run and needs no freeing.
std::span<const ScriptingInternalCall> GetSkinnedMeshRendererInternalCalls()
{
    return kSkinnedMeshRendererInternalCalls;
}

void RegisterSkinnedMeshRendererInternalCalls()
{
    AddScriptingInternalCalls(kSkinnedMeshRendererInternalCalls);
}
