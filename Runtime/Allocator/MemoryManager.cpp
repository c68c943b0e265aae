/*
 * Routes labelled allocations, and the global operator new and delete, to a fixed set of
 * allocators. FillLabelTable maps labels to them and mirrors the default allocators in
 * s_LabelDefaults, which Allocate and Deallocate try first; temporary labels go to the calling
 * thread's stack, the rest through GetAllocator. Frees and reallocations treat the label as a hint
 * and search by ownership when it misses. The manager must be built without the heap, whose entry
 * points need it finished. A failed Allocate ends in ReportOutOfMemory unless the options suppress
 * it.
 */
#include "Runtime/Allocator/MemoryManager.h"

#include "Runtime/Allocator/BulkAllocation.h"
#include "Runtime/Allocator/IphoneNewLabelAllocator.h"
#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/TLSAllocator.h"
#include "Runtime/Allocator/TovakDefaultAllocator.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace
{
using DefaultAllocator = TovakDefaultAllocator<LowLevelAllocator>;
using TempAllocator = TLSAllocator<StackAllocator>;

// The manager and its first allocators cannot come from the heap, whose entry points route
// through them: they live in a static area handed out in 16-byte steps.
constexpr size_t kStaticAreaSize = 1024 + sizeof(MemoryManager) + sizeof(TempAllocator) +
                                   4 * sizeof(DefaultAllocator) + sizeof(IphoneNewLabelAllocator);
alignas(16) unsigned char s_StaticArea[kStaticAreaSize];
// Constant initialisation sets this before any constructor runs, so a global object that allocates
// during start-up can already trigger the building of the manager.
size_t s_StaticAreaUsed = 0;

// Bumps an offset and never gives space back. Sizes round up to 16 so that the next object stays
// aligned: 40 bytes advance the offset by (40 + 15) & ~15 = 48. Overrunning the area aborts before
// anything is constructed there.
void* StaticAlloc(size_t size)
{
    void* p = s_StaticArea + s_StaticAreaUsed;
    s_StaticAreaUsed += (size + 15) & ~size_t(15);
    if (s_StaticAreaUsed > kStaticAreaSize)
        abort();
    return p;
}

template <class T, class... Args>
T* StaticNew(Args... args)
{
    return new (StaticAlloc(sizeof(T))) T(args...);
}


// Beside the manager's label table: the default allocator serving each label whatever the
// thread (null elsewhere), which the labelled hot path calls directly. Filled with the table.
DefaultAllocator* s_LabelDefaults[kMemLabelCount];

// Slots in m_Allocators, where slot 0 is the temporary allocator. Of these five, all but
// kNewDeleteIndex hold a DefaultAllocator, and the casts in FillLabelTable and
// AllocateBulkWithLabel depend on that.
constexpr int kDefaultIndex = 1;
constexpr int kNewDeleteIndex = 2;
constexpr int kGameObjectIndex = 3;
constexpr int kGfxIndex = 4;
constexpr int kProfilerIndex = 5;
} // namespace

MemoryManager* CreateMemoryManager()
{
    return new (StaticAlloc(sizeof(MemoryManager))) MemoryManager();
}

MemoryManager::MemoryManager()
{
    // Construction order is the search order for foreign pointers.
    m_TempAllocator = StaticNew<TempAllocator>();
    m_Allocators[0] = m_TempAllocator;
    m_Allocators[kDefaultIndex] = StaticNew<DefaultAllocator>("ALLOC_DEFAULT");
    m_Allocators[kNewDeleteIndex] = StaticNew<IphoneNewLabelAllocator>();
    m_Allocators[kGameObjectIndex] = StaticNew<DefaultAllocator>("ALLOC_GAMEOBJECT");
    m_Allocators[kGfxIndex] = StaticNew<DefaultAllocator>("ALLOC_GFX");
    m_Allocators[kProfilerIndex] = StaticNew<DefaultAllocator>("ALLOC_PROFILER");
    m_AllocatorCount = 6;
    // GetAllocatorAt checks no range, so slots past the count must read as null and not as
    // garbage.
    for (int i = m_AllocatorCount; i < kMaxAllocators; ++i)
        m_Allocators[i] = nullptr;
    FillLabelTable();
}

