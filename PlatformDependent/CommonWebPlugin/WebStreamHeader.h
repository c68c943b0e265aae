#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One level record of a container header: how many payload bytes (as transmitted) must have
// arrived and how many uncompressed bytes must be available for the level to be complete.
struct WebStreamLevel
{
    uint32_t compressedEnd = 0;
    uint32_t uncompressedEnd = 0;
};

// The header of a "TovakWeb" (LZMA payload) or "TovakRaw" (stored payload) container.
struct WebStreamHeader
{
    uint32_t version = 0;
    std::string playerVersion;
    std::string engineVersion;
    uint32_t reserved = 0;
    uint32_t headerSize = 0;
    // 0 for version 1, which does not store it.
    int32_t completeFileSize = 0;
    uint32_t requiredLevelCount = 0;
    std::vector<WebStreamLevel> levels;
    bool valid = false;
    bool compressed = false;
};

enum WebStreamHeaderResult
{
    kWebStreamHeaderOk = 0,
    // The bytes do not hold the whole header yet.
    kWebStreamHeaderIncomplete = 1,
    // Not a container, or an impossible level table.
    kWebStreamHeaderInvalid = 2,
};

// Parses a container header from [begin, end): big-endian u32 fields and NUL-ended strings.
int ParseWebStreamHeader(WebStreamHeader& header, const uint8_t* begin, const uint8_t* end);
