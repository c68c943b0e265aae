#pragma once

#include "Runtime/Allocator/MemoryLabel.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/TLSAllocator.h"

#include <cstddef>
#include <cstdint>
#include <string>

class BaseAllocator;

// Options bit 0: the call may return null without an out-of-memory report.
enum AllocateOptions
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1,
};

constexpr int kMaxAllocators = 16;
constexpr uint32_t kMainThreadTempAllocatorSize = 256 * 1024;
constexpr uint32_t kThreadTempAllocatorSize = 128 * 1024;

// Owns the allocators and the table that routes each label to one of them.
class MemoryManager
{
public:
    MemoryManager();

    void* Allocate(size_t size, int alignment, MemoryLabel label, int options = 0,
                   const char* file = nullptr, int line = 0);
    void* Reallocate(void* ptr, size_t size, int alignment, MemoryLabel label, int options = 0,
                     const char* file = nullptr, int line = 0);
    void Deallocate(void* ptr, MemoryLabel label);

    BaseAllocator* GetAllocator(MemoryLabel label);
    BaseAllocator* FindOwningAllocator(const void* ptr);

    void CreateThreadStackAllocator(uint32_t stackSize);
    void ReleaseThreadStackAllocator();
    // The calling thread's stack allocator, or null.
    StackAllocator* GetThreadStackAllocator();

    void OnFrameEnd() {}

    int GetAllocatorCount() const { return m_AllocatorCount; }
    BaseAllocator* GetAllocatorAt(int index) const { return m_Allocators[index]; }

    void AppendMemoryOverview(std::string& text, MemoryLabel label);

private:
    void FillLabelTable();

    TLSAllocator<StackAllocator>* m_TempAllocator;
    BaseAllocator* m_Allocators[kMaxAllocators];
    int m_AllocatorCount;
    BaseAllocator* m_LabelAllocators[kMemLabelCount];
    // Custom labels would be looked up in a map here; nothing registers one, so the lookup
    // always answers null.
};

// Builds the manager in its static area; GetMemoryManager calls it once.
MemoryManager* CreateMemoryManager();

// Inline: every labelled allocation and free starts here.
inline MemoryManager& GetMemoryManager()
{
    static MemoryManager* s_Manager = CreateMemoryManager();
    return *s_Manager;
}

// Temporary labels on a thread with a stack allocator are served inline: a bump and a pop in the
// thread's own block. Everything else goes through the memory manager.
inline void* AllocateWithLabel(size_t size, int alignment, MemoryLabel label, int options = 0,
                               const char* file = nullptr, int line = 0)
{
    if (IsTempLabel(label) && size != 0)
    {
        if (StackAllocator* stack = TLSAllocator<StackAllocator>::Current())
        {
            if (void* ptr = stack->TryAllocate(size, alignment))
                return ptr;
        }
    }
    return GetMemoryManager().Allocate(size, alignment, label, options, file, line);
}

inline void FreeWithLabel(void* ptr, MemoryLabel label)
{
    if (IsTempLabel(label))
    {
        if (StackAllocator* stack = TLSAllocator<StackAllocator>::Current())
        {
            if (stack->TryDeallocateTop(ptr))
                return;
        }
    }
    GetMemoryManager().Deallocate(ptr, label);
}

inline void FreeWithLabel(void* ptr, MemoryLabel label, const char*, int)
{
    FreeWithLabel(ptr, label);
}

void* MallocWithLabel(size_t size, MemoryLabel label, const char* file = nullptr, int line = 0);
void* ReallocateWithLabel(void* ptr, size_t size, int alignment, MemoryLabel label, int options = 0,
                          const char* file = nullptr, int line = 0);

void ReportOutOfMemory(size_t size, int alignment, MemoryLabel label, int line, const char* file);

#define TOVAK_MALLOC(label, size) MallocWithLabel((size), (label), __FILE__, __LINE__)
#define TOVAK_MALLOC_ALIGNED(label, size, align) \
    AllocateWithLabel((size), (align), (label), 0, __FILE__, __LINE__)
#define TOVAK_REALLOC(label, ptr, size) ReallocateWithLabel((ptr), (size), 16, (label), 0, __FILE__, __LINE__)
#define TOVAK_FREE(label, ptr) FreeWithLabel((ptr), (label))