void MemoryManager::FillLabelTable()
{
    // The broad split comes first: labels below kMemLabelSeparator go to the default heap, the
    // rest to the temporary allocator. The assignments below overwrite single entries and so must
    // follow it.
    for (int label = 0; label < kMemLabelCount; ++label)
        m_LabelAllocators[label] = label < kMemLabelSeparator ? m_Allocators[kDefaultIndex] : m_TempAllocator;
    m_LabelAllocators[kMemNewDelete] = m_Allocators[kNewDeleteIndex];
    for (MemoryLabel label : {kMemDynamicGeometry, kMemVertexData, kMemImmediateGeometry, kMemGeometry,
                              kMemBatchedGeometry, kMemTexture})
        m_LabelAllocators[label] = m_Allocators[kGfxIndex];
    m_LabelAllocators[kMemBaseObject] = m_Allocators[kGameObjectIndex];
    for (MemoryLabel label : {kMemProfiler, kMemMemoryProfiler, kMemMemoryProfilerString})
        m_LabelAllocators[label] = m_Allocators[kProfilerIndex];
    // Derived from the finished table, so the two agree; a later change to a label's allocator
    // must refresh this as well. Labels served by the temporary or new-delete allocator stay null.
    for (int label = 0; label < kMemLabelCount; ++label)
    {
        s_LabelDefaults[label] = nullptr;
        for (int index : {kDefaultIndex, kGameObjectIndex, kGfxIndex, kProfilerIndex})
            if (m_LabelAllocators[label] == m_Allocators[index])
                s_LabelDefaults[label] = static_cast<DefaultAllocator*>(m_Allocators[index]);
    }
}

// Answers the temporary allocator only when this thread has a stack with a real block. A stack
// that could not get its block reports 0 reserved bytes and, like a thread with no stack, is
// replaced by the allocator of kMemDefault.
BaseAllocator* MemoryManager::GetAllocator(MemoryLabel label)
{
    if (label < 0 || label >= kMemLabelCount)
        return nullptr; // custom labels: no allocator is ever registered for them
    BaseAllocator* allocator = m_LabelAllocators[label];
    if (allocator != m_TempAllocator)
        return allocator;
    StackAllocator* stack = TempAllocator::Current();
    if (stack && stack->GetReservedBytes() != 0)
        return m_TempAllocator;
    return m_LabelAllocators[kMemDefault];
}

size_t AllocateBulkWithLabel(size_t size, MemoryLabel label, void** blocks, size_t count)
{
    MemoryManager& manager = GetMemoryManager();
    BaseAllocator* allocator = manager.GetAllocator(label);
    if (allocator == nullptr)
        return 0;
    // The comparison establishes the concrete type before the cast. The temporary and new-delete
    // allocators match no slot here and end in 0.
    for (int index : {kDefaultIndex, kGameObjectIndex, kGfxIndex, kProfilerIndex})
        if (allocator == manager.GetAllocatorAt(index))
            return static_cast<DefaultAllocator*>(allocator)->AllocateBulk(size, 16, blocks, count);
    return 0;
}

// Returns the first allocator, in slot order, that claims the pointer, or null. Each miss costs
// one more ownership test, so callers try the label's allocator first.
BaseAllocator* MemoryManager::FindOwningAllocator(const void* ptr)
{
    for (int i = 0; i < m_AllocatorCount; ++i)
        if (m_Allocators[i]->OwnsPointer(ptr))
            return m_Allocators[i];
    return nullptr;
}

// Size 0 gives null without a report, whatever the options. The label is range-checked before it
// indexes s_LabelDefaults; one outside the range gets no allocator and takes the out-of-memory
// path.
void* MemoryManager::Allocate(size_t size, int alignment, MemoryLabel label, int options, const char* file, int line)
{
    if (size == 0)
        return nullptr;
    void* ptr;
    DefaultAllocator* labelDefault = label >= 0 && label < kMemLabelCount ? s_LabelDefaults[label] : nullptr;
    if (labelDefault)
    {
        ptr = labelDefault->Allocate(size, alignment);
        if (!ptr && !(options & kAllocateOptionReturnNullIfOutOfMemory))
            ReportOutOfMemory(size, alignment, label, line, file);
        return ptr;
    }
    // Temporary work memory is the hot path: straight to this thread's stack.
    StackAllocator* stack = IsTempLabel(label) ? TempAllocator::Current() : nullptr;
    if (stack && stack->GetReservedBytes() != 0)
    {
        ptr = stack->Allocate(size, alignment);
    }
    else
    {
        BaseAllocator* allocator = GetAllocator(label);
        ptr = allocator ? allocator->Allocate(size, alignment) : nullptr;
    }
    if (!ptr && !(options & kAllocateOptionReturnNullIfOutOfMemory))
        ReportOutOfMemory(size, alignment, label, line, file);
    return ptr;
}

