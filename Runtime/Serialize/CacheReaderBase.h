#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A source of serialized bytes served in fixed-size blocks. A locked block stays valid until it
// is unlocked; every block but the last is GetBlockSize() bytes long.
class CacheReaderBase
{
public:
    virtual ~CacheReaderBase();

    // Copies bytes straight from the source, bypassing the blocks.
    virtual void DirectRead(void* destination, size_t position, size_t size) = 0;
    virtual void LockBlock(size_t block, uint8_t** begin, uint8_t** end) = 0;
    virtual void UnlockBlock(size_t block) = 0;
    virtual size_t GetBlockSize() const = 0;
    // Name of the source for messages.
    virtual std::string GetPathName() const = 0;
    virtual size_t GetFileLength() const = 0;
    // The whole data when it is contiguous in memory; readers that cannot offer it log and
    // return null.
    virtual void* GetAddressOfMemory();
};
