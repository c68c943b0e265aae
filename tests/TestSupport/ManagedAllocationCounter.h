#pragma once

// Counts the managed allocations of the calling thread through the runtime's profiler interface.
// The class library's GC.GetAllocatedBytesForCurrentThread answers 0 on this runtime, whatever
// was allocated. Counting must be switched on before the runtime starts (the JIT then leaves its
// inline allocators, so every allocation pays for a call): a program that wants it defines one
// ManagedAllocationCounter at namespace scope, which static initialisation runs before anything
// starts the runtime. Managed code reads the count through the internal call it names.

#include <mono/metadata/object.h>
#include <mono/metadata/profiler.h>

#include <cstdint>

#include "tests/TestSupport/MonoTestRuntime.h"

class ManagedAllocationCounter
{
public:
    // internalCallName: "Class::Method" of a static extern long method() that answers the bytes.
    explicit ManagedAllocationCounter(const char* internalCallName)
        : m_Call(internalCallName, reinterpret_cast<const void*>(&ManagedBytes))
    {
        MonoProfilerHandle handle = mono_profiler_create(nullptr);
        EnabledFlag() = mono_profiler_enable_allocations() != 0;
        mono_profiler_set_gc_allocation_callback(handle, &OnAllocation);
    }

    // False when the runtime had already started, so nothing is counted.
    static bool Enabled()
    {
        return EnabledFlag();
    }

    static std::int64_t BytesOnThisThread()
    {
        return ThreadBytes();
    }

    static std::int64_t ObjectsOnThisThread()
    {
        return ThreadObjects();
    }

private:
    static bool& EnabledFlag()
    {
        static bool enabled = false;
        return enabled;
    }
    static std::int64_t& ThreadBytes()
    {
        static thread_local std::int64_t bytes = 0;
        return bytes;
    }
    static std::int64_t& ThreadObjects()
    {
        static thread_local std::int64_t objects = 0;
        return objects;
    }

    static void OnAllocation(MonoProfiler*, MonoObject* object)
    {
        ThreadBytes() += mono_object_get_size(object);
        ++ThreadObjects();
    }

    static std::int64_t ManagedBytes()
    {
        return ThreadBytes();
    }

    MonoTestRuntime::InternalCall m_Call;
};