// For a null ptr the label picks the allocator. An existing block is resized by the allocator that
// owns it, even when the label names another one.
void* MemoryManager::Reallocate(void* ptr, size_t size, int alignment, MemoryLabel label, int options,
                                const char* file, int line)
{
    BaseAllocator* allocator = GetAllocator(label);
    if (ptr && !(allocator && allocator->OwnsPointer(ptr)))
    {
        allocator = FindOwningAllocator(ptr);
        if (!allocator)
            return realloc(ptr, size);
    }
    void* result = allocator ? allocator->Reallocate(ptr, size, alignment) : nullptr;
    if (!result && !(options & kAllocateOptionReturnNullIfOutOfMemory))
        ReportOutOfMemory(size, alignment, label, line, file);
    return result;
}

void MemoryManager::Deallocate(void* ptr, MemoryLabel label)
{
    if (!ptr)
        return;
    DefaultAllocator* labelDefault = label >= 0 && label < kMemLabelCount ? s_LabelDefaults[label] : nullptr;
    if (labelDefault)
    {
        if (labelDefault->DeallocateIfOwned(ptr))
            return;
    }
    else
    {
        StackAllocator* stack = IsTempLabel(label) ? TempAllocator::Current() : nullptr;
        if (stack && stack->GetReservedBytes() != 0 && stack->OwnsPointer(ptr))
        {
            stack->Deallocate(ptr);
            return;
        }
        BaseAllocator* allocator = GetAllocator(label);
        if (allocator && allocator->DeallocateIfOwned(ptr))
            return;
    }
    // Reached when the label does not lead to the owner, for example when the default heap served
    // a temporary label before CreateThreadStackAllocator gave this thread a stack. A pointer that
    // nobody claims is taken for a C library block.
    BaseAllocator* owner = FindOwningAllocator(ptr);
    if (owner)
        owner->Deallocate(ptr);
    else
        free(ptr);
}

// A second call on the same thread keeps the existing stack and ignores stackSize. The object
// itself comes from operator new under kMemNewDelete, not from a stack block.
void MemoryManager::CreateThreadStackAllocator(uint32_t stackSize)
{
    if (TempAllocator::Current())
        return;
    TempAllocator::SetCurrent(new StackAllocator(stackSize, "ALLOC_TEMP_THREAD"));
}

void MemoryManager::ReleaseThreadStackAllocator()
{
    // The thread's pointer is cleared before the delete, so temporary labels resolve to the heap
    // from then on and cannot reach a stack being destroyed. The block goes with the object, so
    // temporary allocations inside it must be finished by now.
    StackAllocator* stack = TempAllocator::Current();
    TempAllocator::SetCurrent(nullptr);
    delete stack;
}

StackAllocator* MemoryManager::GetThreadStackAllocator()
{
    return TempAllocator::Current();
}

void MemoryManager::AppendMemoryOverview(std::string& text, MemoryLabel label)
{
    constexpr int kSizeClasses = 30;
    char line[512];
    text += "Memory overview\n\n";
    BaseAllocator* serving = GetAllocator(label);
    for (int i = 0; i < m_AllocatorCount; ++i)
    {
        BaseAllocator* allocator = m_Allocators[i];
        snprintf(line, sizeof(line), "\n[ %s ] used: %uB | peak: %uB | reserved: %uB \n", allocator->GetName(),
                 allocator->GetUsedBytes(), allocator->GetPeakUsedBytes(), allocator->GetReservedBytes());
        text += line;
        if (allocator != serving)
            continue;
        // Zeroed because BaseAllocator's fill methods write nothing; an allocator that keeps them
        // gets the heading and no rows.
        uint32_t used[kSizeClasses] = {};
        uint32_t freeCounts[kSizeClasses] = {};
        allocator->FillSizeClassUsedCounts(used, kSizeClasses);
        allocator->FillSizeClassFreeCounts(freeCounts, kSizeClasses);
        snprintf(line, sizeof(line), "%-15s|%10s|%10s|\n", "Size", "Num Used", "Num Free");
        text += line;
        for (int j = 0; j < kSizeClasses - 1; ++j)
        {
            if (!used[j] && !freeCounts[j])
                continue;
            // Class j spans 2^j to 2^(j+1) - 1 bytes, so j = 4 prints as 16-31.
            snprintf(line, sizeof(line), "%7u-%-7u|%10u|%10u|\n", 1u << j, (1u << (j + 1)) - 1, used[j],
                     freeCounts[j]);
            text += line;
        }
    }
}

