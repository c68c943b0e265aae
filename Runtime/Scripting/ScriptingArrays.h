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
// Rectangular arrays of rank 2 and 3 without lower bounds.
MonoArray* NewScriptingArray2D(MonoClass* elementClass, size_t length0, size_t length1);
MonoArray* NewScriptingArray3D(MonoClass* elementClass, size_t length0, size_t length1, size_t length2);
