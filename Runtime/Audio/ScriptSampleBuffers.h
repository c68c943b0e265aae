#pragma once

#include <cstdint>
#include <memory>

typedef struct _MonoArray MonoArray;

// The float arrays the kit's threads hand to managed code: one for script-fed clips, one for
// script audio filters. Each is a System.Single array of the current domain, pinned by a GC
// handle. Asking with a count rewrites the array's visible length without reallocating.
class ScriptSampleBuffers
{
public:
    static constexpr int kClipArrayLength = 4096;

    // Null without a running scripting domain, or when the host's array layout is not the one
    // the length rewrite expects.
    static std::unique_ptr<ScriptSampleBuffers> Create(int clipCount, int filterCount);
    ~ScriptSampleBuffers();
    ScriptSampleBuffers(const ScriptSampleBuffers&) = delete;
    ScriptSampleBuffers& operator=(const ScriptSampleBuffers&) = delete;

    // The array with its visible length set to `count`, at most the allocated count.
    MonoArray* GetClipArray(int count) { return Resize(m_Clip, count); }
    MonoArray* GetFilterArray(int count) { return Resize(m_Filter, count); }
    int GetClipAllocated() const { return m_Clip.allocated; }
    int GetFilterAllocated() const { return m_Filter.allocated; }

private:
    struct Buffer
    {
        MonoArray* array = nullptr;
        uint32_t handle = 0;
        int allocated = 0;
    };
    ScriptSampleBuffers() = default;
    static bool Make(Buffer& buffer, int count);
    static MonoArray* Resize(Buffer& buffer, int count);

    Buffer m_Clip;
    Buffer m_Filter;
};
