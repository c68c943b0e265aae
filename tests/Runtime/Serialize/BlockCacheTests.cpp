/*
 * Checks cursors that read and write a run of bytes through the locked blocks of a source or sink.
 * A reading cursor gets its source and range from Init, moves with Seek, Skip and Align, and
 * finishes with End; a writing cursor gets a sink and finishes with CompleteWriting. Sources are a
 * file behind a bounded block cache, or blocks already in memory, and small helpers record the
 * calls or collect the output. The captured log is part of the expected result, since a read found
 * to be out of bounds gives zeros and a message, not an error code.
 */
#include "Runtime/Serialize/CachedBlockReader.h"
#include "Runtime/Serialize/CachedBlockWriter.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/ApplicationFolders.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

// The product alone would repeat every 256 bytes; the added i / 251 breaks that, so equal offsets
// in different blocks differ. Byte 0 is 0 and byte 256 is 1. A read from the wrong block therefore
// fails the comparison.
Bytes Pattern(size_t size)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>((i * 131 + i / 251) & 0xFF);
    return bytes;
}

// The text must match the logged message exactly. Memory blocks have no file and report the path
// "none".
std::string CorruptionMessage(const std::string& path)
{
    return "The file '" + path + "' is corrupted! Remove it and launch tovak again!\n[Position out of bounds!]";
}

// Memory blocks of a byte vector, in equal pieces.
class BlockedMemory
{
public:
    // The pointers lead into this object's own copy of the bytes, so it must outlive any reader
    // built on it. 2500 bytes in blocks of 1000 give three pointers, the last with only 500 bytes
    // behind it; the total from Size is what tells a reader so.
    BlockedMemory(const Bytes& bytes, size_t blockSize) : m_Bytes(bytes)
    {
        for (size_t offset = 0; offset < m_Bytes.size(); offset += blockSize)
            m_Blocks.push_back(m_Bytes.data() + offset);
    }
    uint8_t* const* Blocks() const { return m_Blocks.data(); }
    size_t Size() const { return m_Bytes.size(); }

private:
    Bytes m_Bytes;
    std::vector<uint8_t*> m_Blocks;
};

// Counts how the cursor reaches its source.
class CountingReader : public CacheReaderBase
{
public:
    // The inner reader is only referenced and must outlive this one. Direct reads and locks are
    // noted before being passed on, so a test can tell bytes that went through a block from bytes
    // that went around it.
    explicit CountingReader(CacheReaderBase& inner) : m_Inner(inner) {}

    void DirectRead(void* destination, size_t position, size_t size) override
    {
        directReads.push_back({position, size});
        m_Inner.DirectRead(destination, position, size);
    }
    void LockBlock(size_t block, uint8_t** begin, uint8_t** end) override
    {
        lockedBlocks.push_back(block);
        m_Inner.LockBlock(block, begin, end);
    }
    void UnlockBlock(size_t block) override { m_Inner.UnlockBlock(block); }
    size_t GetBlockSize() const override { return m_Inner.GetBlockSize(); }
    std::string GetPathName() const override { return m_Inner.GetPathName(); }
    size_t GetFileLength() const override { return m_Inner.GetFileLength(); }

    struct Range
    {
        size_t position;
        size_t size;
    };
    std::vector<Range> directReads;
    std::vector<size_t> lockedBlocks;

private:
    CacheReaderBase& m_Inner;
};

// Grows a list of fixed-size blocks as they are locked.
class BlockListWriter : public CacheWriterBase
{
public:
    explicit BlockListWriter(size_t blockSize) : m_BlockSize(blockSize) {}

    bool CompleteWriting(size_t size) override
    {
        completedSize = size;
        return true;
    }
    void LockBlock(size_t block, uint8_t** begin, uint8_t** end) override
    {
        // Locking a block also creates the ones below it, so the list has no gaps. Growth moves
        // the inner vectors without moving their storage, which keeps pointers handed out earlier
        // valid. The 0xCD filling makes bytes nobody wrote differ from zero padding.
        while (m_Blocks.size() <= block)
            m_Blocks.emplace_back(m_BlockSize, 0xCD);
        // Counts locks minus unlocks, so zero at the end means the writer has let go of each block
        // it took.
        ++locked;
        *begin = m_Blocks[block].data();
        *end = *begin + m_BlockSize;
    }
    void UnlockBlock(size_t) override { --locked; }
    size_t GetBlockSize() const override { return m_BlockSize; }
    std::string GetPathName() const override { return "blocks"; }
    size_t GetFileLength() const override { return completedSize; }

