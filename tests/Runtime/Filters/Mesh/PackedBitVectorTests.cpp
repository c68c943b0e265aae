/*
 * Checks how float, integer and quaternion arrays are packed into bit streams and read back. The
 * early tests pack small arrays, look at the stored width, range and bytes, then decode and
 * compare with the input. The later ones fill the vectors' fields by hand, because a decoder has
 * to cope with stored states that packing would not produce. The last test runs the integer and
 * float decoders against slow byte-by-byte reference decoders, using generated bytes, over widths
 * 0 to 32.
 */
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Math/Quaternionf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

TEST(PackedFloatVectorTest, PacksAndUnpacksWithinTheRange)
{
    const float values[] = {0.0f, 0.5f, 1.0f};
    PackedFloatVector packed;
    // One float per chunk, a stride of 4 bytes, three chunks, 2 bits per item and no width
    // adjustment. Three items of 2 bits take 6 bits, so a single byte holds them.
    packed.PackFloats(values, 1, 4, 3, 2, false);
    EXPECT_EQ(packed.m_Range, 1.0f);
    EXPECT_EQ(packed.m_Start, 0.0f);
    ASSERT_EQ(packed.m_Data.size(), 1u);
    // Codes 0, 1, 3 in 2 bits each, least significant bit first.
    EXPECT_EQ(packed.m_Data[0], 0b110100);
    float out[3];
    // A start item of 0 with a chunk count of -1 decodes everything that is stored.
    packed.UnpackFloats(out, 1, 4, 0, -1);
    EXPECT_EQ(out[0], 0.0f);
    // The top code in 2 bits is 3, and 0.5 * 3 = 1.5 is stored as 1, not rounded up to 2. It
    // therefore comes back as 1/3, while the two ends of the range are exact.
    EXPECT_NEAR(out[1], 1.0f / 3.0f, 1e-6f);
    EXPECT_EQ(out[2], 1.0f);

    // Adjusted bit sizes follow the range.
    const float wide[] = {0.0f, 4.0f};
    // With adjustment on, the requested 16 bits grow or shrink by the base-2 logarithm of the
    // range: a range of 4 gives 16 + 2 = 18, and the range of 0.25 below gives 16 - 2 = 14. This
    // keeps the step size about the same whatever the range.
    packed.PackFloats(wide, 2, 8, 1, 16, true);
    EXPECT_EQ(packed.m_BitSize, 18);
    const float narrow[] = {0.0f, 0.25f};
    packed.PackFloats(narrow, 2, 8, 1, 16, true);
    EXPECT_EQ(packed.m_BitSize, 14);
}

TEST(PackedFloatVectorTest, ZeroRangeAndNaNDecodeToStart)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The NaN must not reach the minimum or maximum, or the range would not be 0. It gets code 0
    // like its neighbours and so decodes to the start, 2.5; the NaN itself is not preserved.
    const float values[] = {2.5f, 2.5f, nan, 2.5f};
    PackedFloatVector packed;
    packed.PackFloats(values, 1, 4, 4, 6, false);
    EXPECT_EQ(packed.m_Range, 0.0f);
    for (std::uint8_t byte : packed.m_Data)
        EXPECT_EQ(byte, 0);
    float out[4];
    packed.UnpackFloats(out, 1, 4, 0, -1);
    for (float v : out)
        EXPECT_EQ(v, 2.5f);
}

TEST(PackedIntVectorTest, BitSizesAndRoundTrip)
{
    struct Case
    {
        std::vector<std::uint32_t> values;
        int bits;
    };
    // The width is what the largest value needs: 5 needs 3 bits, 256 needs 9, and a value with bit
    // 31 set needs all 32. An array of zeros needs 0 bits and stores no bytes at all.
    for (const Case& c : {Case{{0, 5, 3}, 3}, Case{{0, 0, 0}, 0}, Case{{256}, 9}, Case{{1u << 31, 7}, 32},
                          Case{{0xffffffffu, 1}, 32}})
    {
        PackedIntVector packed;
        packed.PackInts(c.values.data(), static_cast<int>(c.values.size()));
        EXPECT_EQ(packed.m_BitSize, c.bits);
        // The bit total is rounded up to whole bytes: three items of 3 bits are 9 bits, so (9 + 7)
        // / 8 = 2 bytes.
        EXPECT_EQ(packed.m_Data.size(), (c.values.size() * c.bits + 7) / 8);
        // The output starts at 99 so that the zero-width case passes only if the decoder really
        // writes its zeros.
        std::vector<std::uint32_t> out(c.values.size(), 99);
        packed.UnpackInts(out.data());
        EXPECT_EQ(out, c.values);
    }
}

