/*
 * Parses a container header in one forward pass, with a cursor that moves past each field as it is
 * read. Running out of bytes gives Incomplete, while a wrong signature or an impossible level
 * count gives Invalid. No position is kept between calls: each starts again at begin, so a caller
 * with more bytes passes the range from its start. Fields are filled as they are read, and valid
 * is set at the very end, so a failed call can leave a partly filled header.
 */
#include "PlatformDependent/CommonWebPlugin/WebStreamHeader.h"

#include "Runtime/Math/BigEndianRead.h"

#include <cstring>

namespace
{
// A string needs its NUL before end; the cursor then stands after the NUL.
bool ReadNulTerminated(const uint8_t*& cursor, const uint8_t* end, std::string& out)
{
    const void* nul = std::memchr(cursor, 0, static_cast<size_t>(end - cursor));
    if (nul == nullptr)
        return false;
    const uint8_t* stop = static_cast<const uint8_t*>(nul);
    out.assign(reinterpret_cast<const char*>(cursor), static_cast<size_t>(stop - cursor));
    cursor = stop + 1;
    return true;
}
} // namespace

int ParseWebStreamHeader(WebStreamHeader& header, const uint8_t* begin, const uint8_t* end)
{
    if (begin == nullptr || end < begin)
        return kWebStreamHeaderIncomplete;
    const uint8_t* cursor = begin;

    std::string signature;
    // Bytes without a NUL are Incomplete rather than Invalid, because the rest of the signature
    // may still arrive.
    if (!ReadNulTerminated(cursor, end, signature))
        return kWebStreamHeaderIncomplete;
    if (signature != "TovakWeb" && signature != "TovakRaw")
        return kWebStreamHeaderInvalid;
    header.compressed = signature == "TovakWeb";

    // The chain stops at the first field that does not fit, so its order must stay the order of
    // the fields in the container.
    if (!ReadBigEndianU32(cursor, end, header.version) || !ReadNulTerminated(cursor, end, header.playerVersion) ||
        !ReadNulTerminated(cursor, end, header.engineVersion) || !ReadBigEndianU32(cursor, end, header.reserved) ||
        !ReadBigEndianU32(cursor, end, header.headerSize))
        return kWebStreamHeaderIncomplete;

    // Nothing further is accepted before the whole header is present.
    if (static_cast<uint64_t>(end - begin) < header.headerSize)
        return kWebStreamHeaderIncomplete;

    uint32_t levelCount = 0;
    if (!ReadBigEndianU32(cursor, end, header.requiredLevelCount) || !ReadBigEndianU32(cursor, end, levelCount))
        return kWebStreamHeaderIncomplete;
    // More bytes could not cure this, hence Invalid.
    if (header.requiredLevelCount > levelCount)
        return kWebStreamHeaderInvalid;

    // A corrupt count must not size the table: the records have to be there first.
    if (static_cast<uint64_t>(levelCount) * 8u > static_cast<uint64_t>(end - cursor))
        return kWebStreamHeaderIncomplete;
    header.levels.resize(levelCount);
    // Each record takes 8 bytes, so 3 levels needed 24 bytes to get here; that is why these reads
    // go untested.
    for (WebStreamLevel& level : header.levels)
    {
        ReadBigEndianU32(cursor, end, level.compressedEnd);
        ReadBigEndianU32(cursor, end, level.uncompressedEnd);
    }

    if (header.version < 2)
    {
        header.completeFileSize = 0;
    }
    else
    {
        uint32_t completeFileSize = 0;
        if (!ReadBigEndianU32(cursor, end, completeFileSize))
            return kWebStreamHeaderIncomplete;
        header.completeFileSize = static_cast<int32_t>(completeFileSize);
        if (header.version > 2)
        {
            // Read only to require its presence; the value is not kept.
            uint32_t directorySize = 0;
            if (!ReadBigEndianU32(cursor, end, directorySize))
                return kWebStreamHeaderIncomplete;
        }
    }

    header.valid = true;
    return kWebStreamHeaderOk;
}
