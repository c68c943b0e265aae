/*
 * Checks ComputeMD5 against known digests, turning the raw bytes into lower-case hex so that they
 * can be compared with the usual written form.
 */
#include "Platform/Device/MD5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{
std::string HexDigest(const std::string& text)
{
    uint8_t digest[kMD5DigestLength];
    ComputeMD5(text.data(), text.size(), digest);
    std::string hex;
    for (uint8_t byte : digest)
    {
        // Two hex digits and the terminating zero; "%02x" keeps the leading zero of bytes below
        // 16.
        char pair[3];
        std::snprintf(pair, sizeof(pair), "%02x", byte);
        hex += pair;
    }
    return hex;
}
} // namespace

// Reference digests; the lengths straddle the one- and two-block padding cases (55, 56, 64).
TEST(MD5, KnownDigests)
{
    struct Case
    {
        std::string text;
        const char* digest;
    };
    // Padding adds one byte and an 8-byte length: 55 + 9 = 64 just fills a block, while 56 spills
    // into a second one and 64 needs a whole extra block. The million-byte text runs through many
    // blocks.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        {std::string(55, '0'), "d7fe636bd28e2ee2ba4d6c5898318699"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a"},
        {std::string(64, '0'), "10eab6008d5642cf42abd2aa41f847cb"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
        {"02:00:00:00:00:01", "664af1a949e673a78e2e548696f69cd8"},
    };
    // A failure shows the length of the text, as the text itself may be a million characters long.
    for (const Case& c : cases)
        EXPECT_EQ(HexDigest(c.text), c.digest) << c.text.size();
}
