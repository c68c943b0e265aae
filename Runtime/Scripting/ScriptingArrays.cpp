/*
 * Allocates managed arrays and fills them from native memory, pointer lists, instance IDs or
 * strided channels. One-dimensional arrays come from one helper and rectangular ones from another,
 * both of which hold a MonoGCUnsafeRegion during the allocation. Value elements are written as raw
 * bytes, while references go through mono_array_setref. When an allocation gives null, nothing is
 * written and the null goes back to the caller.
 */
#include "Runtime/Scripting/ScriptingArrays.h"

#include "Runtime/Mono/MonoGCUnsafeRegion.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

#include <mono/metadata/appdomain.h>

#include <cstring>

namespace
{
// Internal calls run GC-safe, and an allocation that starts a collection there aborts the
// runtime: a large array (a whole heightmap) makes that all but certain.
MonoArray* NewArray(MonoClass* elementClass, size_t count)
{
    MonoGCUnsafeRegion region;
    return mono_array_new(mono_domain_get(), elementClass, count);
}
} // namespace

size_t GetScriptingArrayLength(MonoArray* array)
{
    return mono_array_length(array);
}

size_t GetScriptingArrayLengthOrZero(MonoArray* array)
{
    return array != nullptr ? mono_array_length(array) : 0;
}

MonoArray* CreateScriptingArrayFromPointers(void* const* pointers, size_t count, MonoClass* elementClass)
{
    MonoArray* array = NewArray(elementClass, count);
    if (array == nullptr)
        return nullptr;
    if (mono_class_is_valuetype(elementClass))
    {
        // Pointer-sized native handles stored as plain values.
        const int elementSize = mono_class_array_element_size(elementClass);
        // The smaller of the two sizes is copied, so that a write never runs into the next
        // element. With 8-byte pointers, a 4-byte element takes the first 4 bytes, and a 16-byte
        // element takes 8 and keeps the zeroes of the new array in the rest.
        const size_t copied =
            static_cast<size_t>(elementSize) < sizeof(void*) ? static_cast<size_t>(elementSize) : sizeof(void*);
        for (size_t i = 0; i < count; ++i)
            std::memcpy(mono_array_addr_with_size(array, elementSize, i), &pointers[i], copied);
        return array;
    }
    // The pointers are taken as managed objects as they stand; native objects need
    // CreateScriptingArrayOfWrappers, which looks up their wrappers first.
    for (size_t i = 0; i < count; ++i)
        mono_array_setref(array, i, static_cast<MonoObject*>(pointers[i]));
    return array;
}

MonoArray* CreateScriptingArrayOfWrappers(const std::vector<Object*>& objects, MonoClass* elementClass)
{
    MonoArray* array = NewArray(elementClass, objects.size());
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < objects.size(); ++i)
        mono_array_setref(array, i, ToMonoObject(GetOrCreateScriptingWrapper(objects[i])));
    return array;
}

MonoArray* CreateScriptingArrayCopy(const void* source, size_t count, MonoClass* elementClass)
{
    // Zeroing the count before the allocation gives the caller an empty array rather than null,
    // and the copy below is never reached with a null source.
    if (source == nullptr)
        count = 0;
    MonoArray* array = NewArray(elementClass, count);
    if (array == nullptr || count == 0)
        return array;
    const int elementSize = mono_class_array_element_size(elementClass);
    // A raw copy tells the collector nothing about references, so the element class must hold
    // none, and its managed layout must match the source. Three 12-byte elements copy 36 bytes.
    std::memcpy(mono_array_addr_with_size(array, elementSize, 0), source, count * static_cast<size_t>(elementSize));
    return array;
}

MonoArray* CreateScriptingArrayFromChannel(const void* source, size_t count, MonoClass* elementClass,
                                           size_t sourceStride)
{
    if (source == nullptr)
        count = 0;
    MonoArray* array = NewArray(elementClass, count);
    if (array == nullptr || count == 0)
        return array;
    const int elementSize = mono_class_array_element_size(elementClass);
    char* out = mono_array_addr_with_size(array, elementSize, 0);
    const char* in = static_cast<const char*>(source);
    // With a 12-byte element and a stride of 32, element 2 is read at byte 64 and written at byte
    // 24. The source must be readable up to (count - 1) * sourceStride plus one element.
    for (size_t i = 0; i < count; ++i)
        std::memcpy(out + i * static_cast<size_t>(elementSize), in + i * sourceStride, static_cast<size_t>(elementSize));
    return array;
}

MonoArray* CreateScriptingObjectArrayFromPPtrs(const std::vector<int>& instanceIDs, int classID)
{
    // Without a wrapper class the array cannot be typed, so the result is null even for an empty
    // ID list.
    MonoClass* elementClass = GetScriptingClassForClassID(classID);
    if (elementClass == nullptr)
        return nullptr;
    MonoArray* array = NewArray(elementClass, instanceIDs.size());
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < instanceIDs.size(); ++i)
        mono_array_setref(array, i, GetScriptingWrapperForInstanceID(instanceIDs[i]));
    return array;
}

namespace
{
MonoArray* NewRectangularArray(MonoClass* elementClass, uintptr_t* lengths, int rank)
{
    // mono_array_new_full wants the class of the array itself, not of its elements, and reads one
    // length per dimension, so lengths must hold rank entries.
    MonoClass* arrayClass = mono_array_class_get(elementClass, static_cast<uint32_t>(rank));
    MonoGCUnsafeRegion region;
    return mono_array_new_full(mono_domain_get(), arrayClass, lengths, nullptr);
}
} // namespace

MonoArray* NewScriptingArray2D(MonoClass* elementClass, size_t length0, size_t length1)
{
    // Managed rectangular arrays are stored row by row: element [i, j] lies at index i * length1 +
    // j, so length1 is the dimension that runs fastest.
    uintptr_t lengths[] = {length0, length1};
    return NewRectangularArray(elementClass, lengths, 2);
}

MonoArray* NewScriptingArray3D(MonoClass* elementClass, size_t length0, size_t length1, size_t length2)
{
    uintptr_t lengths[] = {length0, length1, length2};
    return NewRectangularArray(elementClass, lengths, 3);
}
