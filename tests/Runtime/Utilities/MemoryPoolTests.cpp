/*
 * Checks a pool that hands out fixed-size blocks cut from larger chunks. Free blocks form a linked
 * list stored inside the blocks themselves, which explains the minimum block size, the reuse order
 * and the way a new chunk joins the list. Tests compare returned addresses and chunk counts to
 * follow that list, and use the log to check refused requests.
 */
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace
{
class MemoryPoolTest : public ::testing::Test
{
protected:
    void SetUp() override { Thread::mainThreadId = CurrentThreadId(); }
    LogCapture m_Log;
};
} // namespace

TEST_F(MemoryPoolTest, TwentyFourByteBlocksFill682PerChunk)
{
    MemoryPool pool("Remapper pool", 24, 16384, kMemPoolAlloc);
    // 16384 / 24 is 682 with 16 bytes left over, and the remainder is not used for a block.
    EXPECT_EQ(682u, pool.GetBlocksPerChunk());
    EXPECT_EQ(0u, pool.GetChunkCount()); // nothing until the first request

    std::vector<char*> blocks;
    for (int i = 0; i < 682; ++i)
        blocks.push_back(static_cast<char*>(pool.Allocate(24)));
    EXPECT_EQ(1u, pool.GetChunkCount());
    // Only the first block is checked for 16-byte alignment; with a stride of 24 the second one
    // lies 8 bytes off.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(blocks[0]) % 16);
    for (size_t i = 1; i < blocks.size(); ++i)
        ASSERT_EQ(blocks[i - 1] + 24, blocks[i]) << "blocks come in address order";

    // Request 683 finds the first chunk used up and forces a second one.
    char* next = static_cast<char*>(pool.Allocate(24));
    ASSERT_NE(nullptr, next);
    EXPECT_EQ(2u, pool.GetChunkCount());
    EXPECT_EQ(0u, std::set<char*>(blocks.begin(), blocks.end()).count(next));
    EXPECT_EQ(0u, m_Log.Count());
}

TEST_F(MemoryPoolTest, OversizedRequestIsRefusedAndThePoolStaysUsable)
{
    MemoryPool pool("pool", 24, 16384, kMemPoolAlloc);
    EXPECT_EQ(nullptr, pool.Allocate(25));
    ASSERT_EQ(1u, m_Log.Count());
    EXPECT_EQ("requested larger amount than block size! requested: 25, blocksize: 24", m_Log.Entries()[0].message);
    EXPECT_EQ(kLogModeError, m_Log.Entries()[0].mode);
    // A request for zero bytes still takes a whole block and returns a usable pointer.
    EXPECT_NE(nullptr, pool.Allocate(0));
    EXPECT_NE(nullptr, pool.Allocate(24));
}

TEST_F(MemoryPoolTest, SmallBlocksAreRaisedToHoldALink)
{
    // A free block stores a full pointer, so on this host the minimum is 8 bytes, not 4.
    MemoryPool tiny("tiny", 2, 16, kMemPoolAlloc);
    EXPECT_EQ(MemoryPool::kMinimumBlockSize, tiny.GetBlockSize());
    EXPECT_EQ(8u, tiny.GetBlockSize());
    EXPECT_EQ(2u, tiny.GetBlocksPerChunk());
    void* a = tiny.Allocate(8);
    void* b = tiny.Allocate(1);
    EXPECT_EQ(static_cast<char*>(a) + 8, b);
    EXPECT_EQ(1u, tiny.GetChunkCount());
    // The chunk holds 16 / 8 = 2 blocks, so the third request needs another chunk.
    tiny.Allocate(4);
    EXPECT_EQ(2u, tiny.GetChunkCount());

    // Blocks whose size is no multiple of the pointer size keep working links.
    MemoryPool odd("odd", 12, 120, kMemPoolAlloc);
    std::vector<void*> blocks;
    for (int i = 0; i < 25; ++i)
        blocks.push_back(odd.Allocate(12));
    for (void* block : blocks)
        odd.Deallocate(block);
    std::set<void*> again;
    for (int i = 0; i < 25; ++i)
        again.insert(odd.Allocate(12));
    EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()), again);
    EXPECT_EQ(3u, odd.GetChunkCount());
}

TEST_F(MemoryPoolTest, FreedBlocksAreReusedLastInFirstOut)
{
    MemoryPool pool("pool", 32, 1024, kMemPoolAlloc);
    void* a = pool.Allocate(32);
    void* b = pool.Allocate(32);
    void* c = pool.Allocate(32);
    pool.Deallocate(a);
    pool.Deallocate(c);
    pool.Deallocate(nullptr); // ignored
    EXPECT_EQ(c, pool.Allocate(32));
    EXPECT_EQ(a, pool.Allocate(32));
    // b is still in use, so the pool must return a block it has not handed out before.
    EXPECT_NE(b, pool.Allocate(32));
}

TEST_F(MemoryPoolTest, NewChunkContinuesWithThePreviousFreeList)
{
    // Each chunk holds 64 / 16 = 4 blocks. One is taken and returned, so the first chunk is
    // entirely free when the second is added.
    MemoryPool pool("pool", 16, 64, kMemPoolAlloc);
    char* first = static_cast<char*>(pool.Allocate(16));
    pool.Deallocate(first);
    pool.AddChunk();
    EXPECT_EQ(2u, pool.GetChunkCount());
    char* fresh = static_cast<char*>(pool.Allocate(16));
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(fresh + 16 * i, pool.Allocate(16));
    EXPECT_EQ(first, pool.Allocate(16)); // the new chunk's last block led back to the old head
    EXPECT_EQ(first + 16, pool.Allocate(16));
}

TEST_F(MemoryPoolTest, FreeAllChunksEmptiesThePool)
{
    MemoryPool pool("pool", 24, 240, kMemPoolAlloc);
    for (int i = 0; i < 25; ++i)
        pool.Allocate(24);
    EXPECT_EQ(3u, pool.GetChunkCount());
    // Frees all 25 blocks without individual Deallocate calls, so pointers to them are invalid
    // from here on. The pool itself can be used again.
    pool.FreeAllChunks();
    EXPECT_EQ(0u, pool.GetChunkCount());
    EXPECT_NE(nullptr, pool.Allocate(24));
    EXPECT_EQ(1u, pool.GetChunkCount());
}

TEST_F(MemoryPoolTest, ChunkTooSmallForABlockReportsOutOfMemory)
{
    // 32 / 64 gives no blocks per chunk, so even a small request cannot be met. No chunk is kept
    // after the failure, and each new attempt logs again.
    MemoryPool pool("pool", 64, 32, kMemPoolAlloc);
    EXPECT_EQ(0u, pool.GetBlocksPerChunk());
    EXPECT_EQ(nullptr, pool.Allocate(8));
    EXPECT_EQ(1u, m_Log.Count("out of memory!"));
    EXPECT_EQ(0u, pool.GetChunkCount());
    EXPECT_EQ(nullptr, pool.Allocate(8));
    EXPECT_EQ(2u, m_Log.Count("out of memory!"));
}