void ReportOutOfMemory(size_t size, int alignment, MemoryLabel label, int line, const char* file)
{
    constexpr size_t kLineBufferSize = 10240;
    char buffer[kLineBufferSize];
    std::string text;
    text.reserve(30720);
    text += "Could not allocate memory: System out of memory!\n";
    snprintf(buffer, sizeof(buffer), "Trying to allocate: %uB with %d alignment. MemoryLabel: %s\n",
             static_cast<unsigned>(size), alignment, GetMemoryLabelName(label));
    text += buffer;
    snprintf(buffer, sizeof(buffer), "Allocation happend at: Line:%d in %s\n", line, file ? file : "");
    text += buffer;
    GetMemoryManager().AppendMemoryOverview(text, label);
    // The console comes first, so the text is out even if the fatal message does not return.
    ConsolePrintf("%s", text.c_str());
    LogMessage(text.c_str(), 0, TOVAK_FILE, __LINE__, kLogModeFatal);
}

void* MallocWithLabel(size_t size, MemoryLabel label, const char* file, int line)
{
    return GetMemoryManager().Allocate(size, 16, label, 0, file, line);
}

void* ReallocateWithLabel(void* ptr, size_t size, int alignment, MemoryLabel label, int options, const char* file,
                          int line)
{
    return GetMemoryManager().Reallocate(ptr, size, alignment, label, options, file, line);
}

// The engine's global operator new and delete: every plain C++ allocation is labelled NewDelete.
namespace
{
// Allocate answers null for size 0, but operator new owes its caller a usable address, hence the 4
// bytes. The file argument carries the operator's name into the out-of-memory report, as the
// caller's source position is not known here.
void* OperatorNew(size_t size, size_t alignment, const char* file)
{
    if (size == 0)
        size = 4;
    return GetMemoryManager().Allocate(size, static_cast<int>(alignment), kMemNewDelete, 0, file, 0);
}
} // namespace

void* operator new(size_t size) { return OperatorNew(size, 16, "Overloaded New"); }
void* operator new[](size_t size) { return OperatorNew(size, 16, "Overloaded New[]"); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return OperatorNew(size, 16, "Overloaded New"); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return OperatorNew(size, 16, "Overloaded New[]"); }
void* operator new(size_t size, std::align_val_t align) { return OperatorNew(size, static_cast<size_t>(align), "Overloaded New"); }
void* operator new[](size_t size, std::align_val_t align) { return OperatorNew(size, static_cast<size_t>(align), "Overloaded New[]"); }
void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return OperatorNew(size, static_cast<size_t>(align), "Overloaded New");
}
void* operator new[](size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return OperatorNew(size, static_cast<size_t>(align), "Overloaded New[]");
}

// These forms drop any size and alignment they receive: the pointer alone finds the block, and the
// C library frees aligned and plain blocks alike. The label matches the one in OperatorNew, so the
// new-delete allocator is asked before any search.
void operator delete(void* ptr) noexcept { GetMemoryManager().Deallocate(ptr, kMemNewDelete); }
void operator delete[](void* ptr) noexcept { GetMemoryManager().Deallocate(ptr, kMemNewDelete); }
void operator delete(void* ptr, size_t) noexcept { GetMemoryManager().Deallocate(ptr, kMemNewDelete); }
void operator delete[](void* ptr, size_t) noexcept { GetMemoryManager().Deallocate(ptr, kMemNewDelete); }
void operator delete(void* ptr, const std::nothrow_t&) noexcept { GetMemoryManager().Deallocate(ptr, kMemNewDelete); }
void operator delete[](void* ptr, const std::nothrow_t&) noexcept { GetMemoryManager().Deallocate(ptr, kMemNewDelete); }
void operator delete(void* ptr, std::align_val_t) noexcept { GetMemoryManager().Deallocate(ptr, kMemNewDelete); }
void operator delete[](void* ptr, std::align_val_t) noexcept { GetMemoryManager().Deallocate(ptr, kMemNewDelete); }
void operator delete(void* ptr, size_t, std::align_val_t) noexcept { GetMemoryManager().Deallocate(ptr, kMemNewDelete); }
void operator delete[](void* ptr, size_t, std::align_val_t) noexcept { GetMemoryManager().Deallocate(ptr, kMemNewDelete); }
