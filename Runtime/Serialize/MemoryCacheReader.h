/*
 * Exposes a contiguous byte array through the block interface, handing out pointers into the array
 * itself, without copies.
 */
#pragma once

#include "Runtime/Serialize/ByteArray.h"
#include "Runtime/Serialize/CacheReaderBase.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Serves a byte array in 256-byte blocks. The array belongs to the caller and must outlive the
// reader.
class MemoryCacheReader : public CacheReaderBase
{
public:
    static constexpr size_t kBlockSize = 256;

    // Only a reference is kept, so the reported length follows the array, and resizing it while a
    // block is locked can leave the locked pointers dangling.
    explicit MemoryCacheReader(ByteArray& bytes) : m_Bytes(bytes), m_LockCount(0) {}

    void DirectRead(void* destination, size_t position, size_t size) override;
    void LockBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockBlock(size_t block) override;
    size_t GetBlockSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }
    size_t GetFileLength() const override { return m_Bytes.size(); }
    void* GetAddressOfMemory() override { return m_Bytes.data(); }

    int GetLockCount() const { return m_LockCount; }

private:
    ByteArray& m_Bytes;
    // Locks minus unlocks, over all blocks together; it restricts nothing.
    int m_LockCount;
};
