#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A sink of serialized bytes taken in fixed-size blocks; locking a block grows the store as
// needed.
class CacheWriterBase
{
public:
    virtual ~CacheWriterBase();

    // Called once with the number of bytes written; success of the whole write.
    virtual bool CompleteWriting(size_t size) = 0;
    // Whether the written bytes land in a file on disk; none of this engine's writers do.
    virtual bool IsFileWriter() const { return false; }
    virtual void LockBlock(size_t block, uint8_t** begin, uint8_t** end) = 0;
    virtual void UnlockBlock(size_t block) = 0;
    virtual size_t GetBlockSize() const = 0;
    virtual std::string GetPathName() const = 0;
    // Bytes written so far.
    virtual size_t GetFileLength() const = 0;
    virtual void* GetAddressOfMemory();
};
