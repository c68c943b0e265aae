#pragma once

// Strong GC handles that keep managed objects alive for as long as a test uses them. Once the
// engine destroys an object it drops its own handle to the wrapper; a test that goes on calling
// the wrapper must hold one itself, or only a conservative stack slot keeps it from the collector.

#include <mono/metadata/object.h>

#include <cstdint>
#include <vector>

class ManagedPins
{
public:
    ManagedPins() = default;
    ManagedPins(const ManagedPins&) = delete;
    ManagedPins& operator=(const ManagedPins&) = delete;
    ~ManagedPins()
    {
        for (uint32_t handle : m_Handles)
            mono_gchandle_free(handle);
    }

    // Returns the object, now held until this set is gone.
    template <class T>
    T* Hold(T* object)
    {
        if (object != nullptr)
            m_Handles.push_back(mono_gchandle_new(reinterpret_cast<MonoObject*>(object), false));
        return object;
    }

private:
    std::vector<uint32_t> m_Handles;
};