TEST(PackedQuatVectorTest, HeaderAndDecoding)
{
    // The second value is the negative of the first and the third has four equal components. They
    // exercise the sign kept in the header and the choice of the omitted component when there is a
    // tie.
    const Quaternionf values[] = {Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, -1), Quaternionf(0.5f, 0.5f, 0.5f, 0.5f),
                                  Quaternionf(0.1f, -0.7f, 0.1f, 0.7f)};
    PackedQuatVector packed;
    packed.PackQuats(values, 4);
    ASSERT_EQ(packed.m_Data.size(), 16u);
    // Each quaternion takes 4 bytes, and the low 3 bits of its first byte are the header: two bits
    // index the omitted largest component and the third holds its sign. A w of 1 gives index 3; a
    // w of -1 gives 3 + 4 = 7.
    EXPECT_EQ(packed.m_Data[0] & 7, 3);
    EXPECT_EQ(packed.m_Data[4] & 7, 7);
    EXPECT_EQ(packed.m_Data[8] & 7, 0); // ties keep x
    Quaternionf out[4];
    packed.UnpackQuats(out);
    EXPECT_NEAR(out[0].w, 1.0f, 1e-2f);
    // The sign survives, so a quaternion does not come back as its negative even though both stand
    // for the same rotation.
    EXPECT_NEAR(out[1].w, -1.0f, 1e-2f);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(out[i].x, values[i].x, 4e-3f);
        EXPECT_NEAR(out[i].y, values[i].y, 4e-3f);
        EXPECT_NEAR(out[i].z, values[i].z, 4e-3f);
        EXPECT_NEAR(out[i].w, values[i].w, 4e-3f);
    }
}

TEST(PackedBitVectorConsistency, RefusesShortDataAndWideBits)
{
    PackedIntVector ints;
    ints.m_NumItems = 10;
    ints.m_BitSize = 8;
    // Ten items of 8 bits need exactly 10 bytes, so 9 are refused and 10 accepted.
    ints.m_Data.resize(9);
    EXPECT_FALSE(ints.IsConsistent());
    ints.m_Data.resize(10);
    EXPECT_TRUE(ints.IsConsistent());
    ints.m_BitSize = 40;
    EXPECT_FALSE(ints.IsConsistent());

    PackedQuatVector quats;
    quats.m_NumItems = 2;
    // Two quaternions need 8 bytes, one more than there are here.
    quats.m_Data.resize(7);
    EXPECT_FALSE(quats.IsConsistent());

    // Components whose squares exceed 1 rebuild the omitted one as 0, not NaN.
    quats.m_NumItems = 1;
    quats.m_Data.assign(4, 0xff);
    Quaternionf q;
    quats.UnpackQuats(&q);
    EXPECT_FALSE(std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z) || std::isnan(q.w));
}

