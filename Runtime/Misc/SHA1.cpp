/*
 * Hashes a byte range into a SHA-1 digest. ComputeSHA1 starts from five fixed state words, feeds
 * full 64-byte blocks straight from the input to ProcessBlock, then one or two padded blocks from
 * a local buffer. ProcessBlock updates the state in place, so blocks must run in input order.
 */
#include "Runtime/Misc/SHA1.h"

#include <cstring>

namespace
{
// The count must lie in 1 to 31: 0 would shift a 32-bit value right by 32, which is undefined.
inline uint32_t RotateLeft(uint32_t value, int count)
{
    return (value << count) | (value >> (32 - count));
}

void ProcessBlock(uint32_t state[5], const uint8_t block[64])
{
    uint32_t words[80];
    // Bytes are joined big-endian whatever the host order: 01 02 03 04 becomes 0x01020304.
    for (int i = 0; i < 16; ++i)
        words[i] = (static_cast<uint32_t>(block[i * 4]) << 24) | (static_cast<uint32_t>(block[i * 4 + 1]) << 16) |
                   (static_cast<uint32_t>(block[i * 4 + 2]) << 8) | static_cast<uint32_t>(block[i * 4 + 3]);
    for (int i = 16; i < 80; ++i)
        words[i] = RotateLeft(words[i - 3] ^ words[i - 8] ^ words[i - 14] ^ words[i - 16], 1);

    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int i = 0; i < 80; ++i)
    {
        uint32_t f;
        uint32_t k;
        if (i < 20)
        {
            f = (b & c) | (~b & d);
            k = 0x5a827999;
        }
        else if (i < 40)
        {
            f = b ^ c ^ d;
            k = 0x6ed9eba1;
        }
        else if (i < 60)
        {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8f1bbcdc;
        }
        else
        {
            f = b ^ c ^ d;
            k = 0xca62c1d6;
        }
        const uint32_t next = RotateLeft(a, 5) + f + e + k + words[i];
        e = d;
        d = c;
        c = RotateLeft(b, 30);
        b = a;
        a = next;
    }
    // Adding to the old state, not replacing it, chains this block to those before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}
} // namespace

void ComputeSHA1(const void* data, size_t length, uint8_t digest[kSHA1DigestLength])
{
    uint32_t state[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    size_t left = length;
    while (left >= 64)
    {
        ProcessBlock(state, bytes);
        bytes += 64;
        left -= 64;
    }
    // The tail, the 0x80 marker and the 64-bit big-endian bit count fill one or two blocks.
    uint8_t tail[128] = {};
    // Nothing remains for empty input or whole blocks; memcpy must not be given a null pointer
    // even for zero bytes.
    if (left > 0)
        std::memcpy(tail, bytes, left);
    tail[left] = 0x80;
    // Marker and count take nine bytes: 55 left over fit one block, 56 make 65 and need two.
    const size_t tailLength = left + 9 <= 64 ? 64 : 128;
    const uint64_t bits = static_cast<uint64_t>(length) * 8u;
    // A 3-byte input has 24 bits, so tail[63] becomes 0x18 and the seven bytes before it 0.
    for (int i = 0; i < 8; ++i)
        tail[tailLength - 1 - i] = static_cast<uint8_t>(bits >> (i * 8));
    ProcessBlock(state, tail);
    if (tailLength == 128)
        ProcessBlock(state, tail + 64);

    for (int i = 0; i < 5; ++i)
    {
        digest[i * 4] = static_cast<uint8_t>(state[i] >> 24);
        digest[i * 4 + 1] = static_cast<uint8_t>(state[i] >> 16);
        digest[i * 4 + 2] = static_cast<uint8_t>(state[i] >> 8);
        digest[i * 4 + 3] = static_cast<uint8_t>(state[i]);
    }
}

std::string SHA1HexString(const void* data, size_t length)
{
    static const char kHex[] = "0123456789abcdef";
    uint8_t digest[kSHA1DigestLength];
    ComputeSHA1(data, length, digest);
    std::string text(kSHA1DigestLength * 2, '0');
    for (size_t i = 0; i < kSHA1DigestLength; ++i)
    {
        // The high nibble comes first: 0xa9 gives 'a', then '9'.
        text[i * 2] = kHex[digest[i] >> 4];
        text[i * 2 + 1] = kHex[digest[i] & 15];
    }
    return text;
}
