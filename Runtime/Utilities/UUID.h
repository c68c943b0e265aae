#pragma once

#include <cstdint>
#include <string>

// A fresh 128-bit identifier from the platform.
void MakeUUIDBytes(uint8_t bytes[16]);

// 32 lower-case hexadecimal characters: the bytes read as four little-endian 32-bit words, each
// word written least significant nibble first.
std::string UUIDBytesToHex(const uint8_t bytes[16]);
