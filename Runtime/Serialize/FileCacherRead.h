#pragma once

#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Utilities/File.h"

#include <cstdint>
#include <string>
#include <vector>

// Reads a file on demand in blocks and keeps at most maximumCachedBlocks of them, evicting the
// least recently used unlocked block. Locked blocks are never evicted, so the cache may hold
// more than its maximum while they stay locked. A reader that goes on block after block is
// served from one read of the following blocks (kReadAheadBytes), copied into the blocks as they
// are asked for, instead of one system call per block.
class FileCacherRead : public CacheReaderBase
{
public:
    FileCacherRead(const std::string& path, size_t blockSize, size_t maximumCachedBlocks);
    ~FileCacherRead() override;
    FileCacherRead(const FileCacherRead&) = delete;
    FileCacherRead& operator=(const FileCacherRead&) = delete;

    void DirectRead(void* destination, size_t position, size_t size) override;
    void LockBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockBlock(size_t block) override;
    size_t GetBlockSize() const override { return m_BlockSize; }
    std::string GetPathName() const override { return m_Path; }
    size_t GetFileLength() const override { return m_FileSize; }

    static constexpr size_t kReadAheadBytes = 0x10000;

    size_t GetCachedBlockCount() const { return m_Blocks.size(); }
    bool IsBlockCached(size_t block) const;

private:
    struct CachedBlock
    {
        uint8_t* data;
        size_t block;
        int lockCount;
        uint64_t lastUse;
    };

    size_t BlockLength(size_t block) const;
    CachedBlock* FindBlock(size_t block);
    // Frees the least recently used unlocked block, or hands its storage back with keepStorage;
    // null when every block is locked or the storage was freed.
    uint8_t* EvictOneBlock(bool keepStorage = false);
    // Fills a block's storage from the file (or from the read-ahead).
    void ReadBlock(size_t block, uint8_t* data, size_t length);
    // True when the read-ahead holds the whole block.
    bool CopyFromReadAhead(size_t block, uint8_t* data, size_t length) const;

    File m_File;
    std::string m_Path;
    size_t m_FileSize;
    size_t m_BlockSize;
    size_t m_MaximumCachedBlocks;
    uint64_t m_UseCounter;
    // A handful of blocks per file: a flat list searched in order beats a tree here.
    std::vector<CachedBlock> m_Blocks;
    // Blocks read ahead: m_ReadAheadBytes bytes from block m_ReadAheadFirst on.
    uint8_t* m_ReadAhead = nullptr;
    size_t m_ReadAheadFirst = 0;
    size_t m_ReadAheadBytes = 0;
    // The block filled last; a miss on the one after it reads ahead (so does block 0 first).
    size_t m_LastReadBlock = static_cast<size_t>(-1);
};
