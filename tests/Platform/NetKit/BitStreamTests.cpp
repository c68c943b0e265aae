/*
 * Checks by round trip how values are packed into a bit stream, how strings are cut and bounded on
 * top of it, and how addresses and GUIDs turn into text and back. Reads follow the order and the
 * widths of the writes. Each test builds its own streams and shares nothing with the others, but
 * inside a test the steps depend on each other, because the read offset or a parsed value carries
 * over from one check to the next.
 */
#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/NetTypes.h"
#include "Platform/NetKit/StringCompressor.h"

#include <gtest/gtest.h>

#include <string>

TEST(BitStream, ReceivedBytesAreReadInPlaceAndCopiedOnWrite)
{
    const uint8_t bytes[4] = {0x12, 0x34, 0x56, 0x78};
    BitStream stream(bytes, sizeof(bytes));
    EXPECT_TRUE(stream.IsWrapped());
    EXPECT_EQ(stream.GetData(), bytes);
    uint16_t first = 0;
    ASSERT_TRUE(stream.Read(first));
    // The first byte is the high one: 0x12, 0x34 reads as 0x1234 whatever the byte order of the
    // machine.
    EXPECT_EQ(first, 0x1234);
    EXPECT_EQ(stream.GetReadOffset(), 16u);
    EXPECT_EQ(stream.GetNumberOfUnreadBits(), 16u);
    // A failed read moves nothing and keeps the variable.
    uint32_t tooWide = 99;
    EXPECT_FALSE(stream.Read(tooWide));
    EXPECT_EQ(tooWide, 99u);
    EXPECT_EQ(stream.GetReadOffset(), 16u);
    EXPECT_TRUE(stream.IgnoreBits(4));
    // The offset is now 20 of 32 bits, so 12 are left and skipping 13 must fail without moving.
    // The next four bits are then the low half of 0x56, which land in the low bits of the result
    // as 0x6.
    EXPECT_FALSE(stream.IgnoreBits(13));
    uint8_t nibbles = 0;
    ASSERT_TRUE(stream.ReadBits(&nibbles, 4, true));
    EXPECT_EQ(nibbles, 0x6);
    stream.ResetReadPointer();
    EXPECT_EQ(stream.GetReadOffset(), 0u);

    // Writing appends to a private copy; the received bytes stay as they were.
    stream.Write(uint8_t(0x9A));
    EXPECT_FALSE(stream.IsWrapped());
    // The new byte goes behind the four received ones although the read pointer was just set back
    // to 0: writing has its own position.
    EXPECT_EQ(stream.GetNumberOfBytesUsed(), 5u);
    EXPECT_EQ(stream.GetData()[4], 0x9A);
    EXPECT_EQ(bytes[0], 0x12);
}

TEST(BitStream, RemainingBitsCopyIntoAnotherStreamAtAnyAlignment)
{
    BitStream source;
    source.Write1();
    source.Write(uint32_t(0xCAFEBABE));
    source.WriteUnsigned(5, 3);
    source.IgnoreBits(1);
    BitStream target;
    target.Write0();
    // The source holds 1 + 32 + 3 = 36 bits, of which one is skipped, so 35 are copied behind the
    // target's single 0 bit. Copying also moves the source's read pointer, which is why one more
    // bit is refused afterwards.
    ASSERT_TRUE(target.WriteFrom(source, source.GetNumberOfUnreadBits()));
    EXPECT_EQ(source.GetNumberOfUnreadBits(), 0u);
    EXPECT_FALSE(target.WriteFrom(source, 1));
    bool lead = true;
    uint32_t word = 0;
    uint64_t tail = 0;
    ASSERT_TRUE(target.ReadBit(lead));
    ASSERT_TRUE(target.Read(word));
    ASSERT_TRUE(target.ReadUnsigned(tail, 3));
    EXPECT_FALSE(lead);
    EXPECT_EQ(word, 0xCAFEBABEu);
    EXPECT_EQ(tail, 5u);
    // Byte blocks at an odd bit position, and typed round trips.
    BitStream mixed;
    // One leading bit pushes everything after it off the byte boundaries.
    mixed.Write1();
    mixed.WriteBytes("abc", 3);
    mixed.Write(int64_t(-7));
    mixed.Write(2.5);
    mixed.Write(int16_t(-2));
    char text[3] = {};
    int64_t big = 0;
    double real = 0;
    int16_t small = 0;
    ASSERT_TRUE(mixed.IgnoreBits(1));
    ASSERT_TRUE(mixed.ReadBytes(text, 3));
    ASSERT_TRUE(mixed.Read(big));
    ASSERT_TRUE(mixed.Read(real));
    ASSERT_TRUE(mixed.Read(small));
    EXPECT_EQ(std::string(text, 3), "abc");
    EXPECT_EQ(big, -7);
    EXPECT_EQ(real, 2.5);
    EXPECT_EQ(small, -2);
}