    // Joins the blocks and cuts the unused end of the last one. Asking for more than the blocks
    // hold would add zeros.
    Bytes Contents(size_t size) const
    {
        Bytes all;
        for (const Bytes& block : m_Blocks)
            all.insert(all.end(), block.begin(), block.end());
        all.resize(size);
        return all;
    }

    size_t completedSize = 0;
    int locked = 0;

private:
    size_t m_BlockSize;
    std::vector<Bytes> m_Blocks;
};

class BlockCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Thread::mainThreadId = CurrentThreadId();
        // A fatal failure in SetUp keeps the test body from running, so no test works with an
        // empty folder path.
        ASSERT_FALSE(m_Folder.Path().empty());
    }

    TestTempFolder m_Folder;
    LogCapture m_Log;
};
} // namespace

TEST_F(BlockCacheTest, FileOf7169BytesHasTwoBlocksTheLastOneByteLong)
{
    const Bytes content = Pattern(7169);
    const std::string path = m_Folder.WriteFile("7169.bin", content);
    // The last argument is the number of blocks the cache tries to keep, here enough for the whole
    // file.
    FileCacherRead cache(path, 7168, 2);
    EXPECT_EQ(7169u, cache.GetFileLength());
    EXPECT_EQ(7168u, cache.GetBlockSize());
    EXPECT_EQ(path, cache.GetPathName());

    uint8_t* begin;
    uint8_t* end;
    cache.LockBlock(0, &begin, &end);
    EXPECT_EQ(7168, end - begin);
    EXPECT_EQ(0, std::memcmp(begin, content.data(), 7168));
    cache.LockBlock(1, &begin, &end);
    ASSERT_EQ(1, end - begin);
    // The pattern gives 28 at offset 7168, so a block that was merely zeroed would not pass.
    EXPECT_EQ(content[7168], begin[0]);
    cache.UnlockBlock(0);
    cache.UnlockBlock(1);
    EXPECT_EQ(0u, m_Log.Count());
}

TEST_F(BlockCacheTest, EvictionSparesLockedBlocks)
{
    const std::string path = m_Folder.WriteFile("blocks.bin", Pattern(5 * 1024));
    FileCacherRead cache(path, 1024, 2);
    uint8_t* begin;
    uint8_t* end;
    cache.LockBlock(0, &begin, &end);
    cache.LockBlock(1, &begin, &end);
    // Both earlier blocks are still locked, so neither can make room and the cache has to grow to
    // three.
    cache.LockBlock(2, &begin, &end);
    EXPECT_EQ(3u, cache.GetCachedBlockCount()); // over the maximum while everything is locked

    // Eviction happens on unlocking: the cache is over its maximum, and block 0 is the only block
    // free to go.
    cache.UnlockBlock(0);
    EXPECT_FALSE(cache.IsBlockCached(0));
    EXPECT_EQ(2u, cache.GetCachedBlockCount());

    cache.UnlockBlock(1);
    cache.UnlockBlock(2);
    EXPECT_EQ(2u, cache.GetCachedBlockCount());
    cache.LockBlock(1, &begin, &end); // refreshes block 1, so block 2 is now the oldest
    cache.UnlockBlock(1);
    // Loading block 3 needs a place. Blocks 1 and 2 are both unlocked, and the age refreshed above
    // decides that 2 leaves.
    cache.LockBlock(3, &begin, &end);
    EXPECT_TRUE(cache.IsBlockCached(1));
    EXPECT_FALSE(cache.IsBlockCached(2));
    EXPECT_TRUE(cache.IsBlockCached(3));
    cache.UnlockBlock(3);
}

