/*
 * Turns a run of writes into stores in one locked block and moves the lock on as the data passes
 * the block's end. Writes that end strictly inside the block are done inline in the header; the
 * others come to WriteBytesOutsideBlock or AlignNearBlockEnd. Init must come before the first
 * write, and again after CompleteWriting, which leaves the cursor on no block.
 */
#include "Runtime/Serialize/CachedBlockWriter.h"

#include <algorithm>

namespace
{
uint8_t gNoBytes[1];
} // namespace

CachedBlockWriter::CachedBlockWriter()
    : m_Cursor(gNoBytes), m_Begin(gNoBytes), m_End(gNoBytes), m_Block(kNoBlock), m_BlockSize(0), m_Writer(nullptr)
{
}

CachedBlockWriter::~CachedBlockWriter()
{
    if (m_Block != kNoBlock)
        m_Writer->UnlockBlock(m_Block);
}

// Leaves m_Cursor pointing into the old block, so a caller has to set it from the new m_Begin.
void CachedBlockWriter::LockBlockOf(size_t block)
{
    if (block == m_Block)
        return;
    // The old block goes first, so no more than one lock is held while the writer possibly moves
    // its storage.
    if (m_Block != kNoBlock)
        m_Writer->UnlockBlock(m_Block);
    m_Writer->LockBlock(block, &m_Begin, &m_End);
    m_Block = block;
}

void CachedBlockWriter::Init(CacheWriterBase* writer)
{
    if (m_Block != kNoBlock)
        m_Writer->UnlockBlock(m_Block);
    m_Block = kNoBlock;
    m_Writer = writer;
    m_BlockSize = writer->GetBlockSize();
    LockBlockOf(0);
    m_Cursor = m_Begin;
}

void CachedBlockWriter::WriteSpanningBlocks(const void* source, size_t size)
{
    const uint8_t* in = static_cast<const uint8_t*>(source);
    while (size > 0)
    {
        const ptrdiff_t available = std::max<ptrdiff_t>(m_End - m_Cursor, 0);
        const size_t part = std::min(size, static_cast<size_t>(available));
        if (part > 0)
        {
            std::memcpy(m_Cursor, in, part);
            m_Cursor += part;
            in += part;
            size -= part;
        }
        // A write ending exactly on the block's end stops here; the next block is locked when more
        // bytes come.
        if (size == 0)
            break;
        // With 256-byte blocks, a cursor at the end of block 0 gives position 256, hence block 1
        // at offset 0.
        const size_t position = GetPosition();
        const size_t block = position / m_BlockSize;
        if (block == m_Block)
            break; // the writer gave a short block and cannot grow; nothing more fits
        LockBlockOf(block);
        m_Cursor = m_Begin + (position - block * m_BlockSize);
    }
}

uint8_t* CachedBlockWriter::WriteBytesOutsideBlock(const uint8_t* source, size_t size)
{
    while (size > 0)
    {
        const size_t piece = std::min(size, m_BlockSize);
        WriteSpanningBlocks(source, piece);
        source += piece;
        size -= piece;
    }
    // The inline callers store this result in m_Cursor, so it has to be the moved cursor.
    return m_Cursor;
}

void CachedBlockWriter::AlignNearBlockEnd()
{
    static const uint8_t kZero = 0;
    while ((m_Cursor - m_Begin) % 4 != 0)
    {
        const uint8_t* before = m_Cursor;
        WriteBytes(&kZero, 1);
        // A byte that did not fit leaves the cursor in place, and the loop would never end.
        if (m_Cursor == before)
            break;
    }
}

bool CachedBlockWriter::CompleteWriting()
{
    if (m_Writer == nullptr)
        return false;
    // Taken before the reset below, which clears what GetPosition computes from.
    const size_t position = m_Block == kNoBlock ? 0 : GetPosition();
    if (m_Block != kNoBlock)
        m_Writer->UnlockBlock(m_Block);
    m_Block = kNoBlock;
    m_Begin = m_End = m_Cursor = gNoBytes;
    return m_Writer->CompleteWriting(position);
}
