/*
 * Turns the directory at the front of a payload into AddFile calls, and keeps payload bytes in a
 * table of blocks made on demand. The directory is a big-endian count, then for each entry a
 * zero-terminated name, an offset and a size. A block table needs a successful Allocate before
 * Store can keep anything, and it takes no lock of its own.
 */
#include "PlatformDependent/CommonWebPlugin/FileStream.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Math/BigEndianRead.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>

bool FileStream::ReadDirectory(const uint8_t* bytes, size_t length, bool reportErrors)
{
    // The directory may be read again as more data arrives, so each read starts from an empty
    // list.
    m_Files.clear();
    const uint8_t* cursor = bytes;
    const uint8_t* end = bytes + length;
    uint32_t count = 0;
    bool ok = bytes != nullptr && ReadBigEndianU32(cursor, end, count);
    for (uint32_t i = 0; ok && i < count; ++i)
    {
        // Nothing is sized by count, so one that is too large simply runs out of bytes here or in
        // the reads below and fails.
        const void* nul = std::memchr(cursor, 0, static_cast<size_t>(end - cursor));
        if (nul == nullptr)
        {
            ok = false;
            break;
        }
        const uint8_t* nameEnd = static_cast<const uint8_t*>(nul);
        std::string name(reinterpret_cast<const char*>(cursor), static_cast<size_t>(nameEnd - cursor));
        cursor = nameEnd + 1;
        // The sum is taken in 32 bits: offset 0xFFFFFFF0 with size 0x20 wraps to 0x10, which is
        // below offset and is refused.
        uint32_t offset = 0;
        uint32_t size = 0;
        // A range that wraps around cannot name bytes of the payload.
        if (!ReadBigEndianU32(cursor, end, offset) || !ReadBigEndianU32(cursor, end, size) ||
            offset + size < offset)
        {
            ok = false;
            break;
        }
        // Added at once, so entries ahead of a bad one have already been passed on when the read
        // returns false.
        AddFile(name, offset, offset + size);
    }
    if (!ok)
    {
        if (reportErrors)
            SetError("Invalid Tovak Web File (Can't read Directory).");
        return false;
    }
    return true;
}

bool FileStreamBlocks::Allocate(size_t count, int expectedSize)
{
    Release();
    // Only the table: a block is made when bytes reach it, so a header that declares a huge
    // size costs a table entry per block, not the memory it claims.
    m_Table = static_cast<uint8_t**>(
        AllocateWithLabel(count * sizeof(uint8_t*), 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory));
    if (m_Table == nullptr)
    {
        ConsolePrintf("Could not allocate decompress buffer blocks array (size %d)\n", expectedSize);
        return false;
    }
    // A null entry means the block has not been made yet; Store and Release both depend on this.
    std::fill(m_Table, m_Table + count, nullptr);
    m_Count = count;
    return true;
}

void FileStreamBlocks::Release()
{
    if (m_Table == nullptr)
        return;
    for (size_t i = 0; i < m_Count; ++i)
        if (m_Table[i] != nullptr)
            FreeWithLabel(m_Table[i], kMemFile);
    FreeWithLabel(m_Table, kMemFile);
    // Reset so that a second call, such as the destructor's after an explicit one, finds nothing
    // to free.
    m_Table = nullptr;
    m_Count = 0;
}

bool FileStreamBlocks::Store(size_t offset, const uint8_t* bytes, size_t length)
{
    while (length > 0)
    {
        const size_t block = offset / kFileStreamBlockSize;
        // Bytes past the last block are dropped and still count as success; false is kept for a
        // failed allocation.
        if (block >= m_Count)
            return true;
        if (m_Table[block] == nullptr)
        {
            m_Table[block] = static_cast<uint8_t*>(
                AllocateWithLabel(kFileStreamBlockSize, 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory));
            if (m_Table[block] == nullptr)
            {
                ConsolePrintf("Could not allocate small decompress buffer block (size %d)\n",
                              static_cast<int>(kFileStreamBlockSize));
                return false;
            }
        }
        const size_t within = offset % kFileStreamBlockSize;
        // A copy stops at the block's end. Storing 30 bytes at offset 102390 puts 10 into block 0
        // and the other 20 at the start of block 1.
        const size_t piece = std::min(length, kFileStreamBlockSize - within);
        std::memcpy(m_Table[block] + within, bytes, piece);
        bytes += piece;
        offset += piece;
        length -= piece;
    }
    return true;
}