TEST_F(BlockCacheTest, SpanningReadTakesBytesFromBothBlocks)
{
    const Bytes content = Pattern(3 * 7168);
    const std::string path = m_Folder.WriteFile("span.bin", content);
    FileCacherRead cache(path, 7168, 2);
    CachedBlockReader reader;
    reader.Init(&cache, 0, content.size());
    // Four bytes remain in block 0 from here, so the eight-byte read takes four from each block
    // and ends at 7172.
    reader.Seek(7164);
    uint8_t bytes[8];
    reader.ReadBytes(bytes, 8);
    EXPECT_EQ(0, std::memcmp(bytes, content.data() + 7164, 8));
    EXPECT_EQ(7172u, reader.GetPosition());

    uint32_t value = 0;
    // A typed read that lies wholly inside block 1, right after the crossing.
    reader.Read(value);
    uint32_t expected;
    std::memcpy(&expected, content.data() + 7172, 4);
    EXPECT_EQ(expected, value);

    // The first call takes 7165 to 7167 and stops on the block end; the second must then begin in
    // block 1 and finish at 7173.
    reader.Seek(7168 - 3);
    reader.ReadSpanningBlocks(bytes, 3); // exactly up to the block end
    reader.ReadSpanningBlocks(bytes + 3, 5);
    EXPECT_EQ(0, std::memcmp(bytes, content.data() + 7165, 8));
    EXPECT_EQ(7173u, reader.End());
    EXPECT_EQ(0u, m_Log.Count());
}

TEST_F(BlockCacheTest, OutOfRangeIsLoggedOncePerConditionThenReadsAsZeros)
{
    const Bytes content = Pattern(7169);
    const std::string path = m_Folder.WriteFile("range.bin", content);
    FileCacherRead cache(path, 7168, 2);

    CachedBlockReader reader;
    reader.Init(&cache, 0, 100);
    // The file has bytes 96 to 103, but the range ends at 100. The whole read becomes zeros,
    // including the four bytes that were in range; the 0xAA filling proves that they were written.
    reader.Seek(96);
    uint8_t bytes[8];
    std::memset(bytes, 0xAA, sizeof(bytes));
    reader.ReadBytes(bytes, 8);
    EXPECT_EQ(Bytes(8, 0), Bytes(bytes, bytes + 8));
    ASSERT_EQ(1u, m_Log.Count());
    EXPECT_EQ(CorruptionMessage(path), m_Log.Entries()[0].message);
    EXPECT_EQ(kLogModeFatal, m_Log.Entries()[0].mode);
    EXPECT_TRUE(reader.IsOutOfRange());

    reader.ReadBytes(bytes, 8);
    EXPECT_EQ(Bytes(8, 0), Bytes(bytes, bytes + 8));
    EXPECT_EQ(1u, m_Log.Count()); // never again for this cursor

    reader.Seek(10); // still inside the locked block: bytes are copied
    reader.ReadBytes(bytes, 4);
    EXPECT_EQ(0, std::memcmp(bytes, content.data() + 10, 4));
    // The cursor stands at 14, inside the range, so ending it adds no message.
    reader.End();
    EXPECT_EQ(1u, m_Log.Count());

    struct Case
    {
        size_t start;
        size_t size;
        size_t seek;
        size_t read;
        bool spanning; // ReadSpanningBlocks checks even inside the locked block
        size_t messages;
    };
    // Each message stands for one broken condition. A read of 16 at 7160 ends at 7176, past the
    // file's 7169 bytes; with the range 7100 to 7169 it passes the range end as well. Reading 4 at
    // 7166 with a range starting at 7168 also lies before the start, which makes three.
    const Case cases[] = {
        {0, 20000, 7160, 16, false, 1}, // the source is too short
        {7100, 69, 7160, 16, false, 2}, // source too short and range end passed
        {7168, 1, 7166, 4, false, 3},   // all three, the start included
        {100, 50, 50, 4, true, 1},      // before the range start
        {100, 50, 50, 4, false, 0},     // inside the locked block nothing is checked
        {0, 7169, 7165, 4, false, 0},   // the last byte is in range
    };
    for (const Case& c : cases)
    {
        // Clearing the log and taking a new cursor go together: what has already been reported is
        // remembered by the cursor, so a reused one would stay silent.
        m_Log.Clear();
        CachedBlockReader cursor;
        cursor.Init(&cache, c.start, c.size);
        cursor.Seek(c.seek);
        std::vector<uint8_t> out(c.read, 0xAA);
        if (c.spanning)
            cursor.ReadSpanningBlocks(out.data(), out.size());
        else
            cursor.ReadBytes(out.data(), out.size());
        EXPECT_EQ(c.messages, m_Log.Count()) << c.start << "+" << c.size << " at " << c.seek;
        if (c.messages > 0)
        {
            EXPECT_EQ(std::vector<uint8_t>(c.read, 0), out);
        }
    }
}

