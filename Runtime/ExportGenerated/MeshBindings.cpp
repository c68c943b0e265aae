/*
 * Implements the native side of the managed Mesh class: creation, vertex channels, index lists,
 * bounds, skinning data and combining. A call turns the managed wrapper into its native Mesh
 * through Receiver and then works on that mesh. Getters build a new managed array holding a copy,
 * so scripts that edit the returned array change nothing until they assign it back through the
 * setter. Setters pass the array's start and length on to the Mesh, which takes the data from
 * there. A table at the end ties the managed names to these functions for registration.
 */
#include "Runtime/ExportGenerated/MeshBindings.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "Runtime/Misc/RuntimeCreatedObjects.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingClassUtility.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
// Every call resolves its mesh first, so a raise leaves nothing with a destructor behind.
[[gnu::always_inline]] inline Mesh& Receiver(MonoObject* self) { return ScriptingReceiver<Mesh>(self); }

// Unsigned, to match the vertex limit it is compared with and the counts the mesh setters take.
std::uint32_t LengthOf(MonoArray* array)
{
    return static_cast<std::uint32_t>(GetScriptingArrayLengthOrZero(array));
}

// This and the helpers below name the element class for new arrays. The class must have the same
// size as the native element copied into it.
MonoClass* Vector2Class()
{
    return GetCommonScriptingClass(&CommonScriptingClasses::vector2, "Vector2");
}
MonoClass* Vector3Class()
{
    return GetCommonScriptingClass(&CommonScriptingClasses::vector3, "Vector3");
}
MonoClass* Vector4Class()
{
    return GetCommonScriptingClass(&CommonScriptingClasses::vector4, "Vector4");
}
MonoClass* IntClass()
{
    return mono_get_int32_class();
}

// Exactly vertexCount elements walked with the channel's stride; empty without the channel.
template <class T>
MonoArray* ChannelArray(const Mesh& mesh, int channel, MonoClass* elementClass)
{
    // Channels may share one interleaved buffer, which is why both an offset and a stride are
    // needed. With an offset of 12 and a stride of 32, element 0 is read at byte 12, element 1 at
    // 44 and element 2 at 76.
    const VertexData& data = mesh.GetVertexData();
    const ChannelInfo& info = data.GetChannel(channel);
    // A mesh without the channel gives an array of length zero, not null, so scripts can read its
    // length without a test.
    if (!info.IsValid())
        return CreateScriptingArrayCopy(nullptr, 0, elementClass);
    return CreateScriptingArrayFromChannel(data.GetDataPtr() + info.offset, mesh.GetVertexCount(), elementClass,
                                           static_cast<size_t>(info.stride));
}

// Copies the indices into managed memory, so the temporary list may be freed as soon as the caller
// returns.
MonoArray* IndexArray(const GeometryIntList& indices)
{
    return CreateScriptingArrayCopy(indices.data(), indices.size(), IntClass());
}

// Gives an empty list whose storage is charged to the temporary geometry label. It owns memory, so
// callers create it after the receiver is resolved: a raise at that point would skip its
// destructor.
GeometryIntList MakeIndexList()
{
    return GeometryIntList(LabelledAllocator<int>(kMemGeometryTemp));
}

