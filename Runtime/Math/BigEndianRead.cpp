/*
 * Builds the value from single bytes, so host byte order and alignment don't matter: 00 00 01 02
 * gives 258.
 */
#include "Runtime/Math/BigEndianRead.h"

bool ReadBigEndianU32(const std::uint8_t*& cursor, const std::uint8_t* end, std::uint32_t& out)
{
    if (cursor == nullptr || end == nullptr || cursor > end || end - cursor < 4)
        return false;
    out = (std::uint32_t(cursor[0]) << 24) | (std::uint32_t(cursor[1]) << 16) |
          (std::uint32_t(cursor[2]) << 8) | std::uint32_t(cursor[3]);
    cursor += 4;
    return true;
}
