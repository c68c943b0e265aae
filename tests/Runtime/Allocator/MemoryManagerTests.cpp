/*
 * Drives the labelled allocate, reallocate, free and bulk calls through the shared memory manager
 * and checks which allocator serves each label, who owns each block and what the totals say. The
 * manager outlives a single test, so the statistics checks on its heap allocators take a baseline
 * first and compare differences. Tests that need a thread stack create it through a scoped helper,
 * because other tests here require the thread to have none. Byte patterns written before a move
 * and compared after it show that contents survive, and captured log output shows when a failure
 * is reported and when it stays silent.
 */
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/BulkAllocation.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <random>
#include <thread>
#include <vector>

namespace
{
MemoryManager& MM()
{
    return GetMemoryManager();
}

// Names the allocator that serves a label at this moment. The answer for a temporary label changes
// with the calling thread's stack allocator, and a label without an allocator gives "<null>"
// instead of a dereference.
std::string AllocatorName(MemoryLabel label)
{
    BaseAllocator* allocator = MM().GetAllocator(label);
    return allocator ? allocator->GetName() : "<null>";
}

// Writes a counting pattern that wraps at 256: with seed 7, byte 0 holds 7 and byte 249 holds 0.
// Neighbouring bytes differ, so contents shifted by a few bytes do not match.
void Fill(void* p, size_t n, uint8_t seed)
{
    for (size_t i = 0; i < n; ++i)
        static_cast<uint8_t*>(p)[i] = static_cast<uint8_t>(seed + i);
}

bool Matches(const void* p, size_t n, uint8_t seed)
{
    for (size_t i = 0; i < n; ++i)
        if (static_cast<const uint8_t*>(p)[i] != static_cast<uint8_t>(seed + i))
            return false;
    return true;
}

// Gives the test's thread a stack allocator of its own for the duration of a test.
class ThreadStack
{
public:
    // Creation and release both act on the calling thread, so the object must be built and
    // destroyed on the thread that allocates from the stack.
    explicit ThreadStack(uint32_t size) { MM().CreateThreadStackAllocator(size); }
    ~ThreadStack() { MM().ReleaseThreadStackAllocator(); }
    // Looks the allocator up again on each call and dereferences it unchecked, so it may be called
    // only on the thread that built this object.
    StackAllocator& Get() { return *MM().GetThreadStackAllocator(); }
};
} // namespace