TEST(PackedFloatVectorTest, EdgeCasesBitForBit)
{
    // bits is the width asked for and bitSize the width actually stored; they differ only where
    // adjust is on.
    struct Case
    {
        const char* name;
        std::vector<float> values;
        int bits;
        bool adjust;
        int bitSize;
        std::vector<std::uint8_t> bytes;
        std::vector<float> decoded;
    };
    // The range is 2^-20, so adjustment would take 16 bits down to -4. The width is held at 1
    // instead, which still tells the two ends apart.
    const float tiny = 1.0f + std::ldexp(1.0f, -20);
    // The bytes follow from the codes. In the 18-bit case the first code is 0 and the second is
    // eighteen ones in bits 18 to 35, which gives 00 00 FC FF 0F. In the 32-bit case the middle
    // value is half of 0xFFFFFFFF, cut down to 0x7FFFFFFF and stored low byte first.
    const Case cases[] = {
        {"0, 0.5, 1 in 2 bits", {0.0f, 0.5f, 1.0f}, 2, false, 2, {0x34}, {0.0f, 1.0f / 3.0f, 1.0f}},
        {"uvs over 0 to 4", {0.0f, 4.0f}, 16, true, 18, {0x00, 0x00, 0xFC, 0xFF, 0x0F}, {0.0f, 4.0f}},
        {"uvs over 0 to 0.25", {0.0f, 0.25f}, 16, true, 14, {0x00, 0xC0, 0xFF, 0x0F}, {0.0f, 0.25f}},
        {"range 0", {2.5f, 2.5f}, 8, false, 8, {0x00, 0x00}, {2.5f, 2.5f}},
        {"a range of 2^-20 keeps one bit", {1.0f, tiny}, 16, true, 1, {0x02}, {1.0f, tiny}},
        {"32 bits", {0.0f, 32768.0f, 65536.0f}, 16, true, 32,
         {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF}, {0.0f, 32768.0f, 65536.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PackedFloatVector packed;
        packed.PackFloats(c.values.data(), 1, 4, static_cast<int>(c.values.size()), c.bits, c.adjust);
        EXPECT_EQ(packed.m_BitSize, c.bitSize);
        EXPECT_EQ(std::vector<std::uint8_t>(packed.m_Data.begin(), packed.m_Data.end()), c.bytes);
        std::vector<float> out(c.values.size());
        packed.UnpackFloats(out.data(), 1, 4, 0, -1);
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR(out[i], c.decoded[i], 1e-6f);
    }

    // A stored width of 0 decodes every item to the start, not to 0 / 0.
    PackedFloatVector zero;
    zero.m_NumItems = 3;
    zero.m_Range = 1.0f;
    zero.m_Start = 7.0f;
    zero.m_BitSize = 0;
    float out[3] = {};
    zero.UnpackFloats(out, 1, 4, 0, -1);
    for (float v : out)
        EXPECT_EQ(v, 7.0f);

    // Integer codes, least significant bit first: 0, 5, 3 in 3 bits.
    const std::uint32_t ints[] = {0, 5, 3};
    PackedIntVector packedInts;
    packedInts.PackInts(ints, 3);
    // 5 << 3 is 0x28 and 3 << 6 adds 0xC0, making 0xE8. The top bit of the last code is the ninth
    // bit of the stream, so a second byte is needed although it is 0.
    EXPECT_EQ(std::vector<std::uint8_t>(packedInts.m_Data.begin(), packedInts.m_Data.end()),
              (std::vector<std::uint8_t>{0xE8, 0x00}));
}

namespace
{
// The decoders as they stood before the word-at-a-time reader, kept as the reference: each item
// gathered byte by byte, the float formula chosen per item.
std::uint32_t ReferenceBits(const PackedByteArray& data, size_t bit, int bits)
{
    if (bits <= 0)
        return 0;
    // An item can begin at bit 7 of a byte and be 32 bits wide, which spans 39 bits or five bytes,
    // so 32 bits would be too few to gather it.
    std::uint64_t chunk = 0;
    // Runs from the item's last byte down to its first, leaving the first byte lowest. For 18 bits
    // at bit 18 it reads bytes 4, 3 and 2, and the shift by 18 & 7 = 2 then drops the previous
    // item's bits.
    for (size_t byte = (bit + bits + 7) >> 3; byte > (bit >> 3); --byte)
        chunk = (chunk << 8) | data[byte - 1];
    // Shifting a 32-bit value by 32 is undefined in C++, so the full width gets its mask
    // separately.
    const std::uint32_t mask = bits >= 32 ? 0xffffffffu : (1u << bits) - 1u;
    return static_cast<std::uint32_t>(chunk >> (bit & 7)) & mask;
}

float ReferenceFloat(const PackedFloatVector& vector, size_t item)
{
    const std::uint32_t q = ReferenceBits(vector.m_Data, item * vector.m_BitSize, vector.m_BitSize);
    const std::uint32_t mask = vector.m_BitSize >= 32 ? 0xffffffffu : (1u << vector.m_BitSize) - 1u;
    const float inverse = 1.0f / vector.m_Range;
    // Written as a negated comparison so that a NaN range takes this branch too, along with zero
    // and negative ranges.
    if (vector.m_BitSize == 0 || !(vector.m_Range > 0.0f))
        return vector.m_Start;
    // A float holds 24 significant bits, so wider codes would be rounded before the division;
    // these are computed in double and narrowed once at the end.
    if (vector.m_BitSize > 24)
        return static_cast<float>(static_cast<double>(q) / (static_cast<double>(mask) * static_cast<double>(inverse)) +
                                  static_cast<double>(vector.m_Start));
    // The test compares results with ==, so the order of operations matters: an algebraically
    // equal formula could differ in the last bit.
    return static_cast<float>(q) / (static_cast<float>(mask) * inverse) + vector.m_Start;
}

// Deterministic bytes without a generator's state shared between cases.
std::uint8_t NoiseByte(size_t i, int salt)
{
    std::uint32_t x = static_cast<std::uint32_t>(i) * 2654435761u + static_cast<std::uint32_t>(salt) * 40503u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    return static_cast<std::uint8_t>(x);
}
} // namespace

// Every width, counts from none to odd and long ones, data that ends exactly where the items do
// or runs on, and starts part-way into the stream: the same values as the reference decoders.
TEST(PackedBitVectorDecoding, MatchesTheReferenceDecodersOnEveryWidth)
{
    struct Range
    {
        float start, range;
    };
    // The first two ranges decode normally. Zero, negative and NaN ranges must give the start
    // value for every code.
    const Range ranges[] = {{-3.5f, 7.25f}, {0.0f, 1.0f}, {2.0f, 0.0f}, {1.0f, -2.0f},
                            {0.0f, std::numeric_limits<float>::quiet_NaN()}};
    int salt = 0;
    for (int bits = 0; bits <= 32; ++bits)
        for (std::uint32_t count : {0u, 1u, 2u, 5u, 7u, 63u, 301u})
            for (size_t slack : {size_t{0}, size_t{3}, size_t{9}})
            {
                SCOPED_TRACE("bits " + std::to_string(bits) + ", items " + std::to_string(count) + ", slack " +
                             std::to_string(slack));
                // Picks both the noise and the range. Each width has 7 * 3 = 21 cases, one more
                // than a multiple of the five ranges, so the same count and slack meet the next
                // range at the next width.
                ++salt;
                const size_t bytes = (static_cast<size_t>(count) * bits + 7) / 8 + slack;
                PackedIntVector ints;
                ints.m_NumItems = count;
                ints.m_BitSize = static_cast<std::uint8_t>(bits);
                for (size_t i = 0; i < bytes; ++i)
                    ints.m_Data.push_back(NoiseByte(i, salt));
                ASSERT_TRUE(ints.IsConsistent());
                // The extra element is a sentinel that shows a write past the last item.
                std::vector<std::uint32_t> words(count + 1, 0xdeadbeefu);
                std::vector<std::uint16_t> halves(count + 1, 0xbeefu);
                ints.UnpackInts(words.data());
                ints.UnpackUInt16(halves.data());
                for (std::uint32_t i = 0; i < count; ++i)
                {
                    const std::uint32_t expected = ReferenceBits(ints.m_Data, static_cast<size_t>(i) * bits, bits);
                    ASSERT_EQ(words[i], expected) << "item " << i;
                    // Widths above 16 lose their high bits in the 16-bit output rather than being
                    // clamped.
                    ASSERT_EQ(halves[i], static_cast<std::uint16_t>(expected)) << "item " << i;
                }
                EXPECT_EQ(words[count], 0xdeadbeefu);
                EXPECT_EQ(halves[count], 0xbeefu);

                PackedFloatVector floats;
                floats.m_NumItems = count;
                floats.m_BitSize = static_cast<std::uint8_t>(bits);
                floats.m_Data = ints.m_Data;
                const Range& range = ranges[salt % std::size(ranges)];
                floats.m_Start = range.start;
                floats.m_Range = range.range;
                for (int components : {1, 2, 3})
                    for (std::uint32_t first : {0u, 1u, 3u})
                    {
                        // first counts chunks, so it is scaled to items before the check. A start
                        // exactly at the end is kept and decodes zero chunks.
                        if (first * components > count)
                            continue;
                        // Items that do not fill a chunk are left out: 301 items in threes,
                        // starting one chunk in, give (301 - 3) / 3 = 99 chunks and leave one item
                        // over.
                        const int chunks = static_cast<int>((count - first * components) / components);
                        // A stride wider than the chunk leaves gaps that must stay untouched.
                        const int stride = (components + 1) * static_cast<int>(sizeof(float));
                        std::vector<float> out(static_cast<size_t>(chunks) * (components + 1) + 1, -99.0f);
                        floats.UnpackFloats(out.data(), components, stride, static_cast<int>(first * components),
                                            chunks);
                        for (int j = 0; j < chunks; ++j)
                        {
                            for (int c = 0; c < components; ++c)
                            {
                                const float expected = ReferenceFloat(floats, first * components + j * components + c);
                                const float got = out[static_cast<size_t>(j) * (components + 1) + c];
                                // NaN never equals itself, so a pair of NaNs has to be accepted
                                // explicitly.
                                ASSERT_TRUE(got == expected || (std::isnan(got) && std::isnan(expected)))
                                    << "chunk " << j << " component " << c << ": " << got << " against " << expected;
                            }
                            ASSERT_EQ(out[static_cast<size_t>(j) * (components + 1) + components], -99.0f);
                        }
                        EXPECT_EQ(out.back(), -99.0f);
                    }
            }
}
