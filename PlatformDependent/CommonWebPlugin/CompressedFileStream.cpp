/*
 * Decodes an LZMA payload as it arrives in pieces. The first Write takes the header, which readies
 * the decoder and allocates the output block; that and later calls pass their coded bytes to
 * Decompress. Each decoding step fills the output block, has the derived class store it through
 * StoreDecompressed, and only then advances the atomic total. The memory variant keeps the bytes
 * in blocks, and readers use that total to know how far the directory and files are complete.
 */
#include "PlatformDependent/CommonWebPlugin/CompressedFileStream.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>

namespace
{
const char kDecompressionFailure[] = "Invalid Tovak Web File (Decompression Failure).";
}

CompressedFileStream::~CompressedFileStream()
{
    ReleaseDecoder();
}

// On success length shrinks by the header size, so the caller goes on with coded bytes alone. A
// piece of exactly 13 bytes leaves 0, and nothing is decoded yet.
const uint8_t* CompressedFileStream::ReadLzmaHeader(const uint8_t* bytes, size_t& length)
{
    if (length < kLzmaHeaderSize)
    {
        SetError(FormatString("Invalid Tovak Web File (LZMA header to short, got %d, needed %d).",
                              static_cast<int>(length), static_cast<int>(kLzmaHeaderSize)));
        return nullptr;
    }
    // Little-endian: bytes 00 00 10 00 give 0x00100000, or 1048576.
    const uint32_t size = static_cast<uint32_t>(bytes[5]) | (static_cast<uint32_t>(bytes[6]) << 8) |
                          (static_cast<uint32_t>(bytes[7]) << 16) | (static_cast<uint32_t>(bytes[8]) << 24);
    // The size is kept as a signed 32-bit number and sizes the block table (and the cache's space
    // check): a value that turns negative there, or that the coded data could never decode to,
    // is refused before anything is allocated.
    if (size > 0x7fffffffu || (m_UncompressedSizeLimit >= 0 && size > m_UncompressedSizeLimit))
    {
        SetError(kDecompressionFailure);
        return nullptr;
    }
    const int result = m_Decoder.Allocate(bytes, size);
    if (result != 0)
    {
        SetError(FormatString("Invalid Tovak Web File (Couldn't Decode LZMA Header, Error %d, props: "
                              "%02x%02x%02x%02x%02x)",
                              result, bytes[0], bytes[1], bytes[2], bytes[3], bytes[4]));
        return nullptr;
    }
    m_UncompressedSize = static_cast<int32_t>(size);
    m_OutputBlock = static_cast<uint8_t*>(
        AllocateWithLabel(kOutputBlockSize, 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory));
    if (m_OutputBlock == nullptr)
    {
        // ReleaseDecoder frees the decoder only once m_DecoderReady is set, which has not happened
        // here.
        m_Decoder.Free();
        return nullptr;
    }
    length -= kLzmaHeaderSize;
    m_DecoderReady = true;
    return bytes + kLzmaHeaderSize;
}

void CompressedFileStream::Write(const uint8_t* bytes, size_t length)
{
    if (HasError())
        return;
    if (!m_HeaderRead)
    {
        // Set before parsing, so the header is tried once: the first piece must hold all 13 bytes,
        // or the stream fails.
        m_HeaderRead = true;
        bytes = ReadLzmaHeader(bytes, length);
    }
    if (!m_DecoderReady || bytes == nullptr)
        return;
    Decompress(bytes, length);
}

void CompressedFileStream::Decompress(const uint8_t* bytes, size_t length)
{
    size_t consumed = 0;
    while (consumed < length && !HasError())
    {
        size_t outAvail = kOutputBlockSize;
        size_t inAvail = length - consumed;
        const int32_t remaining = m_UncompressedSize - m_DecompressedTotal;
        bool finishAtEnd = false;
        // The last stretch caps the output at what the header declared and tells the decoder to
        // finish there. Of 600000 bytes, once 524288 are stored, 75712 remain, so outAvail becomes
        // 75712.
        if (remaining <= static_cast<int32_t>(kOutputBlockSize))
        {
            outAvail = static_cast<size_t>(std::max(remaining, 0));
            finishAtEnd = true;
        }
        if (m_Decoder.Decode(m_OutputBlock, outAvail, bytes + consumed, inAvail, finishAtEnd) != 0)
        {
            SetError(kDecompressionFailure);
            break;
        }
        consumed += inAvail;
        // Must precede the addition: the store uses the old total as its write offset, and the
        // release order shows readers the new total only after the bytes are in place.
        StoreDecompressed(outAvail);
        m_DecompressedTotal.fetch_add(static_cast<int32_t>(outAvail), std::memory_order_release);
        // Input past the end of the data, or a decoder that cannot move, must not spin.
        if (inAvail == 0 && outAvail == 0)
            break;
    }
}

// Runs from both Finish and the destructor; the cleared pointer and flag make the second call do
// nothing. A Write after it is ignored, as the header is not read again.
void CompressedFileStream::ReleaseDecoder()
{
    if (m_OutputBlock != nullptr)
    {
        FreeWithLabel(m_OutputBlock, kMemFile);
        m_OutputBlock = nullptr;
    }
    if (m_DecoderReady)
        m_Decoder.Free();
    m_DecoderReady = false;
}

void CompressedFileStream::Finish(bool /*commit*/)
{
    ReleaseDecoder();
}

void CompressedFileStreamMemory::AddFile(const std::string& name, uint32_t start, uint32_t end)
{
    // A file not yet fully decoded is left out: with 262144 bytes stored, one ending at 300000 is
    // not listed.
    if (static_cast<int64_t>(end) > m_DecompressedTotal.load(std::memory_order_acquire))
        return;
    FileStreamEntry entry;
    entry.name = name;
    entry.start = start;
    entry.end = end;
    entry.blocks = m_BlockTable;
    m_Files.push_back(entry);
}

void CompressedFileStreamMemory::StoreDecompressed(size_t count)
{
    if (!m_BlocksMade)
    {
        m_BlocksMade = true;
        // Rounds up for a partial last block: 2.5 blocks of data give 3. An exact 2 also gives 3,
        // one to spare.
        const size_t blockCount = static_cast<size_t>(m_UncompressedSize) / kFileStreamBlockSize + 1;
        if (!m_Blocks.Allocate(blockCount, m_UncompressedSize))
            SetError(kDecompressionFailure);
        m_BlockTable = m_Blocks.GetTable();
    }
    if (m_BlockTable == nullptr)
        return;
    // Relaxed is enough, since the storing thread is also the one that advances the total.
    if (!m_Blocks.Store(static_cast<size_t>(m_DecompressedTotal.load(std::memory_order_relaxed)), m_OutputBlock, count))
        SetError(kDecompressionFailure);
}

bool CompressedFileStreamMemory::UpdateDirectory(bool ignoreErrors)
{
    // The table is made before the first bytes are published, so a stored byte means it exists.
    const int32_t stored = m_DecompressedTotal.load(std::memory_order_acquire);
    if (stored <= 0 || m_BlockTable == nullptr)
        return true;
    // Reads no further than the bytes stored so far, and never past the first block.
    return ReadDirectory(m_BlockTable[0], std::min(static_cast<size_t>(stored), kFileStreamBlockSize), !ignoreErrors);
}
