/*
 * Serves the two steps of static batching called from scripts: one merges the vertices of many
 * meshes into a new mesh, the other fills in that mesh's indices. Both receive managed arrays of
 * structs, which RecordArray and ReadField decode into native instance vectors by asking the
 * runtime for field offsets and element size. The combiner functions then do the work on those
 * vectors. The vertex step has to come first, because its returned mesh is the target of the index
 * step.
 */
#include "Runtime/ExportGenerated/StaticBatchingUtilityBindings.h"

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingClassUtility.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The managed records hold references, which are pointer-sized here: every field is read at the
// offset and element size the runtime reports.
struct RecordArray
{
    // For a null array the class stays null and the element size 0, so Element and Offset may be
    // used only once Size() is known to be above zero.
    MonoArray* array = nullptr;
    MonoClass* elementClass = nullptr;
    int elementSize = 0;

    explicit RecordArray(MonoArray* records) : array(records)
    {
        if (array == nullptr)
            return;
        MonoClass* arrayClass = mono_object_get_class(reinterpret_cast<MonoObject*>(array));
        elementClass = mono_class_get_element_class(arrayClass);
        // This is the stride Element uses. It comes from the array class, so padding and pointer
        // width are already counted.
        elementSize = mono_array_element_size(arrayClass);
    }
    std::size_t Size() const { return GetScriptingArrayLengthOrZero(array); }
    const char* Element(std::size_t i) const { return mono_array_addr_with_size(array, elementSize, i); }
    // The result is applied straight to an element's address, so it has to be an offset inside the
    // bare struct, without an object header.
    int Offset(const char* field) const { return GetValueTypeFieldOffset(elementClass, field); }
};

// A negative offset marks a field that was not found and yields a zeroed value: 0, null or an
// all-zero matrix. The bytes are copied with memcpy, so T must be trivially copyable and the
// address needs no particular alignment.
template <class T>
T ReadField(const char* element, int offset)
{
    T value{};
    if (offset >= 0)
        std::memcpy(&value, element + offset, sizeof(T));
    return value;
}

// The field holds a managed reference, so the pointer is read first and then resolved to the
// native mesh. A missing field passes null on to that lookup.
Mesh* ReadMesh(const char* element, int offset)
{
    return ScriptingObjectToObject<Mesh>(ReadField<MonoObject*>(element, offset));
}

std::vector<MeshInstance> ReadMeshInstances(MonoArray* array)
{
    const RecordArray records(array);
    // Leaving on empty is required before the offset lookups below: a null array gives size 0 and
    // has no element class to ask.
    std::vector<MeshInstance> instances(records.Size());
    if (instances.empty())
        return instances;
    // Offsets are the same for the whole array, so the lookups by name are done once and not per
    // element.
    const int mesh = records.Offset("mesh");
    const int transform = records.Offset("transform");
    const int tiling = records.Offset("lightmapTilingOffset");
    for (std::size_t i = 0; i < instances.size(); ++i)
    {
        const char* element = records.Element(i);
        instances[i].mesh = ReadMesh(element, mesh);
        instances[i].matrix = ReadField<Matrix4x4f>(element, transform);
        instances[i].lightmapTilingOffset = ReadField<Vector4f>(element, tiling);
    }
    return instances;
}

std::vector<SubMeshInstance> ReadSubMeshInstances(MonoArray* array)
{
    const RecordArray records(array);
    std::vector<SubMeshInstance> instances(records.Size());
    if (instances.empty())
        return instances;
    // These strings are the managed field names; one that does not match leaves its member zeroed
    // in all records, with no error raised here.
    const int mesh = records.Offset("mesh");
    const int vertexOffset = records.Offset("vertexOffset");
    const int subMeshIndex = records.Offset("subMeshIndex");
    const int flipsWinding = records.Offset("flipsWinding");
    for (std::size_t i = 0; i < instances.size(); ++i)
    {
        const char* element = records.Element(i);
        instances[i].mesh = ReadMesh(element, mesh);
        instances[i].vertexOffset = ReadField<int>(element, vertexOffset);
        instances[i].subMeshIndex = ReadField<int>(element, subMeshIndex);
        // The managed bool is one byte wide, so it is read as MonoBoolean and then reduced to true
        // or false.
        instances[i].flipWinding = ReadField<MonoBoolean>(element, flipsWinding) != 0;
    }
    return instances;
}

// Returns the wrapper of a newly made mesh, or null when the batch is refused or the mesh cannot
// be created; the script side has to handle null.
MonoObject* StaticBatchingUtility_CUSTOM_InternalCombineVertices(MonoArray* meshes, MonoString* meshName)
{
    const std::vector<MeshInstance> instances = ReadMeshInstances(meshes);
    // Checked before the mesh is made, so a refused batch leaves nothing behind.
    if (!CheckStaticBatchVertices(instances))
        return nullptr;
    Mesh* combined = CreateMeshFromCode(0);
    if (combined == nullptr)
        return nullptr;
    CombineMeshVerticesForStaticBatching(instances, ScriptingStringToStdString(meshName), *combined);
    return ToMonoObject(GetOrCreateScriptingWrapper(combined));
}

void StaticBatchingUtility_CUSTOM_InternalCombineIndices(MonoArray* submeshes, MonoBoolean generateTriangleStrips,
                                                         MonoObject* combinedMesh)
{
    // The target is resolved before the records are decoded. If its native mesh is gone, an error
    // is logged and nothing is combined; no exception reaches the script.
    Mesh* target = ScriptingObjectToObject<Mesh>(combinedMesh);
    if (target == nullptr)
    {
        ErrorString(kStaticBatchMeshGone);
        return;
    }
    CombineMeshIndicesForStaticBatching(ReadSubMeshInstances(submeshes), generateTriangleStrips != 0, *target);
}

const ScriptingInternalCall kStaticBatchingUtilityInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.StaticBatchingUtility::InternalCombineVertices",
                              &StaticBatchingUtility_CUSTOM_InternalCombineVertices),
    MakeScriptingInternalCall("TovakEngine.StaticBatchingUtility::InternalCombineIndices",
                              &StaticBatchingUtility_CUSTOM_InternalCombineIndices),
};
// Keeps the table at its two entries; a third fails to compile until the count is raised.
static_assert(std::size(kStaticBatchingUtilityInternalCalls) == 2);
} // namespace

// Views the same constant table that the register function below passes on, so the two cannot
// disagree.
std::span<const ScriptingInternalCall> GetStaticBatchingUtilityInternalCalls()
{
    return kStaticBatchingUtilityInternalCalls;
}

void RegisterStaticBatchingUtilityInternalCalls()
{
    AddScriptingInternalCalls(kStaticBatchingUtilityInternalCalls);
}
