#include "Runtime/Allocator/AllocationBitmap.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/TovakDefaultAllocator.h"
#include "Runtime/Threads/Mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
using DefaultAllocator = TovakDefaultAllocator<LowLevelAllocator>;

BaseAllocator& Default()
{
    return *GetMemoryManager().GetAllocator(kMemDefault);
}

struct Snapshot
{
    uint32_t used, count;
};

Snapshot Take(BaseAllocator& allocator)
{
    return {allocator.GetUsedBytes(), allocator.GetAllocationCount()};
}
} // namespace

// Every size maps to the smallest class that holds it, and a block made for a class is served
// back to requests of that class only.
TEST(AllocatorSizeClasses, CeilAndFloorAgree)
{
    size_t previous = 0;
    for (int c = 0; c < DefaultAllocator::kClassCount; ++c)
    {
        const size_t size = DefaultAllocator::ClassSize(c);
        EXPECT_GT(size, previous) << c;
        EXPECT_EQ(size % 16, 0u) << c;
        EXPECT_EQ(DefaultAllocator::CeilClass(size), c) << size;
        EXPECT_EQ(DefaultAllocator::CeilClass(previous + 1), c) << previous + 1;
        EXPECT_EQ(DefaultAllocator::FloorClass(size), c) << size;
        EXPECT_EQ(DefaultAllocator::FloorClass(size + 7), c) << size + 7;
        if (c > 0)
        {
            EXPECT_EQ(DefaultAllocator::FloorClass(size - 1), c - 1) << size - 1;
        }
        previous = size;
    }
    EXPECT_EQ(previous, DefaultAllocator::kMaxClassSize);
    EXPECT_EQ(DefaultAllocator::FloorClass(15), -1);
}

// A block that went through the thread cache behaves as a fresh one: sized, aligned, counted,
// owned while handed out and not while cached, its bytes kept by Reallocate, and freed under
// the wrong label too.
TEST(AllocatorThreadCache, ReusedBlocksBehaveAsFreshOnes)
{
    struct Case
    {
        size_t size;
        int alignment;
    };
    const Case cases[] = {{1, 1}, {16, 16}, {17, 8}, {100, 4}, {256, 16}, {257, 2},
                          {1000, 16}, {4095, 8}, {4096, 16}, {4097, 16}, {64, 64}};
    BaseAllocator& def = Default();
    for (const Case& c : cases)
    {
        for (int round = 0; round < 3; ++round)
        {
            const Snapshot before = Take(def);
            auto* p = static_cast<unsigned char*>(AllocateWithLabel(c.size, c.alignment, kMemDefault));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.alignment, 0u) << c.size;
            EXPECT_TRUE(def.OwnsPointer(p)) << c.size << " round " << round;
            EXPECT_EQ(GetMemoryManager().FindOwningAllocator(p), &def);
            EXPECT_EQ(def.GetBlockSize(p), c.size);
            EXPECT_EQ(def.GetUsedBytes(), before.used + c.size);
            EXPECT_EQ(def.GetAllocationCount(), before.count + 1);
            EXPECT_GE(def.GetPeakUsedBytes(), before.used + c.size);
            memset(p, 0x5A, c.size);
            if (round == 1)
            {
                p = static_cast<unsigned char*>(ReallocateWithLabel(p, c.size + 40, c.alignment, kMemDefault));
                ASSERT_NE(p, nullptr);
                for (size_t i = 0; i < c.size; ++i)
                    ASSERT_EQ(p[i], 0x5A) << c.size << " at " << i;
                EXPECT_EQ(def.GetUsedBytes(), before.used + c.size + 40);
            }
            const uintptr_t address = reinterpret_cast<uintptr_t>(p);
            FreeWithLabel(p, round == 2 ? kMemTexture : kMemDefault);
            EXPECT_EQ(def.GetUsedBytes(), before.used) << c.size;
            EXPECT_EQ(def.GetAllocationCount(), before.count) << c.size;
            EXPECT_FALSE(def.OwnsPointer(reinterpret_cast<void*>(address))) << c.size;
            EXPECT_EQ(GetMemoryManager().FindOwningAllocator(reinterpret_cast<void*>(address)), nullptr);
        }
    }
}

