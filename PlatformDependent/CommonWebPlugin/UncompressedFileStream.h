#pragma once

#include "PlatformDependent/CommonWebPlugin/FileStream.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// Kind 2: a stored payload copied into memory blocks that serialized files are read from.
class UncompressedFileStream : public FileStream
{
public:
    void AddFile(const std::string& name, uint32_t start, uint32_t end) override;
    void Finish(bool /*commit*/) override {}
    void Write(const uint8_t* bytes, size_t length) override;
    int GetKind() const override { return kUncompressedFileStream; }
    int GetExpectedSize() const override { return m_ExpectedSize; }
    int GetProcessedSize() const override { return m_Written.load(std::memory_order_acquire); }

    void SetExpectedSize(int32_t size) { m_ExpectedSize = size; }
    // Re-reads the directory from the first block (see CompressedFileStreamMemory).
    bool UpdateDirectory(bool ignoreErrors);

    uint8_t** GetBlocks() const { return m_BlockTable; }

protected:
    int32_t m_ExpectedSize = 0;
    // Bytes taken, including a dropped surplus; the length check compares it.
    std::atomic<int32_t> m_Written{0};
    // Bytes actually in the blocks, published after they are stored: the main thread reads the
    // directory and lists complete files by it while the thread keeps storing.
    std::atomic<int32_t> m_Stored{0};

private:
    FileStreamBlocks m_Blocks;
    bool m_BlocksMade = false;
    uint8_t** m_BlockTable = nullptr;
};
