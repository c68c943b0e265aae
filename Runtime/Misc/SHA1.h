#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t kSHA1DigestLength = 20;

// The SHA-1 digest (FIPS 180) of a block of bytes.
void ComputeSHA1(const void* data, size_t length, uint8_t digest[kSHA1DigestLength]);

// The digest as 40 lower-case hexadecimal characters.
std::string SHA1HexString(const void* data, size_t length);