TEST(BitStream, StringCompressorLimitsAndBounds)
{
    BitStream stream;
    const std::string longText(5000, 'w');
    // The limit counts the terminating null: 4096 keeps 4095 characters of the 5000, and 4 keeps
    // "abc" of "abcdef".
    StringCompressor::EncodeString(longText.c_str(), 4096, stream);
    StringCompressor::EncodeString("tower", 4096, stream);
    StringCompressor::EncodeString("abcdef", 4, stream);
    char buffer[4096];
    ASSERT_TRUE(StringCompressor::DecodeString(buffer, sizeof(buffer), stream));
    EXPECT_EQ(std::string(buffer), std::string(4095, 'w'));
    ASSERT_TRUE(StringCompressor::DecodeString(buffer, sizeof(buffer), stream));
    EXPECT_STREQ(buffer, "tower");
    ASSERT_TRUE(StringCompressor::DecodeString(buffer, sizeof(buffer), stream));
    EXPECT_STREQ(buffer, "abc");

    // A length past the buffer or past the data fails without writing past the buffer.
    BitStream bad;
    // A hand-made string of length 10 for a buffer of 8. The refusal leaves an empty string and
    // puts the read offset back before the length.
    bad.Write(uint16_t(10));
    bad.WriteBytes("0123456789", 10);
    char small[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    EXPECT_FALSE(StringCompressor::DecodeString(small, sizeof(small), bad));
    EXPECT_EQ(small[0], '\0');
    EXPECT_EQ(bad.GetReadOffset(), 0u);
    BitStream cut;
    // Here the buffer is large enough for 40 characters, so only the three bytes present can cause
    // the refusal.
    cut.Write(uint16_t(40));
    cut.WriteBytes("abc", 3);
    EXPECT_FALSE(StringCompressor::DecodeString(buffer, sizeof(buffer), cut));
}

TEST(NetTypes, AddressAndGuidTexts)
{
    SystemAddress address = SystemAddress::Make("192.168.1.20", 25004);
    EXPECT_EQ(address.ToString(), "192.168.1.20:25004");
    EXPECT_EQ(address.ToString(false), "192.168.1.20");
    EXPECT_EQ(SystemAddress().ToString(), "UNASSIGNED_SYSTEM_ADDRESS");
    EXPECT_TRUE(SystemAddress().IsUnassigned());
    EXPECT_EQ(SystemAddress().binaryAddress, 0xFFFFFFFFu);
    EXPECT_EQ(SystemAddress().port, 65535);
    SystemAddress parsed;
    ASSERT_TRUE(parsed.FromString("10.0.0.7:80"));
    EXPECT_EQ(parsed, SystemAddress::Make("10.0.0.7", 80));
    ASSERT_TRUE(parsed.FromString("10.0.0.8"));
    // A text without a port keeps the port the address already had, here 80 from the parse before.
    EXPECT_EQ(parsed.port, 80);
    for (const char* bad : {"10.0.0", "host:1", "10.0.0.1:70000", "10.0.0.1:", ""})
        EXPECT_FALSE(parsed.FromString(bad)) << bad;
    // The largest 64-bit value shows that the GUID is printed as unsigned.
    EXPECT_EQ(NetGUID(18446744073709551615ull).ToString(), "18446744073709551615");
    EXPECT_EQ(NetGUID(42).ToString(), "42");
}
