#pragma once

#include <cstdint>

// Reads four bytes at cursor as a big-endian value and advances cursor; false (nothing read,
// cursor unchanged) when fewer than four bytes remain before end.
bool ReadBigEndianU32(const std::uint8_t*& cursor, const std::uint8_t* end, std::uint32_t& out);
