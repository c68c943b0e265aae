/*
 * Keeps written blocks in memory and records which were locked. A writer locks a block, fills the
 * range it gets and finally reports the total size, after which Bytes() gives the exact content.
 */
#pragma once

#include "Runtime/Serialize/CacheWriterBase.h"

#include <cstdint>
#include <string>
#include <vector>

// Block writer over a list of equal blocks, so tests can choose where block ends fall; Blocks()
// feeds MemoryCacherReadBlocks for reading the bytes back.
class VectorCacheWriter : public CacheWriterBase
{
public:
    explicit VectorCacheWriter(size_t blockSize) : m_BlockSize(blockSize) {}

    bool CompleteWriting(size_t size) override
    {
        m_Size = size;
        return true;
    }
    void LockBlock(size_t block, uint8_t** begin, uint8_t** end) override
    {
        // Creates skipped blocks too: locking block 2 first makes 0, 1 and 2. The 0xCD fill makes
        // unwritten bytes stand out from zeros.
        while (m_Blocks.size() <= block)
            m_Blocks.emplace_back(m_BlockSize, 0xCD);
        locks.push_back(block);
        *begin = m_Blocks[block].data();
        *end = *begin + m_BlockSize;
    }
    void UnlockBlock(size_t) override {}
    size_t GetBlockSize() const override { return m_BlockSize; }
    std::string GetPathName() const override { return "blocks"; }
    size_t GetFileLength() const override { return m_Size; }

    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> all;
        for (const auto& block : m_Blocks)
            all.insert(all.end(), block.begin(), block.end());
        // Cuts the unused tail: two blocks of 4 with size 6 give 6 bytes. Before CompleteWriting
        // the result is empty.
        all.resize(m_Size);
        return all;
    }
    // The pointers refer to this writer's own storage, so it must outlive their use.
    std::vector<uint8_t*> Blocks()
    {
        std::vector<uint8_t*> blocks;
        for (auto& block : m_Blocks)
            blocks.push_back(block.data());
        return blocks;
    }
    size_t Size() const { return m_Size; }

    std::vector<size_t> locks;

private:
    size_t m_BlockSize;
    size_t m_Size = 0;
    std::vector<std::vector<uint8_t>> m_Blocks;
};
