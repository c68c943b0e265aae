#pragma once

#include "Runtime/Allocator/MemoryLabel.h"
#include "Runtime/BaseClasses/LabelledAllocator.h"
#include "Runtime/Serialize/CacheWriterBase.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A memory stream of separate 256-byte blocks. Blocks keep their addresses as the stream grows,
// and stay allocated across writes so that one writer can serve many objects in turn.
class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    static constexpr size_t kBlockSize = 256;

    explicit BlockMemoryCacheWriter(MemoryLabel label);
    ~BlockMemoryCacheWriter() override;
    BlockMemoryCacheWriter(const BlockMemoryCacheWriter&) = delete;
    BlockMemoryCacheWriter& operator=(const BlockMemoryCacheWriter&) = delete;

    // Keeps size / 256 + 1 blocks, so an exact multiple of 256 still ends with an empty block.
    bool CompleteWriting(size_t size) override;
    void LockBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockBlock(size_t block) override;
    size_t GetBlockSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }
    size_t GetFileLength() const override { return m_Length; }

    void ResizeBlocks(size_t count);
    // For MemoryCacherReadBlocks over the written bytes.
    uint8_t* const* GetBlocks() const { return m_Blocks.data(); }
    size_t GetBlockCount() const { return m_Blocks.size(); }
    int GetLockCount() const { return m_LockCount; }

private:
    size_t m_Length;
    int m_LockCount;
    MemoryLabel m_Label;
    std::vector<uint8_t*, LabelledAllocator<uint8_t*>> m_Blocks;
};
