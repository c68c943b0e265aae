#pragma once

#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Utilities/ShortCopy.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Read cursor over the blocks of a CacheReaderBase, limited to a byte range. It keeps exactly one
// block locked. A read that leaves the range (or the source) logs the corruption message once
// and yields zeros from then on; reads that stay inside the locked block still copy.
class CachedBlockReader
{
public:
    CachedBlockReader();
    ~CachedBlockReader();
    CachedBlockReader(const CachedBlockReader&) = delete;
    CachedBlockReader& operator=(const CachedBlockReader&) = delete;

    // Only the first block's end is clamped to the range.
    void Init(CacheReaderBase* reader, size_t start, size_t size);
    void Seek(size_t position);
    void Skip(ptrdiff_t bytes);
    // Rounds the cursor up to a multiple of 4 from the locked block's begin.
    void Align()
    {
        const size_t offset = static_cast<size_t>(m_Cursor - m_Begin);
        m_Cursor = m_Begin + ((offset + 3) & ~size_t(3));
    }

    // Reads that may pass the locked block's end.
    void ReadSpanningBlocks(void* destination, size_t size);
    void ReadBytes(void* destination, size_t size)
    {
        uint8_t* cursor = m_Cursor;
        if (static_cast<ptrdiff_t>(size) <= m_End - cursor) [[likely]]
        {
            ShortCopy(destination, cursor, size);
            cursor += size;
        }
        else
            cursor = ReadBytesOutsideBlock(static_cast<uint8_t*>(destination), size);
        m_Cursor = cursor;
    }
    // Numbers are loaded with a byte-aliasing load and stored with their own type: a byte copy
    // into the value could alias the cursor, which would then be reloaded from memory after
    // every field. The slow path hands back the cursor, and the cursor is stored once on either
    // path, for the same reason.
    template <class T>
    void Read(T& value)
    {
        if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>)
        {
            using Unaligned [[gnu::may_alias, gnu::aligned(1)]] = T;
            uint8_t* cursor = m_Cursor;
            if (static_cast<ptrdiff_t>(sizeof(T)) <= m_End - cursor) [[likely]]
            {
                value = *reinterpret_cast<const Unaligned*>(cursor);
                cursor += sizeof(T);
            }
            else
                cursor = ReadBytesOutsideBlock(reinterpret_cast<uint8_t*>(&value), sizeof(T));
            m_Cursor = cursor;
        }
        else
            ReadBytes(&value, sizeof(T));
    }

    // Checks the position, releases the block and returns the absolute position.
    size_t End();
    void CheckRange(size_t position, size_t size);

    size_t GetPosition() const
    {
        return static_cast<size_t>(m_Cursor - m_Begin) + m_Block * m_BlockSize;
    }
    bool IsOutOfRange() const { return m_OutOfRange; }
    // The whole source's length: what a reader may weigh a count's cost against. Taken once at
    // Init: a source does not change its length while an object of it is read.
    size_t GetFileLength() const { return m_FileLength; }

private:
    static constexpr size_t kNoBlock = static_cast<size_t>(-1);

    // Answers the cursor after the read.
    uint8_t* ReadBytesOutsideBlock(uint8_t* destination, size_t size);
    void LockBlockOf(size_t block);

    uint8_t* m_Cursor;
    uint8_t* m_Begin;
    uint8_t* m_End;
    CacheReaderBase* m_Reader;
    size_t m_Block;
    size_t m_BlockSize;
    size_t m_RangeStart;
    size_t m_RangeEnd;
    size_t m_FileLength;
    bool m_OutOfRange;
};