// Runs for a newly constructed managed Mesh. The native object is created, given its defaults and
// registered before the wrapper is bound to it, and AfterLoad comes last, when the object is
// complete and already reachable from its wrapper.
void Mesh_CUSTOM_Internal_Create(MonoObject* self)
{
    auto* mesh = static_cast<Mesh*>(
        CreateObjectOfClass(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    // On failure the wrapper stays unbound, and the constructor itself reports nothing.
    if (mesh == nullptr)
        return;
    mesh->ResetDefaults();
    RegisterRuntimeCreatedObject(mesh);
    BindScriptingWrapper(self, *mesh);
    mesh->AfterLoad(4);
}

void Mesh_CUSTOM_Clear(MonoObject* self, MonoBoolean keepVertexLayout)
{
    // MonoBoolean is a byte-sized integer, so any nonzero value counts as true.
    Receiver(self).Clear(keepVertexLayout != 0);
}

MonoArray* Mesh_Get_Custom_PropVertices(MonoObject* self)
{
    return ChannelArray<Vector3f>(Receiver(self), kShaderChannelVertex, Vector3Class());
}

// The length is tested before the mesh is resolved: a too-large array is reported even on a
// destroyed mesh.
void Mesh_Set_Custom_PropVertices(MonoObject* self, MonoArray* value)
{
    const std::uint32_t length = LengthOf(value);
    // An array of exactly kMaxVertexCount elements passes. A longer one is refused as a whole: the
    // mesh keeps its old vertices and the script gets a logged error, not an exception.
    if (length > Mesh::kMaxVertexCount)
    {
        ErrorString("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.");
        return;
    }
    Receiver(self).SetVertices(GetScriptingArrayStart<Vector3f>(value), length);
}

MonoArray* Mesh_Get_Custom_PropNormals(MonoObject* self)
{
    return ChannelArray<Vector3f>(Receiver(self), kShaderChannelNormal, Vector3Class());
}

// Unlike the vertices setter, the remaining channel setters do no length check here; the mesh
// receives the count along with the data.
void Mesh_Set_Custom_PropNormals(MonoObject* self, MonoArray* value)
{
    Receiver(self).SetNormals(GetScriptingArrayStart<Vector3f>(value), LengthOf(value));
}

// Tangents have four components, so they use Vector4 where normals use Vector3.
MonoArray* Mesh_Get_Custom_PropTangents(MonoObject* self)
{
    return ChannelArray<Vector4f>(Receiver(self), kShaderChannelTangent, Vector4Class());
}

void Mesh_Set_Custom_PropTangents(MonoObject* self, MonoArray* value)
{
    Receiver(self).SetTangents(GetScriptingArrayStart<Vector4f>(value), LengthOf(value));
}

MonoArray* Mesh_Get_Custom_PropUv(MonoObject* self)
{
    return ChannelArray<Vector2f>(Receiver(self), kShaderChannelTexCoord0, Vector2Class());
}

// uv and uv2 share one native setter and differ in the index: 0 here and 1 for uv2, matching
// texture coordinate channels 0 and 1 in the getters.
void Mesh_Set_Custom_PropUv(MonoObject* self, MonoArray* value)
{
    Receiver(self).SetUV(0, GetScriptingArrayStart<Vector2f>(value), LengthOf(value));
}

MonoArray* Mesh_Get_Custom_PropUv2(MonoObject* self)
{
    return ChannelArray<Vector2f>(Receiver(self), kShaderChannelTexCoord1, Vector2Class());
}

void Mesh_Set_Custom_PropUv2(MonoObject* self, MonoArray* value)
{
    Receiver(self).SetUV(1, GetScriptingArrayStart<Vector2f>(value), LengthOf(value));
}

// The bounds are written to the caller's variable instead of being returned, which avoids passing
// a 24-byte struct back through the runtime.
void Mesh_CUSTOM_INTERNAL_get_bounds(MonoObject* self, AABB* value)
{
    *value = Receiver(self).GetBounds();
}

void Mesh_CUSTOM_INTERNAL_set_bounds(MonoObject* self, const AABB* value)
{
    Receiver(self).SetBounds(*value);
}

// Colours are converted out of the mesh's colour order straight into the new array.
MonoArray* Mesh_Get_Custom_PropColors(MonoObject* self)
{
    Mesh& mesh = Receiver(self);
    MonoClass* klass = GetCommonScriptingClass(&CommonScriptingClasses::color, "Color");
    // Without a colour channel the length is 0, matching what ChannelArray does for the other
    // channels.
    const bool present = mesh.GetVertexData().HasChannel(kShaderChannelColor);
    MonoArray* array = mono_array_new(mono_domain_get(), klass, present ? mesh.GetVertexCount() : 0);
    // GetColors receives a bare pointer and cannot see how much room there is, so the array has to
    // be allocated at the full vertex count beforehand. A null start means there is nothing to
    // fill.
    if (ColorRGBAf* out = GetScriptingArrayStart<ColorRGBAf>(array))
        mesh.GetColors(out);
    return array;
}

void Mesh_Set_Custom_PropColors(MonoObject* self, MonoArray* value)
{
    Receiver(self).SetColors(GetScriptingArrayStart<ColorRGBAf>(value), LengthOf(value));
}

// Same steps as the float colour getter, but with four bytes per colour, so the array takes a
// quarter of the space.
MonoArray* Mesh_Get_Custom_PropColors32(MonoObject* self)
{
    Mesh& mesh = Receiver(self);
    MonoClass* klass = GetCommonScriptingClass(&CommonScriptingClasses::color32, "Color32");
    const bool present = mesh.GetVertexData().HasChannel(kShaderChannelColor);
    MonoArray* array = mono_array_new(mono_domain_get(), klass, present ? mesh.GetVertexCount() : 0);
    if (ColorRGBA32* out = GetScriptingArrayStart<ColorRGBA32>(array))
        mesh.GetColors32(out);
    return array;
}

void Mesh_Set_Custom_PropColors32(MonoObject* self, MonoArray* value)
{
    Receiver(self).SetColors32(GetScriptingArrayStart<ColorRGBA32>(value), LengthOf(value));
}

void Mesh_CUSTOM_INTERNAL_CALL_RecalculateBounds(MonoObject* self)
{
    Receiver(self).RecalculateBounds();
}

void Mesh_CUSTOM_INTERNAL_CALL_RecalculateNormals(MonoObject* self)
{
    Receiver(self).RecalculateNormals();
}

void Mesh_CUSTOM_Optimize(MonoObject* self)
{
    Receiver(self).Optimize();
}

// Gathers the triangles of the whole mesh, where GetTriangles below asks for one sub-mesh.
MonoArray* Mesh_Get_Custom_PropTriangles(MonoObject* self)
{
    Mesh& mesh = Receiver(self);
    GeometryIntList indices = MakeIndexList();
    mesh.GetTriangles(indices);
    return IndexArray(indices);
}

// Indices are tested as unsigned 32-bit values: -1 is out of bounds, not vertex 65535.
void Mesh_Set_Custom_PropTriangles(MonoObject* self, MonoArray* value)
{
    // The mesh is resolved once and kept, as two calls on it follow.
    Mesh& mesh = Receiver(self);
    // Assigning all triangles at once drops any earlier sub-mesh split: the count becomes 1, so
    // index 0 exists for the next call. The two steps must keep this order, since a mesh with a
    // count of 0 would have no sub-mesh 0 to fill.
    mesh.SetSubMeshCount(1);
    mesh.SetTrianglesU32(GetScriptingArrayStart<std::uint32_t>(value), LengthOf(value), 0, false);
}

MonoArray* Mesh_CUSTOM_GetTriangles(MonoObject* self, int submesh)
{
    Mesh& mesh = Receiver(self);
    GeometryIntList indices = MakeIndexList();
    // A sub-mesh of -1 arrives as 4294967295, so a single upper bound check can cover negative
    // values too.
    mesh.GetSubMeshTriangles(indices, static_cast<std::uint32_t>(submesh));
    return IndexArray(indices);
}

// A negative sub-mesh becomes a huge unsigned one and is refused as out of bounds.
void Mesh_CUSTOM_SetTriangles(MonoObject* self, MonoArray* triangles, int submesh)
{
    // The last argument tells whether the indices form a strip: false here means separate
    // triangles, three indices each.
    Receiver(self).SetTrianglesU32(GetScriptingArrayStart<std::uint32_t>(triangles), LengthOf(triangles),
                                   static_cast<std::uint32_t>(submesh), false);
}

// The caller chooses between list and strip, where SetTriangles fixes the flag to false and
// SetTriangleStrip to true. The managed signature has strip before submesh while the native call
// takes them the other way round.
void Mesh_CUSTOM_SetTrianglesDontRebuildCollisionTriangles(MonoObject* self, MonoArray* triangles,
                                                           MonoBoolean strip, int submesh)
{
    Receiver(self).SetTrianglesU32(GetScriptingArrayStart<std::uint32_t>(triangles), LengthOf(triangles),
                                   static_cast<std::uint32_t>(submesh), strip != 0);
}

MonoArray* Mesh_CUSTOM_GetTriangleStrip(MonoObject* self, int submesh)
{
    Mesh& mesh = Receiver(self);
    GeometryIntList indices = MakeIndexList();
    // Reads the sub-mesh as a strip, in which each index after the first two adds a triangle: five
    // indices describe three triangles.
    mesh.GetTriangleStrip(indices, static_cast<std::uint32_t>(submesh));
    return IndexArray(indices);
}

void Mesh_CUSTOM_SetTriangleStrip(MonoObject* self, MonoArray* triangles, int submesh)
{
    Receiver(self).SetTrianglesU32(GetScriptingArrayStart<std::uint32_t>(triangles), LengthOf(triangles),
                                   static_cast<std::uint32_t>(submesh), true);
}

int Mesh_Get_Custom_PropVertexCount(MonoObject* self)
{
    // The cast loses nothing, as vertex counts are capped far below the int limit.
    return static_cast<int>(Receiver(self).GetVertexCount());
}

int Mesh_Get_Custom_PropSubMeshCount(MonoObject* self)
{
    return static_cast<int>(Receiver(self).GetSubMeshCount());
}

void Mesh_Set_Custom_PropSubMeshCount(MonoObject* self, int value)
{
    // The mesh is resolved before the value is checked, so a destroyed mesh raises even for a
    // negative count. The vertices setter does it the other way round.
    Mesh& mesh = Receiver(self);
    if (value < 0)
    {
        // The formatted string is a temporary that lives until the end of this statement, long
        // enough for the logger to read its characters.
        ErrorString(FormatString("Mesh.subMeshCount can not be negative (%d).", value).c_str());
        return;
    }
    // Zero is accepted here; only negative values are refused. Without the check above, -1 would
    // turn into a request for 4294967295 sub-meshes.
    mesh.SetSubMeshCount(static_cast<std::uint32_t>(value));
}

// Where the managed CombineInstance keeps its fields, read from the runtime once: references
// are pointer-sized here, so no fixed offset holds.
struct CombineInstanceLayout
{
    // -1 marks an offset not read yet; LayoutOf fills in all three together.
    int mesh = -1;
    int subMeshIndex = -1;
    int transform = -1;
};

// Caches the offsets for the last class seen. The class pointer is the key, so if the scripting
// domain is reloaded and the class gets a new address, the offsets are read again. The statics
// have no lock, so calls must stay on one thread.
const CombineInstanceLayout& LayoutOf(MonoClass* klass)
{
    static MonoClass* s_Class = nullptr;
    static CombineInstanceLayout s_Layout;
    // A null class would match the initial s_Class and return offsets of -1. The one caller passes
    // the element class of a non-empty array, which is not null.
    if (klass != s_Class)
    {
        s_Layout.mesh = GetValueTypeFieldOffset(klass, "m_Mesh");
        s_Layout.subMeshIndex = GetValueTypeFieldOffset(klass, "m_SubMeshIndex");
        s_Layout.transform = GetValueTypeFieldOffset(klass, "m_Transform");
        // Stored after the three reads, so the cache key never names a class whose offsets are
        // still being filled in.
        s_Class = klass;
    }
    return s_Layout;
}

void Mesh_CUSTOM_CombineMeshes(MonoObject* self, MonoArray* combine, MonoBoolean mergeSubMeshes,
                               MonoBoolean useMatrices)
{
    // Resolved before the vector exists, because a raise from here would not run the vector's
    // destructor.
    Mesh& target = Receiver(self);
    std::vector<CombineInstance> instances(LengthOf(combine));
    // With nothing to combine, the array object is not inspected at all. The call to CombineMeshes
    // below still happens with an empty list.
    if (!instances.empty())
    {
        MonoClass* arrayClass = mono_object_get_class(reinterpret_cast<MonoObject*>(combine));
        const CombineInstanceLayout& layout = LayoutOf(mono_class_get_element_class(arrayClass));
        // The size comes from the runtime because it includes any padding after the last field,
        // which the three offsets cannot show.
        const int size = mono_array_element_size(arrayClass);
        for (std::size_t i = 0; i < instances.size(); ++i)
        {
            // CombineInstance is a value type, so its records lie inline in the array, size bytes
            // apart. If size is 80 and the transform offset 12, the matrix of element 2 starts 2 *
            // 80 + 12 = 172 bytes after the first element.
            const char* element = mono_array_addr_with_size(combine, size, i);
            // The field holds a reference, so what is read here is the address of the managed
            // Mesh, which the next line turns into the native one.
            MonoObject* mesh = *reinterpret_cast<MonoObject* const*>(element + layout.mesh);
            instances[i].mesh = ScriptingObjectToObject<Mesh>(mesh);
            // Copied bit for bit, so a negative index keeps its pattern.
            std::memcpy(&instances[i].subMeshIndex, element + layout.subMeshIndex, sizeof(int));
            // memcpy is needed because Matrix4x4f wants 16-byte alignment, while a field inside a
            // managed record may start at any multiple of four. A plain assignment could use
            // aligned vector loads and fault.
            std::memcpy(&instances[i].transform, element + layout.transform, sizeof(Matrix4x4f));
        }
    }
    CombineMeshes(instances, target, mergeSubMeshes != 0, useMatrices != 0);
}

MonoArray* Mesh_Get_Custom_PropBoneWeights(MonoObject* self)
{
    Mesh& mesh = Receiver(self);
    // Held by reference, since the copy into the managed array follows at once. The length is that
    // of the stored weights, not the vertex count, so a mesh without skinning gives an empty
    // array.
    const MeshArray<BoneInfluence>& skin = mesh.GetBoneWeights();
    return CreateScriptingArrayCopy(skin.data(), skin.size(),
                                    GetCommonScriptingClass(&CommonScriptingClasses::boneWeight, "BoneWeight"));
}

// The managed record has the native record's eight fields in the same order.
void Mesh_Set_Custom_PropBoneWeights(MonoObject* self, MonoArray* value)
{
    Receiver(self).SetBoneWeights(GetScriptingArrayStart<BoneInfluence>(value), LengthOf(value));
}

MonoArray* Mesh_Get_Custom_PropBindposes(MonoObject* self)
{
    Mesh& mesh = Receiver(self);
    // One matrix per bone, so the length is unrelated to the vertex count. The matrices are copied
    // in their native element order.
    const MeshArray<Matrix4x4f>& poses = mesh.GetBindposes();
    return CreateScriptingArrayCopy(poses.data(), poses.size(),
                                    GetCommonScriptingClass(&CommonScriptingClasses::matrix4x4, "Matrix4x4"));
}

void Mesh_Set_Custom_PropBindposes(MonoObject* self, MonoArray* value)
{
    Receiver(self).SetBindposes(GetScriptingArrayStart<Matrix4x4f>(value), LengthOf(value));
}

// The strings must match the managed declarations exactly. Properties appear under their accessor
// names, with get_ or set_ in front, and need a separate entry for each direction.
const ScriptingInternalCall kMeshInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.Mesh::Internal_Create", &Mesh_CUSTOM_Internal_Create),
    MakeScriptingInternalCall("TovakEngine.Mesh::Clear", &Mesh_CUSTOM_Clear),
    MakeScriptingInternalCall("TovakEngine.Mesh::get_vertices", &Mesh_Get_Custom_PropVertices),
    MakeScriptingInternalCall("TovakEngine.Mesh::set_vertices", &Mesh_Set_Custom_PropVertices),
    MakeScriptingInternalCall("TovakEngine.Mesh::get_normals", &Mesh_Get_Custom_PropNormals),
    MakeScriptingInternalCall("TovakEngine.Mesh::set_normals", &Mesh_Set_Custom_PropNormals),
    MakeScriptingInternalCall("TovakEngine.Mesh::get_tangents", &Mesh_Get_Custom_PropTangents),
    MakeScriptingInternalCall("TovakEngine.Mesh::set_tangents", &Mesh_Set_Custom_PropTangents),
    MakeScriptingInternalCall("TovakEngine.Mesh::get_uv", &Mesh_Get_Custom_PropUv),
    MakeScriptingInternalCall("TovakEngine.Mesh::set_uv", &Mesh_Set_Custom_PropUv),
    MakeScriptingInternalCall("TovakEngine.Mesh::get_uv2", &Mesh_Get_Custom_PropUv2),
    MakeScriptingInternalCall("TovakEngine.Mesh::set_uv2", &Mesh_Set_Custom_PropUv2),
    MakeScriptingInternalCall("TovakEngine.Mesh::INTERNAL_get_bounds", &Mesh_CUSTOM_INTERNAL_get_bounds),
    MakeScriptingInternalCall("TovakEngine.Mesh::INTERNAL_set_bounds", &Mesh_CUSTOM_INTERNAL_set_bounds),
    MakeScriptingInternalCall("TovakEngine.Mesh::get_colors", &Mesh_Get_Custom_PropColors),
    MakeScriptingInternalCall("TovakEngine.Mesh::set_colors", &Mesh_Set_Custom_PropColors),
    MakeScriptingInternalCall("TovakEngine.Mesh::get_colors32", &Mesh_Get_Custom_PropColors32),
    MakeScriptingInternalCall("TovakEngine.Mesh::set_colors32", &Mesh_Set_Custom_PropColors32),
    MakeScriptingInternalCall("TovakEngine.Mesh::INTERNAL_CALL_RecalculateBounds",
                              &Mesh_CUSTOM_INTERNAL_CALL_RecalculateBounds),
    MakeScriptingInternalCall("TovakEngine.Mesh::INTERNAL_CALL_RecalculateNormals",
                              &Mesh_CUSTOM_INTERNAL_CALL_RecalculateNormals),
    MakeScriptingInternalCall("TovakEngine.Mesh::Optimize", &Mesh_CUSTOM_Optimize),
    MakeScriptingInternalCall("TovakEngine.Mesh::get_triangles", &Mesh_Get_Custom_PropTriangles),
    MakeScriptingInternalCall("TovakEngine.Mesh::set_triangles", &Mesh_Set_Custom_PropTriangles),
    MakeScriptingInternalCall("TovakEngine.Mesh::GetTriangles", &Mesh_CUSTOM_GetTriangles),
    MakeScriptingInternalCall("TovakEngine.Mesh::SetTriangles", &Mesh_CUSTOM_SetTriangles),
    MakeScriptingInternalCall("TovakEngine.Mesh::SetTrianglesDontRebuildCollisionTriangles",
                              &Mesh_CUSTOM_SetTrianglesDontRebuildCollisionTriangles),
    MakeScriptingInternalCall("TovakEngine.Mesh::GetTriangleStrip", &Mesh_CUSTOM_GetTriangleStrip),
    MakeScriptingInternalCall("TovakEngine.Mesh::SetTriangleStrip", &Mesh_CUSTOM_SetTriangleStrip),
    MakeScriptingInternalCall("TovakEngine.Mesh::get_vertexCount", &Mesh_Get_Custom_PropVertexCount),
    MakeScriptingInternalCall("TovakEngine.Mesh::get_subMeshCount", &Mesh_Get_Custom_PropSubMeshCount),
    MakeScriptingInternalCall("TovakEngine.Mesh::set_subMeshCount", &Mesh_Set_Custom_PropSubMeshCount),
    MakeScriptingInternalCall("TovakEngine.Mesh::CombineMeshes", &Mesh_CUSTOM_CombineMeshes),
    MakeScriptingInternalCall("TovakEngine.Mesh::get_boneWeights", &Mesh_Get_Custom_PropBoneWeights),
    MakeScriptingInternalCall("TovakEngine.Mesh::set_boneWeights", &Mesh_Set_Custom_PropBoneWeights),
    MakeScriptingInternalCall("TovakEngine.Mesh::get_bindposes", &Mesh_Get_Custom_PropBindposes),
    MakeScriptingInternalCall("TovakEngine.Mesh::set_bindposes", &Mesh_Set_Custom_PropBindposes),
};
// Catches an entry lost or added by accident at build time. When a call is added on purpose, this
// count has to change with it.
static_assert(std::size(kMeshInternalCalls) == 36);
} // namespace

// Exposes the table without registering anything; the span stays valid because the table is
// static.
std::span<const ScriptingInternalCall> GetMeshInternalCalls()
{
    return kMeshInternalCalls;
}

// Hands the runtime the same table that the getter exposes, so the two cannot drift apart.
void RegisterMeshInternalCalls()
{
    AddScriptingInternalCalls(kMeshInternalCalls);
}
