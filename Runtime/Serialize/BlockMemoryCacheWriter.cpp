/*
 * Keeps a written stream in separately allocated blocks that LockBlock adds on demand and
 * CompleteWriting trims to the final size. Only the table of block pointers is ever reallocated,
 * so addresses handed out survive growth, though not the freeing of their block.
 */
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"

#include "Runtime/Allocator/MemoryManager.h"

#include <algorithm>

namespace
{
const char* const kFileCacheSource = "Runtime/Serialize/FileCache";
} // namespace

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemoryLabel label)
    : m_Length(0), m_LockCount(0), m_Label(label), m_Blocks(LabelledAllocator<uint8_t*>(kMemFile))
{
    m_Blocks.reserve(256);
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    ResizeBlocks(0);
}

void BlockMemoryCacheWriter::ResizeBlocks(size_t count)
{
    while (m_Blocks.size() > count)
    {
        FreeWithLabel(m_Blocks.back(), m_Label);
        m_Blocks.pop_back();
    }
    // Capacity at least doubles: asking for 257 blocks with room for 256 reserves 512.
    if (count > m_Blocks.capacity())
        m_Blocks.reserve(std::max(count, m_Blocks.capacity() * 2));
    while (m_Blocks.size() < count)
        m_Blocks.push_back(static_cast<uint8_t*>(AllocateWithLabel(kBlockSize, 16, m_Label, 0, kFileCacheSource, 192)));
}

bool BlockMemoryCacheWriter::CompleteWriting(size_t size)
{
    // The length changes only here, not during writing. A size of 600 keeps 600 / 256 + 1 = 3
    // blocks.
    m_Length = size;
    ResizeBlocks(size / kBlockSize + 1);
    return true;
}

void BlockMemoryCacheWriter::LockBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    if (m_Blocks.size() < block + 1)
        ResizeBlocks(block + 1);
    *begin = m_Blocks[block];
    *end = *begin + kBlockSize;
    ++m_LockCount;
}

void BlockMemoryCacheWriter::UnlockBlock(size_t)
{
    --m_LockCount;
}
