#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kMD5DigestLength = 16;

// The 16-byte MD5 digest of a block of bytes (the platform's one-shot digest call).
void ComputeMD5(const void* data, size_t length, uint8_t digest[kMD5DigestLength]);
