/*
 * Decoded bytes go to a DiskCacheWriter rather than to memory blocks, while decoding stays with
 * the base class.
 */
#pragma once

#include "PlatformDependent/CommonWebPlugin/CompressedFileStream.h"
#include "PlatformDependent/CommonWebPlugin/DiskCacheWriter.h"

#include <cstdint>
#include <string>

// Kind 1: an LZMA payload decoded straight into the files of a web-cache download.
class CompressedFileStreamDiskCache : public CompressedFileStream
{
public:
    CompressedFileStreamDiskCache(const std::string& url, uint32_t version) : m_Writer(url, version) {}

    void AddFile(const std::string& name, uint32_t start, uint32_t end) override;
    void Finish(bool commit) override;
    int GetKind() const override { return kCompressedFileStreamDiskCache; }
    void StoreDecompressed(size_t count) override;

    const std::string& GetTempFolder() const { return m_Writer.GetTempFolder(); }

private:
    // Held by value, so destroying the stream runs the writer's destructor, which deletes a
    // temporary folder that is still there.
    DiskCacheWriter m_Writer;
};