TEST(MemoryLabels, DisplayNames)
{
    // The pairs 0 and 74, and 72 and 146, lie the same 74 apart: a temporary label's name is the
    // plain one with "Temp" added. From 147 on, the labels tested are all "Custom".
    const struct
    {
        MemoryLabel label;
        const char* text;
    } cases[] = {
        {0, "Default"}, {2, "NewDelete"}, {29, "BaseObject"}, {34, "TempOverflow"}, {72, "PS3RSXBuffers"},
        {73, "MemLabelSeperator"}, {74, "DefaultTemp"}, {80, "VertexDataTemp"}, {146, "PS3RSXBuffersTemp"},
        {147, "Custom"}, {200, "Custom"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(GetMemoryLabelName(c.label), c.text) << c.label;
}

TEST(MemoryManager, AllocatorListInSearchOrder)
{
    const char* expected[] = {"ALLOC_TEMP_THREAD", "ALLOC_DEFAULT", "IOS new_delete",
                              "ALLOC_GAMEOBJECT",  "ALLOC_GFX",     "ALLOC_PROFILER"};
    // Asserted rather than expected, since the loop below indexes the list up to 5 and passes each
    // result straight to GetName.
    ASSERT_EQ(MM().GetAllocatorCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(MM().GetAllocatorAt(i)->GetName(), expected[i]);
}

TEST(MemoryManager, LabelRouting)
{
    for (MemoryLabel label : {kMemDefault, kMemPermanent, kMemParticles, kMemTextureCache, kMemFile, kMemTypeTree,
                              kMemPS3RSXBuffers})
        EXPECT_EQ(AllocatorName(label), "ALLOC_DEFAULT") << label;
    EXPECT_EQ(AllocatorName(kMemNewDelete), "IOS new_delete");
    for (MemoryLabel label : {5, 6, 7, 8, 9, 11})
        EXPECT_EQ(AllocatorName(label), "ALLOC_GFX") << label;
    EXPECT_EQ(AllocatorName(kMemBaseObject), "ALLOC_GAMEOBJECT");
    for (MemoryLabel label : {37, 38, 39})
        EXPECT_EQ(AllocatorName(label), "ALLOC_PROFILER") << label;
    // 147 is the first number past the last temporary label, 146, so this pins the edge where
    // routing ends.
    EXPECT_EQ(AllocatorName(147), "<null>");
    EXPECT_EQ(AllocatorName(200), "<null>");

    // Temporary labels go to the thread's stack allocator only when the thread has one.
    ASSERT_EQ(MM().GetThreadStackAllocator(), nullptr);
    EXPECT_EQ(AllocatorName(kMemDefaultTemp), "ALLOC_DEFAULT");
    EXPECT_EQ(AllocatorName(kMemLabelSeparator), "ALLOC_DEFAULT");
    {
        // The inner scope releases the stack before the test ends. Left in place, it would break
        // later tests on this thread that expect temporary labels to reach the heap.
        ThreadStack stack(4096);
        EXPECT_EQ(AllocatorName(kMemDefaultTemp), "ALLOC_TEMP_THREAD");
        EXPECT_EQ(AllocatorName(kMemPS3RSXBuffersTemp), "ALLOC_TEMP_THREAD");
        EXPECT_EQ(AllocatorName(kMemDefault), "ALLOC_DEFAULT");
    }
}

TEST(MemoryManager, ZeroSizeAndOperatorNew)
{
    LogCapture log;
    // A zero size gives null without counting as a failure, so nothing may reach the console or
    // the reports even though no option asks for silence.
    EXPECT_EQ(AllocateWithLabel(0, 16, kMemDefault), nullptr);
    EXPECT_EQ(log.Console(), "");
    EXPECT_TRUE(log.Reports().empty());

    // C++ requires a non-null result even for an empty array, so operator new cannot simply pass
    // on the null that a labelled zero-size request gives.
    char* p = new char[0];
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(MM().FindOwningAllocator(p), MM().GetAllocator(kMemNewDelete));
    // The address is kept as an integer because the pointer itself must not be used after delete.
    // The volatile keeps the compiler from tying the later lookup to the deleted object.
    const volatile uintptr_t address = reinterpret_cast<uintptr_t>(p);
    delete[] p;
    EXPECT_EQ(MM().FindOwningAllocator(reinterpret_cast<void*>(address)), nullptr);
}

TEST(MemoryManager, DefaultAllocatorBlocksAndStatistics)
{
    BaseAllocator* def = MM().GetAllocator(kMemDefault);
    const uint32_t usedBefore = def->GetUsedBytes();
    const uint32_t countBefore = def->GetAllocationCount();
    for (int alignment : {1, 4, 8, 16, 64, 4096})
    {
        void* p = AllocateWithLabel(100, alignment, kMemDefault);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u) << alignment;
        EXPECT_TRUE(def->OwnsPointer(p));
        EXPECT_EQ(def->GetBlockSize(p), 100u);
        // Only the requested size is counted: 100 bytes aligned to 4096 still add exactly 100,
        // with no header or padding.
        EXPECT_EQ(def->GetUsedBytes(), usedBefore + 100);
        EXPECT_EQ(def->GetAllocationCount(), countBefore + 1);
        FreeWithLabel(p, kMemDefault);
        EXPECT_EQ(def->GetUsedBytes(), usedBefore);
        EXPECT_EQ(def->GetAllocationCount(), countBefore);
    }
    // A pointer inside a block is not the block.
    char* p = static_cast<char*>(MallocWithLabel(64, kMemDefault));
    EXPECT_FALSE(def->OwnsPointer(p + 4));
    // Checked while the block is live, when used bytes are usedBefore + 64. It is a lower bound
    // because earlier tests may have pushed the peak higher.
    EXPECT_GE(def->GetPeakUsedBytes(), usedBefore + 64);
    FreeWithLabel(p, kMemDefault);
}

TEST(MemoryManager, FreeUnderWrongLabelFindsOwner)
{
    BaseAllocator* gfx = MM().GetAllocator(kMemTexture);
    const uint32_t gfxUsed = gfx->GetUsedBytes();
    void* p = MallocWithLabel(256, kMemTexture);
    EXPECT_EQ(gfx->GetUsedBytes(), gfxUsed + 256);
    // The default label routes to ALLOC_DEFAULT, which does not own this block. The free has to
    // find the graphics allocator, and the drop of 256 bytes must show up in that allocator's
    // total.
    FreeWithLabel(p, kMemDefault);
    EXPECT_EQ(gfx->GetUsedBytes(), gfxUsed);
    EXPECT_FALSE(gfx->OwnsPointer(p));

    // A custom label has no allocator, but freeing under it still finds the owner.
    void* q = MallocWithLabel(32, kMemDefault);
    const volatile uintptr_t address = reinterpret_cast<uintptr_t>(q);
    FreeWithLabel(q, 200);
    EXPECT_EQ(MM().FindOwningAllocator(reinterpret_cast<void*>(address)), nullptr);

    // Memory no allocator made goes back to the C library.
    void* foreign = malloc(24);
    EXPECT_EQ(MM().FindOwningAllocator(foreign), nullptr);
    // The label names ALLOC_DEFAULT, yet the block must stay outside the manager: the lookup below
    // still finds no owner for the resized memory.
    foreign = ReallocateWithLabel(foreign, 48, 16, kMemDefault);
    ASSERT_NE(foreign, nullptr);
    EXPECT_EQ(MM().FindOwningAllocator(foreign), nullptr);
    FreeWithLabel(foreign, kMemDefault);
}

TEST(MemoryManager, ReallocateKeepsContentsAcrossAlignments)
{
    // The pairs mix growing and shrinking with looser and stricter alignment. 100/8 to 100/256
    // changes the alignment alone, so an unchanged size is no reason to return the block as it is.
    const struct
    {
        size_t fromSize;
        int fromAlign;
        size_t toSize;
        int toAlign;
    } cases[] = {
        {64, 16, 32, 64},   {64, 16, 200, 4},  {100, 4096, 50, 8},
        {100, 8, 100, 256}, {300, 32, 1000, 32}, {1000, 1024, 10, 1},
    };
    for (const auto& c : cases)
    {
        void* p = AllocateWithLabel(c.fromSize, c.fromAlign, kMemDefault);
        Fill(p, c.fromSize, 7);
        void* q = ReallocateWithLabel(p, c.toSize, c.toAlign, kMemDefault);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % c.toAlign, 0u);
        // Only the bytes common to both sizes are defined: 64 to 200 compares 64 bytes, and 1000
        // to 10 compares 10.
        EXPECT_TRUE(Matches(q, std::min(c.fromSize, c.toSize), 7))
            << c.fromSize << "/" << c.fromAlign << " -> " << c.toSize << "/" << c.toAlign;
        EXPECT_EQ(MM().GetAllocator(kMemDefault)->GetBlockSize(q), c.toSize);
        FreeWithLabel(q, kMemDefault);
    }
    // A null pointer allocates.
    void* fresh = ReallocateWithLabel(nullptr, 40, 16, kMemDefault);
    EXPECT_TRUE(MM().GetAllocator(kMemDefault)->OwnsPointer(fresh));
    FreeWithLabel(fresh, kMemDefault);
}

TEST(MemoryManager, FailedReallocateKeepsOldBlock)
{
    LogCapture log;
    BaseAllocator* def = MM().GetAllocator(kMemDefault);
    void* p = MallocWithLabel(80, kMemDefault);
    Fill(p, 80, 3);
    const uint32_t used = def->GetUsedBytes();
    const uint32_t count = def->GetAllocationCount();
    // Asks for 2147483648 bytes, which the allocator refuses. As with the C library's realloc,
    // null here means the old block is still live and still the caller's to free.
    EXPECT_EQ(ReallocateWithLabel(p, size_t(1) << 31, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory),
              nullptr);
    EXPECT_TRUE(def->OwnsPointer(p));
    EXPECT_TRUE(Matches(p, 80, 3));
    EXPECT_EQ(def->GetUsedBytes(), used);
    EXPECT_EQ(def->GetAllocationCount(), count);
    EXPECT_EQ(log.Console(), "");
    FreeWithLabel(p, kMemDefault);
}

TEST(MemoryManager, OutOfMemoryReport)
{
    LogCapture log;
    // Silent with options bit 0.
    EXPECT_EQ(AllocateWithLabel(size_t(1) << 31, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory), nullptr);
    EXPECT_EQ(log.Console(), "");

    // No stack allocator on this thread: label 80 is served by ALLOC_DEFAULT, which refuses.
    EXPECT_EQ(AllocateWithLabel(size_t(1) << 31, 16, kMemVertexDataTemp, 0, "Some/File.cpp", 42), nullptr);
    const std::string console = log.Console();
    // The expected text is matched from the very first character, so any output ahead of the
    // report fails the test too.
    const std::string head = "Could not allocate memory: System out of memory!\n"
                             "Trying to allocate: 2147483648B with 16 alignment. MemoryLabel: VertexDataTemp\n"
                             "Allocation happend at: Line:42 in Some/File.cpp\n"
                             "Memory overview\n\n";
    ASSERT_EQ(console.compare(0, head.size(), head), 0) << console;

    // Allocator lines in list order; the size table (header only) follows the serving allocator.
    size_t at = head.size();
    for (const char* name : {"ALLOC_TEMP_THREAD", "ALLOC_DEFAULT", "IOS new_delete", "ALLOC_GAMEOBJECT", "ALLOC_GFX",
                             "ALLOC_PROFILER"})
    {
        // Each allocator line begins with its own newline, so the cursor must stand exactly on
        // that newline for the comparison to hold.
        const std::string line = std::string("\n[ ") + name + " ] used: ";
        ASSERT_EQ(console.compare(at, line.size(), line), 0) << name << "\n" << console.substr(at);
        // The figures vary from run to run, so they are skipped: the search stops at the blank and
        // newline that end the line, and adding 2 lands on the start of the next piece.
        at = console.find(" \n", at) + 2;
        if (std::string(name) == "ALLOC_DEFAULT")
        {
            const std::string table = "Size           |  Num Used|  Num Free|\n";
            ASSERT_EQ(console.compare(at, table.size(), table), 0) << console.substr(at);
            at += table.size();
        }
    }
    // The extra 1 steps over the newline that opens the first allocator line. The figures are all
    // zero because this thread has no stack.
    EXPECT_EQ(console.find("[ ALLOC_TEMP_THREAD ] used: 0B | peak: 0B | reserved: 0B \n"), head.size() + 1);

    // The report is also logged as a fatal error.
    const auto reports = log.Reports();
    // The log has not been cleared since the silent request at the top, so a count of one also
    // shows that the silent request logged no report.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].type, kLogTypeError);
    EXPECT_EQ(reports[0].message.rfind("Could not allocate memory", 0), 0u);

    // A custom label has no allocator: reported, never dereferenced.
    log.Clear();
    EXPECT_EQ(AllocateWithLabel(16, 16, 200, 0, "x", 1), nullptr);
    EXPECT_NE(log.Console().find("MemoryLabel: Custom\n"), std::string::npos);
    // A null pointer turns the reallocation into an allocation, which must cope with the missing
    // allocator as well.
    EXPECT_EQ(ReallocateWithLabel(nullptr, 16, 16, 200, kAllocateOptionReturnNullIfOutOfMemory), nullptr);
}

TEST(StackAllocator, OutOfOrderFreesUnwind)
{
    ThreadStack stack(4096);
    StackAllocator& s = stack.Get();
    void* a = AllocateWithLabel(100, 16, kMemDefaultTemp);
    void* b = AllocateWithLabel(200, 16, kMemDefaultTemp);
    void* c = AllocateWithLabel(50, 16, kMemDefaultTemp);
    EXPECT_TRUE(s.InBlock(a) && s.InBlock(b) && s.InBlock(c));
    // 100 + 200 + 50 requested bytes, without the headers or alignment gaps between the blocks.
    EXPECT_EQ(s.GetUsedBytes(), 350u);
    EXPECT_EQ(s.GetBlockSize(b), 200u);

    // The middle and then the bottom block are freed while c is still on top. Used bytes drop at
    // once, 350 - 200 - 100 = 50, but c stays the last allocation until its own free unwinds past
    // both.
    FreeWithLabel(b, kMemDefaultTemp);
    FreeWithLabel(a, kMemDefaultTemp);
    EXPECT_EQ(s.GetLastAllocation(), c);
    EXPECT_EQ(s.GetUsedBytes(), 50u);
    FreeWithLabel(c, kMemDefaultTemp);
    EXPECT_EQ(s.GetLastAllocation(), nullptr);
    EXPECT_EQ(s.GetUsedBytes(), 0u);
    EXPECT_EQ(s.GetAllocationCount(), 0u);

    // The stack starts over at its beginning.
    void* again = AllocateWithLabel(100, 16, kMemDefaultTemp);
    EXPECT_EQ(again, a);
    FreeWithLabel(again, kMemDefaultTemp);
}

TEST(StackAllocator, OverflowFallsBackToHeapAndRecovers)
{
    ThreadStack stack(1024);
    StackAllocator& s = stack.Get();
    BaseAllocator* def = MM().GetAllocator(kMemDefault);
    // Taken after the stack exists, so anything allocated to create it is not mistaken for a
    // fallback block.
    const uint32_t heapCount = def->GetAllocationCount();

    void* small = AllocateWithLabel(100, 16, kMemDefaultTemp);
    void* big = AllocateWithLabel(2000, 16, kMemDefaultTemp);
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(s.InBlock(small));
    EXPECT_FALSE(s.InBlock(big));
    // InBlock asks whether the address lies in the stack's own buffer, while OwnsPointer also
    // covers the heap blocks it handed out as fallbacks.
    EXPECT_TRUE(s.OwnsPointer(big));
    EXPECT_EQ(def->GetAllocationCount(), heapCount + 1); // the TempOverflow block

    // While a fallback block is on top, every allocation falls back.
    void* next = AllocateWithLabel(8, 16, kMemDefaultTemp);
    // Eight bytes would fit beside the 100 already used of 1024, so it is the fallback block on
    // top, not lack of room, that sends this request to the heap.
    EXPECT_FALSE(s.InBlock(next));
    Fill(big, 2000, 9);
    FreeWithLabel(next, kMemDefaultTemp);
    FreeWithLabel(big, kMemDefaultTemp);
    EXPECT_EQ(def->GetAllocationCount(), heapCount);
    EXPECT_FALSE(s.OwnsPointer(big));

    // With both fallback blocks gone, the top is the small block inside the buffer again, so the
    // stack serves requests without having to be empty first.
    void* reused = AllocateWithLabel(64, 16, kMemDefaultTemp);
    EXPECT_TRUE(s.InBlock(reused));
    FreeWithLabel(reused, kMemDefaultTemp);
    FreeWithLabel(small, kMemDefaultTemp);
    EXPECT_EQ(s.GetUsedBytes(), 0u);
}

TEST(StackAllocator, Reallocate)
{
    ThreadStack stack(4096);
    StackAllocator& s = stack.Get();
    // The top block grows in place.
    void* a = AllocateWithLabel(32, 16, kMemDefaultTemp);
    Fill(a, 32, 1);
    EXPECT_EQ(ReallocateWithLabel(a, 128, 16, kMemDefaultTemp), a);
    // Growing in place replaces the old size: 128 in total, not 32 + 128.
    EXPECT_EQ(s.GetUsedBytes(), 128u);

    // A block below the top moves.
    void* b = AllocateWithLabel(16, 16, kMemDefaultTemp);
    void* a2 = ReallocateWithLabel(a, 256, 16, kMemDefaultTemp);
    EXPECT_NE(a2, a);
    // Only the 32 bytes filled at the start are compared, as the rest of the grown block was never
    // written.
    EXPECT_TRUE(Matches(a2, 32, 1));
    EXPECT_EQ(s.GetLastAllocation(), a2);

    // A heap fallback block below the top is relinked where it moved.
    void* heap = AllocateWithLabel(5000, 16, kMemDefaultTemp);
    void* top = AllocateWithLabel(16, 16, kMemDefaultTemp);
    ASSERT_FALSE(s.InBlock(heap));
    Fill(heap, 5000, 4);
    void* heap2 = ReallocateWithLabel(heap, 9000, 64, kMemDefaultTemp);
    ASSERT_NE(heap2, nullptr);
    EXPECT_TRUE(Matches(heap2, 5000, 4));
    EXPECT_TRUE(s.OwnsPointer(heap2));
    // Frees from the top down, through the links the moves rewrote. A stale link to the old heap
    // block would keep the list from emptying.
    for (void* p : {top, heap2, a2, b})
        FreeWithLabel(p, kMemDefaultTemp);
    EXPECT_EQ(s.GetLastAllocation(), nullptr);
    EXPECT_EQ(s.GetUsedBytes(), 0u);
}

TEST(StackAllocator, TempBlockWithoutStackFreedOnAnotherThread)
{
    void* p = nullptr;
    std::thread worker([&] {
        // A plain std::thread has no stack allocator.
        EXPECT_EQ(MM().GetThreadStackAllocator(), nullptr);
        p = AllocateWithLabel(64, 16, kMemVertexDataTemp);
    });
    // The join comes before p is read, so the worker's write to it is visible here.
    worker.join();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(MM().FindOwningAllocator(p), MM().GetAllocator(kMemDefault));
    // The stack is created only now, so the label that led to the heap on the worker leads to a
    // stack on this thread. The free must therefore go by the block's owner and not by the label's
    // current route.
    ThreadStack stack(4096);
    FreeWithLabel(p, kMemVertexDataTemp);
    EXPECT_EQ(MM().FindOwningAllocator(p), nullptr);
}

// A run of carved blocks behaves block by block like ordinary ones: aligned, disjoint, owned,
// sized, counted, movable by Reallocate and freed in any order, the last free returning the run.
TEST(MemoryManager, BulkBlocksAreFreedOneByOne)
{
    BaseAllocator* objects = MM().GetAllocator(kMemBaseObject);
    const uint32_t usedBefore = objects->GetUsedBytes();
    const uint32_t countBefore = objects->GetAllocationCount();
    for (size_t size : {1, 24, 100, 4000})
    {
        std::vector<void*> blocks(9);
        ASSERT_EQ(AllocateBulkWithLabel(size, kMemBaseObject, blocks.data(), blocks.size()), blocks.size()) << size;
        // Each carved block counts as one allocation of its requested size: nine blocks of 100 add
        // 900 bytes and 9 to the count, whatever the run itself takes.
        EXPECT_EQ(objects->GetUsedBytes(), usedBefore + blocks.size() * size);
        EXPECT_EQ(objects->GetAllocationCount(), countBefore + blocks.size());
        for (size_t i = 0; i < blocks.size(); ++i)
        {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[i]) % 16, 0u);
            EXPECT_TRUE(objects->OwnsPointer(blocks[i]));
            EXPECT_EQ(objects->GetBlockSize(blocks[i]), size);
            // Every block gets its own seed, and all are filled before any is checked. If two
            // blocks overlapped, the later fill would spoil the earlier one's pattern.
            Fill(blocks[i], size, static_cast<uint8_t>(i));
        }
        for (size_t i = 0; i < blocks.size(); ++i)
            EXPECT_TRUE(Matches(blocks[i], size, static_cast<uint8_t>(i))) << size << " " << i;

        // One block grows out of the run, keeping its bytes.
        blocks[3] = ReallocateWithLabel(blocks[3], size * 3, 16, kMemBaseObject);
        ASSERT_NE(blocks[3], nullptr);
        EXPECT_TRUE(Matches(blocks[3], size, 3));
        EXPECT_EQ(objects->GetBlockSize(blocks[3]), size * 3);

        // Seeding with the size makes the order repeatable. The block that was moved out of the
        // run is shuffled in with the eight still inside it.
        std::shuffle(blocks.begin(), blocks.end(), std::mt19937(static_cast<unsigned>(size)));
        for (void* block : blocks)
        {
            FreeWithLabel(block, kMemBaseObject);
            // Ownership ends with each single free, even while other blocks keep the run itself
            // alive.
            EXPECT_FALSE(objects->OwnsPointer(block));
        }
        EXPECT_EQ(objects->GetUsedBytes(), usedBefore) << size;
        EXPECT_EQ(objects->GetAllocationCount(), countBefore) << size;
    }
}

// Requests an allocator cannot carve make nothing, so the caller allocates block by block.
TEST(MemoryManager, BulkRequestsThatCannotBeCarvedMakeNothing)
{
    struct Case
    {
        size_t size;
        MemoryLabel label;
        size_t count;
    };
    const Case cases[] = {
        {0, kMemBaseObject, 4},      // nothing to allocate
        {0x8000, kMemBaseObject, 4}, // too large for a run
        {64, kMemBaseObject, 0},     // no blocks asked for
        {64, kMemNewDelete, 4},      // the C library's allocator carves nothing
        {64, 200, 4},                // a custom label has no allocator
    };
    // Starts as nulls, so a first entry that is still null after each call shows that a refused
    // request wrote no block there.
    void* blocks[4] = {};
    for (const Case& c : cases)
    {
        EXPECT_EQ(AllocateBulkWithLabel(c.size, c.label, blocks, c.count), 0u) << c.size << " " << c.label;
        EXPECT_EQ(blocks[0], nullptr);
    }
}
