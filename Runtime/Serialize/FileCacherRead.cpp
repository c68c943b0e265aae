/*
 * Serves file blocks from a small list of heap buffers. LockBlock looks the block up, and on a
 * miss takes an evicted or new buffer and has ReadBlock fill it, from the read-ahead if that holds
 * the block and otherwise from the file. Lock counts protect buffers from eviction and a running
 * counter orders them by use. Pointers from LockBlock hold until the matching UnlockBlock; after
 * that the buffer may be reused or freed.
 */
#include "Runtime/Serialize/FileCacherRead.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/ApplicationFolders.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cstring>

FileCacherRead::FileCacherRead(const std::string& path, size_t blockSize, size_t maximumCachedBlocks)
    : m_Path(MakeAbsolutePath(path)),
      m_FileSize(0),
      m_BlockSize(blockSize),
      m_MaximumCachedBlocks(maximumCachedBlocks),
      m_UseCounter(0)
{
    m_FileSize = ::GetFileLength(m_Path);
    // A failed open is only logged; later reads then go through the plain path of ReadBlock.
    if (!m_File.Open(m_Path, kFileReadMode, kFileOpenSilent | kFileOpenUnbuffered))
        ErrorString(FormatString("Could not open file %s for read", m_Path.c_str()).c_str());
}

FileCacherRead::~FileCacherRead()
{
    // Buffers are freed whatever their lock count, so locks must not outlive the reader.
    for (CachedBlock& cached : m_Blocks)
        FreeWithLabel(cached.data, kMemFile);
    m_Blocks.clear();
    FreeWithLabel(m_ReadAhead, kMemFile);
    m_File.Close();
}

// For a 1000-byte file in 256-byte blocks, block 3 has 232 bytes and block 4 has none. The early
// return also keeps the subtraction from wrapping.
size_t FileCacherRead::BlockLength(size_t block) const
{
    const size_t start = block * m_BlockSize;
    if (start >= m_FileSize)
        return 0;
    return std::min(m_BlockSize, m_FileSize - start);
}

// The result points into m_Blocks and is good only until an entry is added or erased.
FileCacherRead::CachedBlock* FileCacherRead::FindBlock(size_t block)
{
    for (CachedBlock& cached : m_Blocks)
        if (cached.block == block)
            return &cached;
    return nullptr;
}

bool FileCacherRead::IsBlockCached(size_t block) const
{
    return std::any_of(m_Blocks.begin(), m_Blocks.end(), [block](const CachedBlock& c) { return c.block == block; });
}

uint8_t* FileCacherRead::EvictOneBlock(bool keepStorage)
{
    auto victim = m_Blocks.end();
    // Stamps come from a counter that only rises, so the smallest one among unlocked blocks is the
    // oldest use.
    for (auto it = m_Blocks.begin(); it != m_Blocks.end(); ++it)
        if (it->lockCount == 0 && (victim == m_Blocks.end() || it->lastUse < victim->lastUse))
            victim = it;
    if (victim == m_Blocks.end())
        return nullptr;
    uint8_t* data = victim->data;
    m_Blocks.erase(victim);
    if (keepStorage)
        return data;
    FreeWithLabel(data, kMemFile);
    return nullptr;
}

void FileCacherRead::LockBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    const size_t length = BlockLength(block);
    CachedBlock* cached = FindBlock(block);
    if (cached == nullptr)
    {
        // The evicted block's storage takes the new one.
        uint8_t* data = m_Blocks.size() >= m_MaximumCachedBlocks ? EvictOneBlock(true) : nullptr;
        // Reached below the maximum or when every block is locked. The buffer gets the full block
        // size even for a short last block, because it may later hold another one.
        if (data == nullptr)
            data = static_cast<uint8_t*>(AllocateWithLabel(m_BlockSize, 16, kMemFile, 0, TOVAK_FILE, __LINE__));
        // Growing the list moves the entries but not the buffers they point to, so pointers held
        // by other lockers stay valid.
        m_Blocks.push_back(CachedBlock{data, block, 0, 0});
        cached = &m_Blocks.back();
        ReadBlock(block, data, length);
    }
    cached->lastUse = ++m_UseCounter;
    ++cached->lockCount;
    *begin = cached->data;
    *end = cached->data + length;
}