TEST_F(BlockCacheTest, BulkReadGoesAroundTheCacheForWholeBlocks)
{
    const size_t blockSize = 1024;
    const Bytes content = Pattern(6 * blockSize + 100);
    BlockedMemory memory(content, blockSize);
    MemoryCacherReadBlocks blocks(memory.Blocks(), memory.Size(), blockSize);
    CountingReader counting(blocks);

    CachedBlockReader reader;
    reader.Init(&counting, 0, content.size());
    // The read covers 10 to 3081. Block 0 supplies 1014 bytes, blocks 1 and 2 are whole and go in
    // one direct read of 2048 bytes at 1024, and block 3 supplies the last 10.
    reader.Seek(10);
    std::vector<uint8_t> out(3 * blockSize);
    reader.ReadBytes(out.data(), out.size());
    EXPECT_EQ(0, std::memcmp(out.data(), content.data() + 10, out.size()));
    ASSERT_EQ(1u, counting.directReads.size());
    EXPECT_EQ(blockSize, counting.directReads[0].position);
    EXPECT_EQ(2 * blockSize, counting.directReads[0].size);
    EXPECT_EQ(3 * blockSize + 10, reader.GetPosition());

    // A read that ends on the end of the data locks no block beyond it.
    counting.lockedBlocks.clear();
    // From 4096 the read of 2148 bytes ends at 6244, the length of the data. Block 6 holds the
    // final 100 bytes and is the highest that may be locked.
    reader.Seek(blockSize * 4);
    std::vector<uint8_t> tail(2 * blockSize + 100);
    reader.ReadBytes(tail.data(), tail.size());
    EXPECT_EQ(0, std::memcmp(tail.data(), content.data() + 4 * blockSize, tail.size()));
    for (size_t block : counting.lockedBlocks)
        EXPECT_LE(block, 6u);
    EXPECT_EQ(content.size(), reader.End());

    // Whole blocks that end exactly at the data's end.
    CachedBlockReader exact;
    // The source does have a block 6, but this range ends at 6144, exactly where that block
    // begins. Moving on to it after the last whole block would be a needless lock, hence the
    // strict comparison below.
    exact.Init(&counting, 0, 6 * blockSize);
    std::vector<uint8_t> all(6 * blockSize);
    counting.lockedBlocks.clear();
    exact.ReadBytes(all.data(), all.size());
    EXPECT_EQ(0, std::memcmp(all.data(), content.data(), all.size()));
    for (size_t block : counting.lockedBlocks)
        EXPECT_LT(block, 6u);
    EXPECT_EQ(6 * blockSize, exact.End());
    EXPECT_EQ(0u, m_Log.Count());
}

