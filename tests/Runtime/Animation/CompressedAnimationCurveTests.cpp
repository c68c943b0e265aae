/*
 * Compresses small rotation curves, checks the packed fields, and decompresses them again to
 * compare keys, slopes, path and wrap codes. A helper builds the source curves, and the last test
 * damages a good record one field at a time and expects decompression to refuse it.
 */
#include "Runtime/Animation/CompressedAnimationCurve.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Key i is a unit quaternion turning about y, built from sin and cos of 0.3 * i. In and out slopes
// start out equal, which lets the compressor store them once; a test that wants both sets has to
// change one afterwards.
QuaternionCurve RotationCurve(std::vector<float> times)
{
    QuaternionCurve record;
    record.path = "root/arm";
    for (size_t i = 0; i < times.size(); ++i)
    {
        const float a = 0.3f * static_cast<float>(i);
        KeyframeQuat key(times[i], Quaternionf(0.0f, std::sin(a), 0.0f, std::cos(a)));
        key.inSlope = key.outSlope = Quaternionf(0.0f, 0.25f * static_cast<float>(i), 0.0f, -0.1f);
        record.curve.AddKey(key);
    }
    // Two different codes, so a swap of the two ends would show.
    record.curve.SetWrapCodes(kCurveWrapRepeat, kCurveWrapPingPong);
    return record;
}

std::vector<std::uint32_t> Ints(const PackedIntVector& packed)
{
    std::vector<std::uint32_t> out(packed.m_NumItems);
    packed.UnpackInts(out.data());
    return out;
}
} // namespace

TEST(CompressedAnimationCurveTest, KeyTimes)
{
    CompressedAnimationCurve compressed;
    compressed.CompressQuatCurve(RotationCurve({0.0f, 0.5f, 1.0f}));
    // Times are stored as steps in hundredths of a second: 0, 50 and 50 for 0, 0.5 and 1. The
    // largest, 50, lies between 32 and 63 and so needs 6 bits.
    EXPECT_EQ(compressed.m_Times.m_BitSize, 6);
    EXPECT_EQ(Ints(compressed.m_Times), (std::vector<std::uint32_t>{0, 50, 50}));
    QuaternionCurve out;
    ASSERT_TRUE(compressed.DecompressQuatCurve(out));
    ASSERT_EQ(out.curve.GetKeyCount(), 3);
    EXPECT_EQ(out.curve.GetKey(1).time, 0.5f);
    EXPECT_EQ(out.curve.GetKey(2).time, 1.0f);
    EXPECT_EQ(out.path, "root/arm");
    EXPECT_EQ(out.curve.GetPreInfinityCode(), kCurveWrapRepeat);
    EXPECT_EQ(out.curve.GetPostInfinityCode(), kCurveWrapPingPong);

    // Precision below a hundredth is lost, so 0.0149 comes back as 0.01. Both objects are reused,
    // so earlier contents must be replaced.
    compressed.CompressQuatCurve(RotationCurve({0.0149f, 1.0f}));
    ASSERT_TRUE(compressed.DecompressQuatCurve(out));
    EXPECT_FLOAT_EQ(out.curve.GetKey(0).time, 0.01f);

    // A negative first key shifts the curve to start at 0.
    compressed.CompressQuatCurve(RotationCurve({-0.5f, 0.5f}));
    ASSERT_TRUE(compressed.DecompressQuatCurve(out));
    EXPECT_EQ(out.curve.GetKey(0).time, 0.0f);
    EXPECT_FLOAT_EQ(out.curve.GetKey(1).time, 1.0f);
}

TEST(CompressedAnimationCurveTest, SlopesEqualOrSeparate)
{
    QuaternionCurve source = RotationCurve({0.0f, 0.5f, 1.0f});
    CompressedAnimationCurve compressed;
    compressed.CompressQuatCurve(source);
    // Three keys of four components make 12 items when in and out slopes match.
    EXPECT_EQ(compressed.m_Slopes.m_NumItems, 12u);
    EXPECT_EQ(compressed.m_Slopes.m_BitSize, 6);

    // One differing key is enough to store both sets for the whole curve, 24 items.
    source.curve.GetKey(1).outSlope = Quaternionf(1.0f, 0.0f, 0.0f, 0.0f);
    compressed.CompressQuatCurve(source);
    EXPECT_EQ(compressed.m_Slopes.m_NumItems, 24u);
    QuaternionCurve out;
    ASSERT_TRUE(compressed.DecompressQuatCurve(out));
    // The slopes now span -0.1 to 1; with six bits a step is about 1.1 / 63, or 0.017, well inside
    // the tolerance.
    EXPECT_NEAR(out.curve.GetKey(1).outSlope.x, 1.0f, 0.05f);
    EXPECT_NEAR(out.curve.GetKey(1).inSlope.x, 0.0f, 0.05f);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(out.curve.GetKey(i).value.y, source.curve.GetKey(i).value.y, 4e-3f);

    // Equal slopes everywhere: range 0, every slope decodes to the start.
    QuaternionCurve flat = RotationCurve({0.0f, 1.0f});
    for (int i = 0; i < 2; ++i)
        flat.curve.GetKey(i).inSlope = flat.curve.GetKey(i).outSlope = Quaternionf(0.5f, 0.5f, 0.5f, 0.5f);
    compressed.CompressQuatCurve(flat);
    EXPECT_EQ(compressed.m_Slopes.m_Range, 0.0f);
    ASSERT_TRUE(compressed.DecompressQuatCurve(out));
    EXPECT_EQ(out.curve.GetKey(1).outSlope, Quaternionf(0.5f, 0.5f, 0.5f, 0.5f));
}

TEST(CompressedAnimationCurveTest, MalformedRecordsAreRefused)
{
    CompressedAnimationCurve good;
    good.CompressQuatCurve(RotationCurve({0.0f, 0.5f, 1.0f}));
    QuaternionCurve out;

    CompressedAnimationCurve truncated = good;
    // The record still claims three keys while its value bytes are cut short.
    truncated.m_Values.m_Data.resize(11);
    EXPECT_FALSE(truncated.DecompressQuatCurve(out));

    CompressedAnimationCurve wide = good;
    wide.m_Times.m_BitSize = 40;
    // 64 bytes are far more than three 40-bit items need, so the refusal must come from the width,
    // which exceeds the 32-bit output.
    wide.m_Times.m_Data.resize(64);
    EXPECT_FALSE(wide.DecompressQuatCurve(out));

    CompressedAnimationCurve shortSlopes = good;
    // Three keys allow 12 or 24 slopes; 8 fits neither.
    shortSlopes.m_Slopes.m_NumItems = 8;
    EXPECT_FALSE(shortSlopes.DecompressQuatCurve(out));

    CompressedAnimationCurve times = good;
    times.m_Times.m_NumItems = 2;
    EXPECT_FALSE(times.DecompressQuatCurve(out));
    // After four refusals the output holds no keys, so no partly decoded curve is left behind.
    EXPECT_EQ(out.curve.GetKeyCount(), 0);
}