bool FileCacherRead::CopyFromReadAhead(size_t block, uint8_t* data, size_t length) const
{
    if (m_ReadAhead == nullptr || block < m_ReadAheadFirst)
        return false;
    const size_t offset = (block - m_ReadAheadFirst) * m_BlockSize;
    // The first test keeps the subtraction from wrapping. With 4096-byte blocks and 10000 bytes
    // held, the third block starts at 8192 and has 1808 bytes left, so a full block is refused.
    if (offset > m_ReadAheadBytes || m_ReadAheadBytes - offset < length)
        return false;
    std::memcpy(data, m_ReadAhead + offset, length);
    return true;
}

void FileCacherRead::ReadBlock(size_t block, uint8_t* data, size_t length)
{
    const bool sequential = block == m_LastReadBlock + 1;
    // Updated even when the read-ahead serves the block, so the first miss after the buffer runs
    // out still counts as sequential.
    m_LastReadBlock = block;
    if (CopyFromReadAhead(block, data, length))
        return;
    // Blocks larger than half of kReadAheadBytes give less than 2 here and are read singly, as
    // reading ahead would gain nothing.
    const size_t aheadBlocks = kReadAheadBytes / m_BlockSize;
    // An empty block, or a file that did not open, goes the plain way (which reports the latter).
    if (sequential && aheadBlocks >= 2 && length > 0 && m_File.IsOpen())
    {
        if (m_ReadAhead == nullptr)
            m_ReadAhead = static_cast<uint8_t*>(
                AllocateWithLabel(aheadBlocks * m_BlockSize, 16, kMemFile, 0, TOVAK_FILE, __LINE__));
        if (m_ReadAhead != nullptr)
        {
            const size_t start = block * m_BlockSize;
            // A length above zero means start lies inside the file, so this difference cannot
            // wrap; near the end it shortens the read.
            const size_t bytes = std::min(aheadBlocks * m_BlockSize, m_FileSize - start);
            const int read = m_File.Read(static_cast<int>(start), m_ReadAhead, static_cast<int>(bytes));
            // Only what the file delivered is held; a block it cut short is read again on its own.
            m_ReadAheadFirst = block;
            m_ReadAheadBytes = read > 0 ? static_cast<size_t>(read) : 0;
            if (CopyFromReadAhead(block, data, length))
                return;
        }
    }
    const int read = m_File.Read(static_cast<int>(block * m_BlockSize), data, static_cast<int>(length));
    // Bytes the file did not deliver read as zeros rather than as stale heap contents.
    const size_t got = read > 0 ? static_cast<size_t>(read) : 0;
    if (got < length)
        std::memset(data + got, 0, length - got);
}

void FileCacherRead::UnlockBlock(size_t block)
{
    CachedBlock* cached = FindBlock(block);
    if (cached == nullptr || cached->lockCount == 0)
        return;
    // Brings a cache that outgrew its maximum back down, one block per final unlock. The victim is
    // the oldest unlocked block, not necessarily this one.
    if (--cached->lockCount == 0 && m_Blocks.size() > m_MaximumCachedBlocks)
        EvictOneBlock();
}

// Goes straight to the file, using neither the cached blocks nor the read-ahead, and zeroes
// whatever the file did not deliver.
void FileCacherRead::DirectRead(void* destination, size_t position, size_t size)
{
    if (position > m_FileSize || m_FileSize - position < size)
        LogMessage("m_FileSize - position < size", 0, TOVAK_FILE, __LINE__, kLogModeFatal);
    const int read = m_File.Read(static_cast<int>(position), destination, static_cast<int>(size));
    const size_t got = read > 0 ? static_cast<size_t>(read) : 0;
    if (got < size)
        std::memset(static_cast<uint8_t*>(destination) + got, 0, size - got);
}