// Blocks allocated on one thread and freed on another, with the threads then gone: the totals
// come back exactly, and the exited threads' cached blocks went back (none is owned).
TEST(AllocatorThreadCache, TotalsHoldAcrossThreadsAndThreadExit)
{
    BaseAllocator& def = Default();
    const Snapshot before = Take(def);
    constexpr int kThreads = 4;
    constexpr int kBlocks = 300;
    std::vector<std::vector<void*>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&made, t] {
            for (int i = 0; i < kBlocks; ++i)
            {
                // Churn first, so the thread's cache holds blocks when it exits.
                void* scratch = MallocWithLabel(24 + i % 200, kMemDefault);
                FreeWithLabel(scratch, kMemDefault);
                made[t].push_back(MallocWithLabel(16 + (i * 7) % 3000, kMemDefault));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    uint64_t expected = 0;
    for (int i = 0; i < kBlocks; ++i)
        expected += 16 + (i * 7) % 3000;
    EXPECT_EQ(def.GetUsedBytes(), before.used + kThreads * expected);
    EXPECT_EQ(def.GetAllocationCount(), before.count + kThreads * kBlocks);

    // Each thread frees another's blocks.
    threads.clear();
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&made, t] {
            for (void* p : made[(t + 1) % kThreads])
            {
                EXPECT_TRUE(Default().OwnsPointer(p));
                FreeWithLabel(p, kMemDefault);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(def.GetUsedBytes(), before.used);
    EXPECT_EQ(def.GetAllocationCount(), before.count);
    for (const auto& blocks : made)
        for (void* p : blocks)
            EXPECT_EQ(GetMemoryManager().FindOwningAllocator(p), nullptr);
}

// Readers ask about their own live blocks and about addresses never registered while the
// owner registers and unregisters others, emptying and refilling leaves and levels: no reader
// ever gets a wrong answer (and, under the thread sanitizer, none races).
TEST(AllocationBitmap, ContainsIsRightWhileTheOwnerChangesTheTree)
{
    AllocationBitmap bitmap;
    Mutex mutex;
    // Addresses 8 KiB apart each take a leaf of their own; 256 KiB apart a third level too.
    const uintptr_t base = uintptr_t{0x7f1200000000};
    auto address = [&](int i) { return reinterpret_cast<const void*>(base + uintptr_t(i) * 0x2000); };
    constexpr int kReaders = 3;
    constexpr int kLiveEach = 16;
    for (int r = 0; r < kReaders; ++r)
        for (int i = 0; i < kLiveEach; ++i)
            ASSERT_TRUE(bitmap.Register(address(1000 + r * 100 + i * 3)));

    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r)
    {
        readers.emplace_back([&, r] {
            for (int pass = 0; pass < 2000 && !stop.load(); ++pass)
            {
                for (int i = 0; i < kLiveEach; ++i)
                {
                    if (!bitmap.Contains(address(1000 + r * 100 + i * 3)))
                        wrong.fetch_add(1);
                    // Never registered, though its neighbours come and go.
                    if (bitmap.Contains(static_cast<const char*>(address(i * 5)) + 4))
                        wrong.fetch_add(1);
                }
            }
        });
    }
    for (int round = 0; round < 300; ++round)
    {
        MutexLock lock(mutex);
        for (int i = 0; i < 80; ++i)
            bitmap.Register(address(i * 5));
        for (int i = 0; i < 80; ++i)
            bitmap.Unregister(address(i * 5));
    }
    stop.store(true);
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_FALSE(bitmap.Contains(address(0)));
    EXPECT_TRUE(bitmap.Contains(address(1000)));
}

// The labelled free knows its blocks by their headers; a free under a wrong label goes the
// general way (the owner found by the bitmap). On a table of sizes, alignments and threads both
// ways leave the same totals, and neither leaves a block owned.
TEST(AllocatorThreadCache, HeaderAndBitmapFreesAgreeAcrossThreads)
{
    struct Case
    {
        size_t size;
        int alignment;
    };
    const Case cases[] = {{0, 16},    {1, 1},     {16, 16},   {100, 8},      {256, 16},      {257, 64},
                          {4096, 16}, {4097, 16}, {8192, 16}, {100000, 32},  {5000, 4096},   {size_t(64) << 20, 16}};
    BaseAllocator& def = Default();
    for (const Case& c : cases)
    {
        for (MemoryLabel freeLabel : {kMemDefault, kMemTexture, kMemNewDelete, MemoryLabel{200}})
        {
            for (bool otherThread : {false, true})
            {
                const Snapshot before = Take(def);
                void* p = AllocateWithLabel(c.size, c.alignment, kMemDefault);
                if (c.size == 0)
                {
                    EXPECT_EQ(p, nullptr);
                    continue;
                }
                ASSERT_NE(p, nullptr) << c.size;
                EXPECT_EQ(def.GetUsedBytes(), before.used + c.size);
                EXPECT_EQ(def.GetAllocationCount(), before.count + 1);
                const uintptr_t address = reinterpret_cast<uintptr_t>(p);
                if (otherThread)
                    std::thread([p, freeLabel] { FreeWithLabel(p, freeLabel); }).join();
                else
                    FreeWithLabel(p, freeLabel);
                EXPECT_EQ(def.GetUsedBytes(), before.used) << c.size << " label " << freeLabel << " " << otherThread;
                EXPECT_EQ(def.GetAllocationCount(), before.count) << c.size << " label " << freeLabel;
                EXPECT_EQ(GetMemoryManager().FindOwningAllocator(reinterpret_cast<void*>(address)), nullptr);
            }
        }
    }
}

// A free claims nothing but the live blocks of its own allocator: not another allocator's, not
// the C library's nor the stack allocator's, not a block resting in a thread cache, and not a
// copy of a valid header in front of another address.
TEST(AllocatorThreadCache, FreeClaimsOnlyItsOwnLiveBlocks)
{
    BaseAllocator& def = Default();
    BaseAllocator& gfx = *GetMemoryManager().GetAllocator(kMemTexture);
    const Snapshot before = Take(def);

    void* graphics = MallocWithLabel(64, kMemTexture);
    EXPECT_FALSE(def.DeallocateIfOwned(graphics));
    EXPECT_TRUE(gfx.OwnsPointer(graphics));
    FreeWithLabel(graphics, kMemTexture);

    for (size_t size : {1, 16, 24, 200, 5000, 200000})
    {
        void* foreign = malloc(size);
        EXPECT_FALSE(def.DeallocateIfOwned(foreign)) << size;
        free(foreign);
    }

    GetMemoryManager().CreateThreadStackAllocator(4096);
    for (size_t size : {8, 64, 300})
    {
        void* temp = AllocateWithLabel(size, 16, kMemDefaultTemp);
        EXPECT_FALSE(def.DeallocateIfOwned(temp)) << size;
        FreeWithLabel(temp, kMemDefaultTemp);
    }
    GetMemoryManager().ReleaseThreadStackAllocator();

    // Freed into this thread's cache: a second free finds it is not handed out.
    void* cached = MallocWithLabel(48, kMemDefault);
    FreeWithLabel(cached, kMemDefault);
    EXPECT_FALSE(def.DeallocateIfOwned(cached));

    // A valid header copied in front of another address does not make that address a block.
    void* live = MallocWithLabel(32, kMemDefault);
    alignas(16) unsigned char copy[64] = {};
    memcpy(copy + 24, static_cast<unsigned char*>(live) - 8, 8);
    EXPECT_FALSE(def.DeallocateIfOwned(copy + 32));
    EXPECT_TRUE(def.DeallocateIfOwned(live));
    EXPECT_EQ(def.GetUsedBytes(), before.used);
    EXPECT_EQ(def.GetAllocationCount(), before.count);
}

// The owner remembers the path it last walked; a leaf emptied and taken out must not be written
// through that memo, whether its region is filled again at once or its node is reused for another.
TEST(AllocationBitmap, OwnerMemoDoesNotOutliveARemovedLeaf)
{
    AllocationBitmap bitmap;
    const uintptr_t base = uintptr_t{0x7f3400000000};
    auto at = [&](uintptr_t offset) { return reinterpret_cast<const void*>(base + offset); };
    for (int round = 0; round < 3; ++round)
    {
        ASSERT_TRUE(bitmap.Register(at(16)));
        ASSERT_TRUE(bitmap.Register(at(32)));
        bitmap.Unregister(at(16));
        bitmap.Unregister(at(32)); // the leaf empties and leaves the tree
        EXPECT_FALSE(bitmap.Contains(at(32)));
        ASSERT_TRUE(bitmap.Register(at(48)));
        EXPECT_TRUE(bitmap.Contains(at(48))) << round;
        bitmap.Unregister(at(48));
        // The retired nodes are taken for another region.
        ASSERT_TRUE(bitmap.Register(at(0x40000 + 64)));
        EXPECT_TRUE(bitmap.Contains(at(0x40000 + 64))) << round;
        EXPECT_FALSE(bitmap.Contains(at(48))) << round;
        EXPECT_FALSE(bitmap.Contains(at(0x40000 + 48))) << round;
        bitmap.Unregister(at(0x40000 + 64));
    }
}
