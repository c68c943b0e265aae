#pragma once

#include "Runtime/Serialize/CacheWriterBase.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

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
        if (static_cast<ptrdiff_t>(size) < m_End - m_Cursor)
        {
            std::memcpy(m_Cursor, source, size);
            m_Cursor += size;
            return;
        }
        WriteBytesOutsideBlock(static_cast<const uint8_t*>(source), size);
    }
    template <class T>
    void Write(const T& value)
    {
        WriteBytes(&value, sizeof(T));
    }

    // Pads with zero bytes to a multiple of 4 from the locked block's begin.
    void Align();

    size_t GetPosition() const
    {
        return static_cast<size_t>(m_Cursor - m_Begin) + m_Block * m_BlockSize;
    }
    // Releases the block and hands the final size to the writer.
    bool CompleteWriting();

private:
    static constexpr size_t kNoBlock = static_cast<size_t>(-1);

    void WriteBytesOutsideBlock(const uint8_t* source, size_t size);
    void LockBlockOf(size_t block);

    uint8_t* m_Cursor;
    uint8_t* m_Begin;
    uint8_t* m_End;
    size_t m_Block;
    size_t m_BlockSize;
    CacheWriterBase* m_Writer;
};
