#pragma once

#include "Runtime/Serialize/CacheWriterBase.h"
#include "Runtime/Utilities/ShortCopy.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Write cursor over the blocks of a CacheWriterBase; keeps exactly one block locked until
// CompleteWriting.
class CachedBlockWriter
{
public:
    CachedBlockWriter();
    ~CachedBlockWriter();
    CachedBlockWriter(const CachedBlockWriter&) = delete;
    CachedBlockWriter& operator=(const CachedBlockWriter&) = delete;

    void Init(CacheWriterBase* writer);

    void WriteSpanningBlocks(const void* source, size_t size);
    void WriteBytes(const void* source, size_t size)
    {
        // Strictly below the end: a value that ends exactly at the block end moves on to the
        // next block through the spanning path.
        uint8_t* cursor = m_Cursor;
        if (static_cast<ptrdiff_t>(size) < m_End - cursor) [[likely]]
        {
            ShortCopy(cursor, source, size);
            cursor += size;
        }
        else
            cursor = WriteBytesOutsideBlock(static_cast<const uint8_t*>(source), size);
        m_Cursor = cursor;
    }
    // Numbers are stored with their own type: a byte store could alias the cursor, which would
    // then be reloaded from memory after every field. The slow path hands back the cursor, and the
    // cursor is stored once on either path, so that a run of fields keeps it in a register.
    template <class T>
    void Write(const T& value)
    {
        if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>)
        {
            using Unaligned [[gnu::aligned(1)]] = T;
            uint8_t* cursor = m_Cursor;
            if (static_cast<ptrdiff_t>(sizeof(T)) < m_End - cursor) [[likely]]
            {
                *reinterpret_cast<Unaligned*>(cursor) = value;
                cursor += sizeof(T);
            }
            else
                cursor = WriteBytesOutsideBlock(reinterpret_cast<const uint8_t*>(&value), sizeof(T));
            m_Cursor = cursor;
        }
        else
            WriteBytes(&value, sizeof(T));
    }

    // Pads with zero bytes to a multiple of 4 from the locked block's begin.
    void Align()
    {
        const size_t pad = static_cast<size_t>(-(m_Cursor - m_Begin)) & 3;
        if (pad == 0)
            return;
        if (static_cast<ptrdiff_t>(pad) < m_End - m_Cursor)
        {
            std::memset(m_Cursor, 0, pad);
            m_Cursor += pad;
            return;
        }
        AlignNearBlockEnd();
    }

    size_t GetPosition() const
    {
        return static_cast<size_t>(m_Cursor - m_Begin) + m_Block * m_BlockSize;
    }
    // Releases the block and hands the final size to the writer.
    bool CompleteWriting();

private:
    static constexpr size_t kNoBlock = static_cast<size_t>(-1);

    // Answers the cursor after the write.
    uint8_t* WriteBytesOutsideBlock(const uint8_t* source, size_t size);
    void AlignNearBlockEnd();
    void LockBlockOf(size_t block);

    uint8_t* m_Cursor;
    uint8_t* m_Begin;
    uint8_t* m_End;
    size_t m_Block;
    size_t m_BlockSize;
    CacheWriterBase* m_Writer;
};
