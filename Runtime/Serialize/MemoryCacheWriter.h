#pragma once

#include "Runtime/Serialize/ByteArray.h"
#include "Runtime/Serialize/CacheWriterBase.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Writes into a byte array in 256-byte blocks, growing it as blocks are locked and trimming it
// to the exact size at completion. The array belongs to the caller.
class MemoryCacheWriter : public CacheWriterBase
{
public:
    static constexpr size_t kBlockSize = 256;

    explicit MemoryCacheWriter(ByteArray& bytes) : m_Bytes(bytes), m_LockCount(0) {}

    bool CompleteWriting(size_t size) override;
    void LockBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockBlock(size_t block) override;
    size_t GetBlockSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }
    size_t GetFileLength() const override { return m_Bytes.size(); }

    int GetLockCount() const { return m_LockCount; }

private:
    ByteArray& m_Bytes;
    int m_LockCount;
};
