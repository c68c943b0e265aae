#pragma once

#include "Runtime/Allocator/BaseAllocator.h"

#include <cstddef>
#include <cstdint>

// One block per thread used as a stack. Each allocation has a header of three words in front:
// size word (size << 1, bit 0 = freed mark), link to the previous allocation, start of the raw
// region. Frees out of order only mark; a block is released when everything above it goes.
// When the block is full, allocations fall back to the heap under TempOverflow.
class StackAllocator final : public BaseAllocator
{
public:
    static constexpr size_t kHeaderWords = 3;
    static constexpr size_t kHeaderBytes = kHeaderWords * sizeof(uintptr_t);

    StackAllocator(uint32_t blockSize, const char* name);
    ~StackAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* ptr, size_t size, int alignment) override;
    void Deallocate(void* ptr) override;
    bool OwnsPointer(const void* ptr) override;
    size_t GetBlockSize(const void* ptr) const override;

    bool InBlock(const void* ptr) const;
    void* GetLastAllocation() const { return m_Last; }

private:
    static uintptr_t& SizeWord(void* ptr) { return static_cast<uintptr_t*>(ptr)[-3]; }
    static void*& Link(void* ptr) { return reinterpret_cast<void**>(ptr)[-2]; }
    static void*& RawStart(void* ptr) { return reinterpret_cast<void**>(ptr)[-1]; }
    static size_t SizeOf(const void* ptr) { return static_cast<const uintptr_t*>(ptr)[-3] >> 1; }
    static bool IsFreed(const void* ptr) { return static_cast<const uintptr_t*>(ptr)[-3] & 1; }

    char* Top() const;

    char* m_Block;
    void* m_Last = nullptr;
};
