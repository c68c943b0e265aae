#pragma once

#include "PlatformDependent/CommonWebPlugin/FileStream.h"
#include "PlatformDependent/CommonWebPlugin/LzmaDecoder.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// An LZMA payload: a 13-byte header (5 property bytes, 64-bit little-endian size) and the coded
// data, decoded in 256 KiB output steps that the derived class stores.
class CompressedFileStream : public FileStream
{
public:
    static constexpr size_t kLzmaHeaderSize = 13;
    static constexpr size_t kOutputBlockSize = 262144;

    CompressedFileStream() = default;
    ~CompressedFileStream() override;

    void Write(const uint8_t* bytes, size_t length) override;
    void Finish(bool commit) override;
    int GetExpectedSize() const override { return m_UncompressedSize; }
    int GetProcessedSize() const override { return m_DecompressedTotal; }
    // Stores the count bytes the decoder has just produced in the output block.
    virtual void StoreDecompressed(size_t count) = 0;

    // The most uncompressed bytes the coded data that can follow may stand for; a header that
    // declares more is refused before anything is sized by it. Negative: no limit is known.
    void SetUncompressedSizeLimit(int64_t limit) { m_UncompressedSizeLimit = limit; }
    // The bytes after the LZMA header, or null (error set).
    const uint8_t* ReadLzmaHeader(const uint8_t* bytes, size_t& length);
    void Decompress(const uint8_t* bytes, size_t length);

protected:
    void ReleaseDecoder();

    bool m_DecoderReady = false;
    bool m_HeaderRead = false;
    LzmaDecoder m_Decoder;
    int32_t m_UncompressedSize = 0;
    int64_t m_UncompressedSizeLimit = -1;
    // Published after the bytes are stored: the main thread reads the directory and lists
    // complete files by it while the thread keeps storing.
    std::atomic<int32_t> m_DecompressedTotal{0};
    uint8_t* m_OutputBlock = nullptr;
};

// Kind 0: the payload decoded into memory blocks that serialized files are read from.
class CompressedFileStreamMemory : public CompressedFileStream
{
public:
    void AddFile(const std::string& name, uint32_t start, uint32_t end) override;
    int GetKind() const override { return kCompressedFileStreamMemory; }
    void StoreDecompressed(size_t count) override;
    // Re-reads the directory from the first block; an incomplete directory is normal early on,
    // so ignoreErrors drops a new error again.
    bool UpdateDirectory(bool ignoreErrors);

    uint8_t** GetBlocks() const { return m_BlockTable; }

private:
    FileStreamBlocks m_Blocks;
    bool m_BlocksMade = false;
    uint8_t** m_BlockTable = nullptr;
};