TEST_F(BlockCacheTest, ReaderInitClampsOnlyTheFirstBlockAndAlignsWithinIt)
{
    const Bytes content = Pattern(4096);
    BlockedMemory memory(content, 1024);
    MemoryCacherReadBlocks blocks(memory.Blocks(), memory.Size(), 1024);

    CachedBlockReader reader;
    // The range is 1030 to 1035, inside block 1. Reading one byte leaves the cursor at 1031, Align
    // takes it to 1032 and Skip to 1034, so the two-byte read would end at 1036, one past the
    // range.
    reader.Init(&blocks, 1030, 5);
    uint8_t byte = 0;
    reader.Read(byte);
    EXPECT_EQ(content[1030], byte);
    reader.Align();
    EXPECT_EQ(1032u, reader.GetPosition()); // aligned relative to the locked block's begin
    reader.Skip(2);
    EXPECT_EQ(1034u, reader.GetPosition());
    uint16_t pair = 0;
    reader.Read(pair); // crosses the clamped end of the range
    EXPECT_EQ(0, pair);
    EXPECT_EQ(1u, m_Log.Count(CorruptionMessage("none")));

    // After a seek to another block its end is not clamped.
    CachedBlockReader seeking;
    seeking.Init(&blocks, 0, 1500);
    // Offset 2048 is beyond the range end of 1500, yet the value comes back intact and unreported
    // because the read stays inside the newly locked block. Only End, at 2052, compares the
    // position with the range.
    seeking.Seek(2048);
    uint32_t value = 0;
    seeking.Read(value);
    uint32_t expected;
    std::memcpy(&expected, content.data() + 2048, 4);
    EXPECT_EQ(expected, value);
    EXPECT_EQ(1u, m_Log.Count());
    seeking.End(); // ends past the range: reported now
    EXPECT_EQ(2u, m_Log.Count());
}

TEST_F(BlockCacheTest, MemoryBlocksServeTheCallersData)
{
    const Bytes content = Pattern(2500);
    BlockedMemory memory(content, 1000);
    MemoryCacherReadBlocks blocks(memory.Blocks(), memory.Size(), 1000);
    EXPECT_EQ("none", blocks.GetPathName());
    EXPECT_EQ(2500u, blocks.GetFileLength());
    EXPECT_EQ(memory.Blocks()[0], blocks.GetAddressOfMemory());

    uint8_t* begin;
    uint8_t* end;
    blocks.LockBlock(2, &begin, &end);
    // Equal pointers show that the block is lent out directly, with no copy made.
    EXPECT_EQ(memory.Blocks()[2], begin);
    EXPECT_EQ(500, end - begin);
    blocks.LockBlock(3, &begin, &end); // past the data: empty
    EXPECT_EQ(begin, end);

    std::vector<uint8_t> out(1200, 0xAA);
    // Bytes 900 to 2099 touch three blocks: 100 from the first, 1000 from the second, 100 from the
    // third.
    blocks.DirectRead(out.data(), 900, 1200);
    EXPECT_EQ(0, std::memcmp(out.data(), content.data() + 900, 1200));
    blocks.DirectRead(out.data(), 2000, 600); // 500 bytes exist; the rest reads as zeros
    EXPECT_EQ(0, std::memcmp(out.data(), content.data() + 2000, 500));
    EXPECT_EQ(std::vector<uint8_t>(100, 0), std::vector<uint8_t>(out.begin() + 500, out.begin() + 600));
    // Running past the data is silent here, unlike a direct read from a file, which logs a
    // message.
    EXPECT_EQ(0u, m_Log.Count());
}

TEST_F(BlockCacheTest, FileCacherReportsMissingFilesAndShortDirectReads)
{
    const std::string missing = m_Folder.Join("missing.bin");
    {
        // A missing file does not make construction fail. The cacher stays usable: it logs, and
        // its blocks come back empty, still to be unlocked like others.
        FileCacherRead cache(missing, 1024, 2);
        EXPECT_EQ(1u, m_Log.Count("Could not open file " + missing + " for read"));
        EXPECT_EQ(0u, m_Log.Count("Failed to open file at path: " + missing));
        uint8_t* begin;
        uint8_t* end;
        cache.LockBlock(0, &begin, &end);
        EXPECT_EQ(begin, end);
        EXPECT_EQ(1u, m_Log.Count("Reading failed because the file was not opened"));
        cache.UnlockBlock(0);
        EXPECT_EQ(nullptr, cache.GetAddressOfMemory());
        EXPECT_EQ(1u, m_Log.Count("GetAddressOfMemory called on CacheReaderBase which does not support it"));
    }

    m_Log.Clear();
    const Bytes content = Pattern(100);
    const std::string path = m_Folder.WriteFile("short.bin", content);
    FileCacherRead cache(path, 64, 2);
    std::vector<uint8_t> out(50, 0xAA);
    // Offset 80 plus 50 passes the 100 bytes of the file, so 20 real bytes are followed by 30
    // zeros.
    cache.DirectRead(out.data(), 80, 50);
    ASSERT_EQ(1u, m_Log.Count());
    EXPECT_EQ("m_FileSize - position < size", m_Log.Entries()[0].message);
    EXPECT_EQ(kLogModeFatal, m_Log.Entries()[0].mode);
    EXPECT_EQ(0, std::memcmp(out.data(), content.data() + 80, 20)); // still reads what is there
    EXPECT_EQ(std::vector<uint8_t>(30, 0), std::vector<uint8_t>(out.begin() + 20, out.end()));
}

