#include "Runtime/Audio/ScriptSampleBuffers.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstring>

namespace
{
// The array's length word sits right before its first element on this host's runtime.
uintptr_t* LengthWord(MonoArray* array)
{
    char* data = mono_array_addr_with_size(array, 4, 0);
    return reinterpret_cast<uintptr_t*>(data - sizeof(uintptr_t));
}
} // namespace

std::unique_ptr<ScriptSampleBuffers> ScriptSampleBuffers::Create(int clipCount, int filterCount)
{
    if (mono_domain_get() == nullptr)
        return nullptr;
    std::unique_ptr<ScriptSampleBuffers> buffers(new ScriptSampleBuffers());
    if (!Make(buffers->m_Clip, clipCount) || !Make(buffers->m_Filter, filterCount))
        return nullptr;
    return buffers;
}

bool ScriptSampleBuffers::Make(Buffer& buffer, int count)
{
    if (count <= 0)
        count = 1;
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_single_class(), static_cast<uintptr_t>(count));
    if (array == nullptr)
        return false;
    buffer.handle = mono_gchandle_new(reinterpret_cast<MonoObject*>(array), 1);
    buffer.array = array;
    buffer.allocated = count;
    // Check once that the word before the data is the length the runtime reads.
    uintptr_t* word = LengthWord(array);
    const uintptr_t saved = *word;
    *word = static_cast<uintptr_t>(count > 1 ? count - 1 : count);
    const bool matches = mono_array_length(array) == *word;
    *word = saved;
    return matches && saved == static_cast<uintptr_t>(count);
}

MonoArray* ScriptSampleBuffers::Resize(Buffer& buffer, int count)
{
    if (buffer.array == nullptr)
        return nullptr;
    if (count < 0)
        count = 0;
    if (count > buffer.allocated)
        count = buffer.allocated;
    uintptr_t* word = LengthWord(buffer.array);
    if (*word != static_cast<uintptr_t>(count))
        *word = static_cast<uintptr_t>(count);
    return buffer.array;
}

ScriptSampleBuffers::~ScriptSampleBuffers()
{
    // The arrays go back to their full length before the collector may see them freed.
    for (Buffer* buffer : {&m_Clip, &m_Filter})
    {
        if (buffer->array == nullptr)
            continue;
        *LengthWord(buffer->array) = static_cast<uintptr_t>(buffer->allocated);
        mono_gchandle_free(buffer->handle);
    }
}
