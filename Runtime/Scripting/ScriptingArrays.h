#pragma once

#include "Runtime/BaseClasses/Object.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstddef>
#include <vector>

// Managed arrays made and read by the bindings.
// Element count; the array must not be null.
size_t GetScriptingArrayLength(MonoArray* array);
size_t GetScriptingArrayLengthOrZero(MonoArray* array);
// The pointers in order. For reference element classes each element is stored through the
// runtime's array store (the collector has to see every reference written into managed memory);
// for value element classes the pointers are the bytes stored.
MonoArray* CreateScriptingArrayFromPointers(void* const* pointers, size_t count, MonoClass* elementClass);
// Element i is the wrapper of object i (null where an object has none).
MonoArray* CreateScriptingArrayOfWrappers(const std::vector<Object*>& objects, MonoClass* elementClass);
// A new array of count elements (none when source is null) filled by one block copy of count
// elements of the element class's size.
MonoArray* CreateScriptingArrayCopy(const void* source, size_t count, MonoClass* elementClass);
// The same, element i copied from source + i * sourceStride (vertex channels).
MonoArray* CreateScriptingArrayFromChannel(const void* source, size_t count, MonoClass* elementClass,
                                           size_t sourceStride);
// Element i is the wrapper of the object instanceIDs[i] names (loaded when persistent), null where
// it no longer exists; the element class is the wrapper class of the class ID.
MonoArray* CreateScriptingObjectArrayFromPPtrs(const std::vector<int>& instanceIDs, int classID);
// The first element of a value-type array, read and written in place (the collector does not move
// arrays); null for a null or empty array.
template <class T>
T* GetScriptingArrayStart(MonoArray* array)
{
    if (array == nullptr || mono_array_length(array) == 0)
        return nullptr;
    return reinterpret_cast<T*>(mono_array_addr_with_size(array, static_cast<int>(sizeof(T)), 0));
}
// Rectangular arrays of rank 2 and 3 without lower bounds.
MonoArray* NewScriptingArray2D(MonoClass* elementClass, size_t length0, size_t length1);
MonoArray* NewScriptingArray3D(MonoClass* elementClass, size_t length0, size_t length1, size_t length2);