TEST_F(BlockCacheTest, FileCacherMakesRelativePathsAbsolute)
{
    // The base folder is shared by the whole process, so it is put back before the test ends. The
    // inner scope destroys the cacher while the changed folder is still set.
    const std::string savedBase = GetApplicationBaseFolder();
    SetApplicationBaseFolder(m_Folder.Path());
    m_Folder.WriteFile("relative.bin", Pattern(10));
    {
        FileCacherRead cache("relative.bin", 64, 1);
        EXPECT_EQ(m_Folder.Join("relative.bin"), cache.GetPathName());
        EXPECT_EQ(10u, cache.GetFileLength());
    }
    SetApplicationBaseFolder(savedBase);
    EXPECT_EQ(0u, m_Log.Count());
}

TEST_F(BlockCacheTest, WriterSpansBlocksAndAligns)
{
    BlockListWriter sink(16);
    CachedBlockWriter writer;
    writer.Init(&sink);
    const Bytes content = Pattern(64);
    writer.WriteBytes(content.data(), 10);
    writer.WriteBytes(content.data() + 10, 10); // crosses into block 1
    EXPECT_EQ(20u, writer.GetPosition());
    // Starting at 20, this fills the last 12 bytes of block 1, all of block 2 and 12 bytes of
    // block 3.
    writer.WriteBytes(content.data() + 20, 40); // several blocks at once
    EXPECT_EQ(60u, writer.GetPosition());
    const uint8_t odd = 0x77;
    // One byte brings the position to 61, and Align must write three zeros to reach 64. Skipping
    // over them would leave 0xCD in the sink.
    writer.Write(odd);
    writer.Align();
    EXPECT_EQ(64u, writer.GetPosition());
    writer.WriteSpanningBlocks(content.data(), 16); // from a block boundary, a whole block
    EXPECT_EQ(80u, writer.GetPosition());
    EXPECT_TRUE(writer.CompleteWriting());
    EXPECT_EQ(80u, sink.completedSize);
    EXPECT_EQ(0, sink.locked);

    Bytes expected(content.begin(), content.begin() + 60);
    expected.insert(expected.end(), {0x77, 0, 0, 0});
    expected.insert(expected.end(), content.begin(), content.begin() + 16);
    EXPECT_EQ(expected, sink.Contents(80));
    EXPECT_EQ(nullptr, sink.GetAddressOfMemory());
    EXPECT_EQ(1u, m_Log.Count("GetAddressOfMemory called on CacheWriterBase which does not support it"));
}

TEST_F(BlockCacheTest, ResourceImageReadsWholeFilesUnlessStreamed)
{
    const Bytes content = Pattern(3000);
    const std::string path = m_Folder.WriteFile("mainData.resS", content);
    ResourceImage image(path, false);
    ASSERT_EQ(3000u, image.GetSize());
    EXPECT_EQ(0, std::memcmp(image.GetData(), content.data(), content.size()));
    EXPECT_EQ(path, image.GetPath());

    // A streamed image keeps its path but loads nothing, so the null data and zero size are its
    // normal state and are not logged.
    ResourceImage streamed(path, true);
    EXPECT_EQ(nullptr, streamed.GetData());
    EXPECT_EQ(0u, streamed.GetSize());
    EXPECT_EQ(path, streamed.GetPath());
    EXPECT_EQ(0u, m_Log.Count());
}

