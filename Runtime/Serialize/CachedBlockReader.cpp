/*
 * Reads one byte range of a block source through a cursor into the block currently locked, holding
 * at most one lock at a time. Init locks the block of the start position, Seek swaps blocks as the
 * position moves, and End or the destructor gives the last one back. CheckRange guards the two
 * multi-block reads; once it fails, they deliver zeros until the next Init.
 */
#include "Runtime/Serialize/CachedBlockReader.h"

#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <string>

namespace
{
uint8_t gNoBytes[1];
} // namespace

CachedBlockReader::CachedBlockReader()
    : m_Cursor(gNoBytes),
      m_Begin(gNoBytes),
      m_End(gNoBytes),
      m_Reader(nullptr),
      m_Block(kNoBlock),
      m_BlockSize(0),
      m_RangeStart(0),
      m_RangeEnd(0),
      m_FileLength(0),
      m_OutOfRange(false)
{
}

CachedBlockReader::~CachedBlockReader()
{
    // The reader must outlive this object for as long as a block is locked.
    if (m_Block != kNoBlock)
        m_Reader->UnlockBlock(m_Block);
}

// Leaves m_Cursor in the old block, so the caller must set it afterwards. For the same block m_End
// is kept too, including the clipping done by Init.
void CachedBlockReader::LockBlockOf(size_t block)
{
    if (block == m_Block)
        return;
    if (m_Block != kNoBlock)
        m_Reader->UnlockBlock(m_Block);
    m_Reader->LockBlock(block, &m_Begin, &m_End);
    m_Block = block;
}

void CachedBlockReader::Init(CacheReaderBase* reader, size_t start, size_t size)
{
    // The old block has to go back to the old reader, so this comes before m_Reader is replaced.
    if (m_Block != kNoBlock)
        m_Reader->UnlockBlock(m_Block);
    m_Block = kNoBlock;
    m_Reader = reader;
    m_BlockSize = reader->GetBlockSize();
    m_RangeStart = start;
    m_RangeEnd = start + size;
    m_FileLength = reader->GetFileLength();
    m_OutOfRange = false;

    const size_t block = start / m_BlockSize;
    LockBlockOf(block);
    const size_t blockStart = block * m_BlockSize;
    // Ends the first block where the range ends. With 256-byte blocks, start 300 and size 50,
    // block 1 begins at 256, its end is cut to byte 94 and the cursor stands at byte 44.
    if (static_cast<size_t>(m_End - m_Begin) > m_RangeEnd - blockStart)
        m_End = m_Begin + (m_RangeEnd - blockStart);
    m_Cursor = m_Begin + (start - blockStart);
}

// Does no range check, but locks whatever block the position falls in: 600 with 256-byte blocks is
// block 2, byte 88.
void CachedBlockReader::Seek(size_t position)
{
    const size_t block = position / m_BlockSize;
    LockBlockOf(block);
    m_Cursor = m_Begin + (position - block * m_BlockSize);
}

void CachedBlockReader::Skip(ptrdiff_t bytes)
{
    Seek(static_cast<size_t>(static_cast<ptrdiff_t>(GetPosition()) + bytes));
}

// The failure sticks until Init, and later checks return at once without logging. A range that
// ends exactly at a limit passes, as does a size of 0 there.
void CachedBlockReader::CheckRange(size_t position, size_t size)
{
    if (m_OutOfRange)
        return;
    const size_t end = position + size;
    const size_t sourceLength = m_FileLength;
    if (end <= sourceLength && end <= m_RangeEnd && position >= m_RangeStart)
        return;
    const bool conditions[3] = {sourceLength < end, m_RangeEnd < end, position < m_RangeStart};
    // Each bound that fails logs its own message.
    for (bool failed : conditions)
    {
        if (!failed)
            continue;
        const std::string message = "The file '" + m_Reader->GetPathName() +
                                    "' is corrupted! Remove it and launch tovak again!\n[Position out of bounds!]";
        LogMessage(message.c_str(), 0, TOVAK_FILE, __LINE__, kLogModeFatal);
        m_OutOfRange = true;
    }
}

// The whole size is checked before the first copy, so a refused read gives zeros only, never a
// part of the data. With 256-byte blocks, 10 bytes from position 250 are copied as 6, then 4 from
// the next block.
void CachedBlockReader::ReadSpanningBlocks(void* destination, size_t size)
{
    size_t position = GetPosition();
    CheckRange(position, size);
    uint8_t* out = static_cast<uint8_t*>(destination);
    if (m_OutOfRange)
    {
        std::memset(out, 0, size);
        return;
    }
    while (size > 0)
    {
        // Held at 0 because a seek can put the cursor beyond the end of a short block.
        const ptrdiff_t available = std::max<ptrdiff_t>(m_End - m_Cursor, 0);
        const size_t part = std::min(size, static_cast<size_t>(available));
        if (part > 0)
        {
            std::memcpy(out, m_Cursor, part);
            m_Cursor += part;
            out += part;
            size -= part;
            position += part;
        }
        // Leaving before the seek keeps a read that ends on a block boundary from locking the next
        // block.
        if (size == 0)
            break;
        const size_t previousBlock = m_Block;
        Seek(position);
        // The same block again means no progress, and the loop would not end without this exit.
        if (m_Block == previousBlock)
        {
            // A block that ends early inside the source: nothing more to copy from it.
            std::memset(out, 0, size);
            m_Cursor += size;
            break;
        }
    }
}

// Splits a read into a head up to the next block boundary, whole blocks copied straight from the
// source, and a tail. With 256-byte blocks, 700 bytes from position 200 become 56, 512 and 132.
uint8_t* CachedBlockReader::ReadBytesOutsideBlock(uint8_t* destination, size_t size)
{
    size_t position = GetPosition();
    CheckRange(position, size);
    if (m_OutOfRange)
    {
        std::memset(destination, 0, size);
        return m_Cursor;
    }

    const size_t offset = position % m_BlockSize;
    if (offset != 0)
    {
        const size_t head = std::min(size, m_BlockSize - offset);
        ReadSpanningBlocks(destination, head);
        destination += head;
        size -= head;
        position += head;
    }

    const size_t limit = std::min(m_FileLength, position + size);
    const size_t wholeBlocks = limit > position ? (limit - position) / m_BlockSize : 0;
    if (wholeBlocks > 0)
    {
        const size_t bytes = wholeBlocks * m_BlockSize;
        m_Reader->DirectRead(destination, position, bytes);
        destination += bytes;
        size -= bytes;
        position += bytes;
        // DirectRead does not move the cursor, so it is placed again here before the tail is read.
        if (size > 0)
            Seek(position);
        else
        {
            // Finish at the end of the last block read, so no block past the data is locked.
            const size_t block = (position - 1) / m_BlockSize;
            // Position 768 with 256-byte blocks gives block 2 and the cursor at byte 256, its end.
            LockBlockOf(block);
            m_Cursor = m_Begin + (position - block * m_BlockSize);
        }
    }

    while (size > 0)
    {
        const size_t piece = std::min(size, m_BlockSize);
        ReadSpanningBlocks(destination, piece);
        destination += piece;
        size -= piece;
    }
    return m_Cursor;
}

// Answers the position reached, or 0 when no block is locked, as on a second call.
size_t CachedBlockReader::End()
{
    if (m_Block == kNoBlock)
        return 0;
    const size_t position = GetPosition();
    // A zero-size check catches a cursor that was moved out of the range without reading.
    CheckRange(position, 0);
    m_Reader->UnlockBlock(m_Block);
    m_Block = kNoBlock;
    m_Begin = m_End = m_Cursor = gNoBytes;
    return position;
}
