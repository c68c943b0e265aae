/*
 * Checks rectangle overlap, a bounds-checked big-endian read, and colour conversion between bytes
 * and floats. The inputs sit on the edges where a rule decides the result: rectangles that do not
 * meet, a buffer with too few bytes left, and channels out of range or NaN.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "Runtime/Math/BigEndianRead.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Rectf.h"

namespace
{
TEST(Rectf, IntersectKeepsTheOverlap)
{
    struct Case
    {
        Rectf r, other, expected;
    };
    // Rectf takes x, y, width and height. In the first row the right edges are 10 and 15, so the
    // width is 10 - 5 = 5. Rectangles that do not meet give size zero at the larger of each
    // minimum, never a negative size.
    const Case cases[] = {
        {Rectf(0.0f, 0.0f, 10.0f, 10.0f), Rectf(5.0f, -2.0f, 10.0f, 4.0f), Rectf(5.0f, 0.0f, 5.0f, 2.0f)},
        {Rectf(5.0f, -2.0f, 10.0f, 4.0f), Rectf(0.0f, 0.0f, 10.0f, 10.0f), Rectf(5.0f, 0.0f, 5.0f, 2.0f)},
        {Rectf(2.0f, 2.0f, 1.0f, 1.0f), Rectf(0.0f, 0.0f, 10.0f, 10.0f), Rectf(2.0f, 2.0f, 1.0f, 1.0f)},
        {Rectf(0.0f, 0.0f, 1.0f, 1.0f), Rectf(3.0f, 5.0f, 2.0f, 2.0f), Rectf(3.0f, 5.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        Rectf r = c.r;
        r.Intersect(c.other);
        EXPECT_EQ(r, c.expected) << r.x << " " << r.y << " " << r.width << " " << r.height;
    }
}

TEST(ReadBigEndianU32, ReadsFourBytesOrRefuses)
{
    const std::uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78, 0xFF, 0x00, 0x00, 0x01, 0xAA};
    const std::uint8_t* cursor = bytes;
    const std::uint8_t* end = bytes + sizeof(bytes);
    std::uint32_t value = 0;
    ASSERT_TRUE(ReadBigEndianU32(cursor, end, value));
    EXPECT_EQ(value, 0x12345678u);
    ASSERT_TRUE(ReadBigEndianU32(cursor, end, value));
    EXPECT_EQ(value, 0xFF000001u);
    EXPECT_EQ(cursor, bytes + 8);

    value = 7;
    // One of the nine bytes is left. A refused read must leave both the cursor and the value as
    // they were.
    EXPECT_FALSE(ReadBigEndianU32(cursor, end, value));
    EXPECT_EQ(cursor, bytes + 8);
    EXPECT_EQ(value, 7u);
    // A cursor beyond the end.
    const std::uint8_t* past = end;
    // The distance to the end is -9, which must count as too short and not wrap to a huge unsigned
    // length.
    EXPECT_FALSE(ReadBigEndianU32(past, bytes, value));
}

TEST(ColorRGBA, ConversionsClampAndRound)
{
    ColorRGBAf f(ColorRGBA32(0, 51, 255, 128));
    EXPECT_EQ(f.r, 0.0f);
    EXPECT_EQ(f.g, 0.2f);
    EXPECT_EQ(f.b, 1.0f);
    EXPECT_EQ(f.a, 128.0f / 255.0f);

    // 0.5 * 255 = 127.5 rounds up to 128, and 0.001 * 255 = 0.255 rounds down to 0.
    EXPECT_EQ(ColorRGBA32(ColorRGBAf(0.5f, -3.0f, 7.0f, 0.001f)), ColorRGBA32(128, 0, 255, 0));
    // 0.498 * 255 is about 126.99, which truncation would turn into 126.
    EXPECT_EQ(ColorRGBA32(ColorRGBAf(0.498f, 0.502f, 1.0f, 0.0f)), ColorRGBA32(127, 128, 255, 0));
    // Comparisons with NaN are false, so the clamp has to send it to 0 explicitly or by the order
    // of its tests.
    EXPECT_EQ(ColorRGBA32(ColorRGBAf(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 1.0f)), ColorRGBA32(0, 0, 0, 255));

    for (int i = 0; i < 256; ++i)
    {
        auto byte = std::uint8_t(i);
        EXPECT_EQ(ColorRGBA32(ColorRGBAf(ColorRGBA32(byte, byte, byte, byte))), ColorRGBA32(byte, byte, byte, byte));
    }
}
} // namespace