// Typed values take the cursor's fast path inside a block and the byte path across a block end;
// both must give the bytes and values of a plain byte copy, wherever the block ends fall.
TEST_F(BlockCacheTest, TypedValuesMatchByteCopiesOnEitherSideOfBlockEnds)
{
    struct Values
    {
        uint8_t small = 0;
        int16_t half = 0;
        int32_t word = 0;
        float single = 0.0f;
        double wide = 0.0;
        uint64_t big = 0;
        // Member by member comparison, exact even for the floating-point values, because reading
        // must return the very bytes written.
        bool operator==(const Values&) const = default;
    };
    const Values written{0xA5, -12345, -0x12345678, 3.25f, -1.0e300, 0x0123456789ABCDEFull};
    Bytes expected;
    const auto append = [&expected](const auto& value) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
        expected.insert(expected.end(), bytes, bytes + sizeof(value));
    };

    // Small blocks force crossings, while with 64 all values fit in one block and take the direct
    // path. Blocks of 12 add ends that are not powers of two but are still multiples of the 4-byte
    // alignment.
    for (size_t blockSize : {8u, 12u, 16u, 64u})
        for (size_t lead = 0; lead < 4; ++lead)
        {
            SCOPED_TRACE(testing::Message() << "block " << blockSize << ", lead " << lead);
            expected.assign(lead, 0xEE);
            append(written.small);
            // Zeros up to the next multiple of 4: three for lead 0, none for lead 3. The values
            // after it thus begin at offset 4 and the total is 30 bytes for each lead. The 4-byte
            // word lies at 6 to 9 and so crosses the end of an 8-byte block.
            expected.insert(expected.end(), (4 - (lead + 1) % 4) % 4, 0);
            append(written.half);
            append(written.word);
            append(written.single);
            append(written.wide);
            append(written.big);

            BlockListWriter sink(blockSize);
            CachedBlockWriter writer;
            writer.Init(&sink);
            // Writes the filler bytes so that the first value starts at different offsets; for
            // lead 0 this is a write of nothing.
            writer.WriteBytes(expected.data(), lead);
            writer.Write(written.small);
            writer.Align();
            writer.Write(written.half);
            writer.Write(written.word);
            writer.Write(written.single);
            writer.Write(written.wide);
            writer.Write(written.big);
            ASSERT_TRUE(writer.CompleteWriting());
            ASSERT_EQ(expected, sink.Contents(expected.size()));

            BlockedMemory memory(expected, blockSize);
            MemoryCacherReadBlocks source(memory.Blocks(), memory.Size(), blockSize);
            // The same bytes are read once through typed reads and once as plain copies, and both
            // must give the values written.
            for (bool typed : {true, false})
            {
                CachedBlockReader reader;
                // The range begins after the filler, so the cursor's start is not always a block
                // start.
                reader.Init(&source, lead, expected.size() - lead);
                Values read;
                const auto get = [&reader, typed](auto& value) {
                    if (typed)
                        reader.Read(value);
                    else
                        reader.ReadBytes(&value, sizeof(value));
                };
                get(read.small);
                reader.Align();
                get(read.half);
                get(read.word);
                get(read.single);
                get(read.wide);
                get(read.big);
                EXPECT_EQ(written, read);
                EXPECT_FALSE(reader.IsOutOfRange());
                // Past the range and the source: zeros, reported once for each.
                int32_t beyond = 7;
                get(beyond);
                EXPECT_EQ(0, beyond);
                EXPECT_TRUE(reader.IsOutOfRange());
                // The failed read has not moved the cursor, so End still gives the end of the data
                // and reports nothing further.
                EXPECT_EQ(expected.size(), reader.End());
            }
        }
    // Four block sizes, four leads and two ways of reading make 32 cursors, each with one message
    // for the range and one for the source.
    EXPECT_EQ(64u, m_Log.Count(CorruptionMessage("none")));
}
