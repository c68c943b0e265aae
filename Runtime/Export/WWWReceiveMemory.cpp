/*
 * Hands out large aligned blocks of address space and fills them with memory ahead of the writer.
 * Reserve maps and trims a block, Populate takes the pages of a range, and Release unmaps the
 * block with the size that Reserve wrote back. A Populator does the populating on its own thread,
 * up to the highest offset requested. It has to be destroyed before its block is released, or its
 * thread would go on working on an unmapped range.
 */
#include "Runtime/Export/WWWReceiveMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace
{
constexpr uintptr_t kLargePage = 2 * 1024 * 1024;
// A large page per call: a stop waits for one call at most.
constexpr uint64_t kPopulateStep = kLargePage;

uintptr_t PageSize()
{
    static const uintptr_t pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    return pageSize;
}
} // namespace

namespace WWWReceiveMemory
{
uint8_t* Reserve(uint64_t& size)
{
    if (size == 0 || size > UINTPTR_MAX - 2 * kLargePage)
        return nullptr;
    const uintptr_t wanted = (static_cast<uintptr_t>(size) + kLargePage - 1) & ~(kLargePage - 1);
    // One large page more, so the reservation can start on a large-page boundary.
    const uintptr_t mapped = wanted + kLargePage;
    // For 3 MiB, 4 MiB are wanted and 6 MiB mapped; a block that starts 1 MiB past a boundary then
    // loses 1 MiB at each end.
    void* block = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (block == MAP_FAILED)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t aligned = (start + kLargePage - 1) & ~(kLargePage - 1);
    if (aligned > start)
        munmap(block, aligned - start);
    if (start + mapped > aligned + wanted)
        munmap(reinterpret_cast<void*>(aligned + wanted), start + mapped - (aligned + wanted));
#ifdef MADV_HUGEPAGE
    // Large pages need far fewer faults; where the system has none to give it uses small ones.
    madvise(reinterpret_cast<void*>(aligned), wanted, MADV_HUGEPAGE);
#endif
    size = wanted;
    return reinterpret_cast<uint8_t*>(aligned);
}

void Populate(uint8_t* base, uint64_t from, uint64_t to)
{
#ifdef MADV_POPULATE_WRITE
    const uintptr_t page = PageSize();
    // Both ends round up, so consecutive ranges neither overlap nor leave a gap: with 4096-byte
    // pages and an aligned base, 5000 to 9000 takes offsets 8192 to 12288, since a call ending at
    // 5000 took the page before.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(base) + from + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(base) + to + page - 1) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)base;
    (void)from;
    (void)to;
#endif
}

void Release(uint8_t* base, uint64_t size)
{
    if (base != nullptr && size != 0)
        munmap(base, static_cast<size_t>(size));
}

Populator::Populator(uint8_t* base) : m_Base(base)
{
    m_Thread.SetName("WWW pages");
    m_Thread.Start(&Populator::Run, this);
}

Populator::~Populator()
{
    // The flag is set before the wake-up, or the thread could wake, find nothing new and wait
    // again.
    m_Quit = true;
    m_Wakeup.Wake();
    m_Thread.StopAndJoin(false);
}

void Populator::Request(uint64_t to)
{
    uint64_t requested = m_Requested.load(std::memory_order_relaxed);
    while (to > requested && !m_Requested.compare_exchange_weak(requested, to, std::memory_order_relaxed))
    {
    }
    m_Wakeup.Wake();
}

void* Populator::Run(void* self)
{
    auto* populator = static_cast<Populator*>(self);
    uint64_t done = 0;
    while (!populator->m_Quit)
    {
        const uint64_t requested = populator->m_Requested.load(std::memory_order_relaxed);
        if (done >= requested)
        {
            populator->m_Wakeup.WaitFor(0.5);
            continue;
        }
        // A request for 5 MiB runs as 2, 2 and 1 MiB, with the quit flag tested before each step.
        const uint64_t to = std::min(requested, done + kPopulateStep);
        Populate(populator->m_Base, done, to);
        done = to;
    }
    return nullptr;
}
} // namespace WWWReceiveMemory
