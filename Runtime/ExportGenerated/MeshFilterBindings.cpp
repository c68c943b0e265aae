/*
 * Lets scripts read and assign a mesh filter's mesh through four internal calls. Each one turns
 * the managed self into the native MeshFilter, then either wraps a mesh for the script or hands
 * one to the filter. The mesh getter goes through the instantiated copy, while the sharedMesh pair
 * works on the stored reference. A constant table ties the managed names to the functions, and the
 * two public functions return that table or register it.
 */
#include "Runtime/ExportGenerated/MeshFilterBindings.h"

#include <iterator>

#include <mono/metadata/object.h>

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
[[gnu::always_inline]] inline MeshFilter& Receiver(MonoObject* self) { return ScriptingReceiver<MeshFilter>(self); }

MonoObject* Wrap(Object* object)
{
    return ToMonoObject(GetOrCreateScriptingWrapper(object));
}

// The filter's own copy, made on first read.
MonoObject* MeshFilter_Get_Custom_PropMesh(MonoObject* self)
{
    return Wrap(Receiver(self).GetInstantiatedMesh());
}

void MeshFilter_Set_Custom_PropMesh(MonoObject* self, MonoObject* value)
{
    MeshFilter& filter = Receiver(self);
    // The wrapper is resolved to a native Mesh pointer here, whereas the sharedMesh setter passes
    // on only an ID.
    filter.SetSharedMeshFromMesh(ScriptingObjectToObject<Mesh>(value));
}

MonoObject* MeshFilter_Get_Custom_PropSharedMesh(MonoObject* self)
{
    return Wrap(PPtrToMesh(Receiver(self).GetSharedMesh()));
}

// The wrapper's instance ID is stored as it is, without resolving the mesh.
void MeshFilter_Set_Custom_PropSharedMesh(MonoObject* self, MonoObject* value)
{
    MeshFilter& filter = Receiver(self);
    PPtr<Mesh> mesh;
    // A null value is stored as instance ID 0, meaning no mesh.
    mesh.SetInstanceID(value != nullptr ? GetScriptingWrapperInstanceID(value) : 0);
    filter.SetSharedMesh(mesh);
}

const ScriptingInternalCall kMeshFilterInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.MeshFilter::get_mesh", &MeshFilter_Get_Custom_PropMesh),
    MakeScriptingInternalCall("TovakEngine.MeshFilter::set_mesh", &MeshFilter_Set_Custom_PropMesh),
    MakeScriptingInternalCall("TovakEngine.MeshFilter::get_sharedMesh", &MeshFilter_Get_Custom_PropSharedMesh),
    MakeScriptingInternalCall("TovakEngine.MeshFilter::set_sharedMesh", &MeshFilter_Set_Custom_PropSharedMesh),
};
static_assert(std::size(kMeshFilterInternalCalls) == 4);
} // namespace

std::span<const ScriptingInternalCall> GetMeshFilterInternalCalls()
{
    return kMeshFilterInternalCalls;
}

void RegisterMeshFilterInternalCalls()
{
    AddScriptingInternalCalls(kMeshFilterInternalCalls);
}
