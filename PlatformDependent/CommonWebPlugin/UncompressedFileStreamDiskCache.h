/*
 * Declares a stream that keeps the base class's size and byte counter but sends the payload to a
 * disk writer; its Write replaces the base one, so the base's memory blocks are not made.
 */
#pragma once

#include "PlatformDependent/CommonWebPlugin/DiskCacheWriter.h"
#include "PlatformDependent/CommonWebPlugin/UncompressedFileStream.h"

#include <cstdint>
#include <string>

// Kind 3: a stored payload written straight into the files of a web-cache download.
class UncompressedFileStreamDiskCache : public UncompressedFileStream
{
public:
    // Upper limit of one write: 600000 bytes go out as 262144, 262144 and 75712.
    static constexpr size_t kPieceSize = 262144;

    UncompressedFileStreamDiskCache(const std::string& url, uint32_t version) : m_Writer(url, version) {}

    void AddFile(const std::string& name, uint32_t start, uint32_t end) override;
    void Finish(bool commit) override;
    void Write(const uint8_t* bytes, size_t length) override;
    int GetKind() const override { return kUncompressedFileStreamDiskCache; }
    void WriteToCache(const uint8_t* bytes, size_t length);

    const std::string& GetTempFolder() const { return m_Writer.GetTempFolder(); }

private:
    DiskCacheWriter m_Writer;
    // Set only after both the directory read and the space reservation have succeeded.
    bool m_DirectoryRead = false;
};
