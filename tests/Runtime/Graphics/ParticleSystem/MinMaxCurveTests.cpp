/*
 * Checks how particle curves, gradients and random values are evaluated and serialized. Helpers
 * build curves from key lists, and the tests compare the cached polynomial form with the keyed
 * curve it was made from. The cache is derived data: after a change of state, scalar or keys, the
 * curve has to be built again before it is evaluated, while reading from a stream rebuilds it
 * without a further call. Expected numbers are worked out by hand, or drawn from a second
 * generator that starts with the same seed.
 */
#include "Runtime/Graphics/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Graphics/ParticleSystem/MinMaxGradient.h"
#include "Runtime/Graphics/ParticleSystem/ParticleRandom.h"
#include "Runtime/Serialize/TransferTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

namespace
{
AnimationCurve CurveOf(std::initializer_list<Keyframe> keys)
{
    AnimationCurve curve;
    const std::vector<Keyframe> list(keys);
    curve.Assign(list.data(), list.size());
    return curve;
}

// With both slopes left at zero, two keys from (0, 0) to (1, 1) give the smooth step −2t³ + 3t²,
// not a straight line.
Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}

// Leaving out the min curve gives it no keys, which builds as the zero polynomial. The build comes
// last because it reads the state and both curves: the state decides whether the min curve is used
// at all.
MinMaxCurve CurveState(std::int16_t state, float scalar, const AnimationCurve& maxCurve,
                       const AnimationCurve& minCurve = AnimationCurve())
{
    MinMaxCurve curve;
    curve.SetMinMaxState(state);
    curve.SetScalar(scalar);
    curve.GetMaxCurve() = maxCurve;
    curve.GetMinCurve() = minCurve;
    curve.BuildCurves();
    return curve;
}
} // namespace

TEST(MinMaxCurve, EvaluationTable)
{
    MinMaxCurve byDefault;
    EXPECT_TRUE(byDefault.ArePolynomialsValid());
    // The time 2 lies past the last key and still has to give the flat value.
    for (float t : {0.0f, 0.3f, 1.0f, 2.0f})
        for (float r : {0.0f, 0.5f, 0.99f})
        {
            EXPECT_EQ(byDefault.Evaluate(t, r), 1.0f) << t << " " << r;
            // The curve form of the default flat curves gives the same.
            EXPECT_FLOAT_EQ(byDefault.EvaluateCurveForm(t, r), 1.0f) << t << " " << r;
        }

    // 2·(−2t³ + 3t²) at 0.5.
    MinMaxCurve ramp = CurveState(MinMaxCurveState::Curve, 2.0f, CurveOf({Key(0, 0), Key(1, 1)}));
    // The smooth step is −0.25 + 0.75 = 0.5 here, and the scalar 2 makes it 1. Both values of r
    // agree because this state has no random part.
    for (float r : {0.0f, 0.7f})
        EXPECT_FLOAT_EQ(ramp.Evaluate(0.5f, r), 1.0f);

    MinMaxCurve constants =
        CurveState(MinMaxCurveState::RandomBetweenTwoConstants, 1.0f, CurveOf({Key(0, 2), Key(1, 2)}),
                   CurveOf({Key(0, 4), Key(1, 4)}));
    // r is the weight of the max curve: 0.25 × 2 + 0.75 × 4 = 3.5.
    EXPECT_FLOAT_EQ(constants.Evaluate(0.9f, 0.25f), 3.5f);
    // The slow form ignores r in this state: the max curve times the scalar.
    EXPECT_FLOAT_EQ(constants.EvaluateSlow(0.9f, 0.25f), 2.0f);

    MinMaxCurve twoCurves = CurveState(MinMaxCurveState::RandomBetweenTwoCurves, 3.0f,
                                       CurveOf({Key(0, 0), Key(1, 1)}), CurveOf({Key(0, 1), Key(1, 1)}));
    // At time 0 the max curve is 0 and the min curve is 1, so only the min part counts: 0.75 × 1 ×
    // 3 = 2.25.
    EXPECT_FLOAT_EQ(twoCurves.Evaluate(0.0f, 0.25f), 0.25f * 0.0f + 0.75f * 3.0f);
    // Both curves reach 1 at the end, so the weight cancels out and the scalar is left.
    EXPECT_FLOAT_EQ(twoCurves.Evaluate(1.0f, 0.5f), 3.0f);
}

TEST(MinMaxCurve, CurvesThatCannotBeCachedAreEvaluatedKeyed)
{
    // One key more than the polynomial form can hold, so evaluation has to fall back to the keys
    // and still apply the scalar.
    const AnimationCurve fourKeys = CurveOf({Key(0, 0), Key(0.25f, 1), Key(0.5f, -1), Key(1, 2)});
    MinMaxCurve curve = CurveState(MinMaxCurveState::Curve, 2.0f, fourKeys);
    EXPECT_FALSE(curve.ArePolynomialsValid());
    AnimationCurve reference = fourKeys;
    for (float t : {0.0f, 0.1f, 0.3f, 0.7f, 1.0f})
        EXPECT_FLOAT_EQ(curve.Evaluate(t, 0.5f), 2.0f * reference.Evaluate(t)) << t;

    // Compatibility: at most three keys, two or three from 0 to 1 within 1e-4.
    struct Case
    {
        AnimationCurve curve;
        bool compatible;
    };
    // A lone key passes at any time, here 0.5. With more keys the ends count: a start of 0.00009
    // is within the tolerance and 0.0002 is not, and an end of 0.9998 falls short by 0.0002.
    const Case cases[] = {
        {AnimationCurve(), true},
        {CurveOf({Key(0.5f, 3)}), true},
        {CurveOf({Key(0, 0), Key(1, 1)}), true},
        {CurveOf({Key(0.00009f, 0), Key(0.99991f, 1)}), true},
        {CurveOf({Key(0.0002f, 0), Key(1, 1)}), false},
        {CurveOf({Key(0, 0), Key(0.9998f, 1)}), false},
        {CurveOf({Key(0, 0), Key(0.5f, 1), Key(1, 0)}), true},
        {fourKeys, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(IsPolynomialCompatible(cases[i].curve), cases[i].compatible) << i;

    PolynomialCurve untouched;
    // A marker value: a build that fails must return false and leave its output as it was.
    untouched.split = 0.25f;
    EXPECT_FALSE(BuildPolynomialCurve(untouched, fourKeys, 1.0f));
    EXPECT_EQ(untouched.split, 0.25f);
}

TEST(MinMaxCurve, PolynomialSegmentsMatchTheKeyedCurve)
{
    // Zero keys: the zero polynomial; one key: its value times the scale.
    PolynomialCurve poly;
    ASSERT_TRUE(BuildPolynomialCurve(poly, AnimationCurve(), 2.0f));
    EXPECT_EQ(poly.Evaluate(0.5f), 0.0f);
    // 4 × 0.5 = 2, at times far outside 0 to 1 as well, since nothing but the constant term is
    // set.
    ASSERT_TRUE(BuildPolynomialCurve(poly, CurveOf({Key(0.3f, 4)}), 0.5f));
    EXPECT_EQ(poly.Evaluate(-3.0f), 2.0f);
    EXPECT_EQ(poly.Evaluate(3.0f), 2.0f);

    // Three keys: the split at the middle key, segment 1 above it.
    const AnimationCurve three = CurveOf({Key(0, 0, 0, 1), Key(0.3f, 1, -2, 0.5f), Key(1, -1, 3, 0)});
    ASSERT_TRUE(BuildPolynomialCurve(poly, three, 1.0f));
    EXPECT_FLOAT_EQ(poly.split, 0.3f);
    // The split itself and a point just above it fall on different sides, so these two lines check
    // that the segments join at the middle key's value.
    EXPECT_FLOAT_EQ(poly.Evaluate(0.3f), 1.0f);
    EXPECT_NEAR(poly.Evaluate(0.30001f), 1.0f, 1e-4f);
    // Coefficients run from the cubic term to the constant, in time measured from the segment's
    // start. Index 3 is therefore the middle key's value 1, and index 2 its out-slope 0.5.
    EXPECT_FLOAT_EQ(poly.segments[1][3], 1.0f);
    EXPECT_FLOAT_EQ(poly.segments[1][2], 0.5f);

    // Against the keyed curve at 101 points, for two and three keys and a scale.
    const AnimationCurve two = CurveOf({Key(0, 1, 0, -2), Key(1, 3, 5, 0)});
    for (const AnimationCurve* source : {&three, &two})
    {
        AnimationCurve keyed = *source;
        // The scale is folded into the coefficients at build time, so the keyed result has to be
        // multiplied by 1.5 to match.
        ASSERT_TRUE(BuildPolynomialCurve(poly, keyed, 1.5f));
        for (int i = 0; i <= 100; ++i)
        {
            const float t = i / 100.0f;
            EXPECT_NEAR(poly.Evaluate(t), 1.5f * keyed.Evaluate(t), 1e-6f * 8) << t;
        }
    }
    // Two keys: segment 1 repeats segment 0 past the split of 1, unclamped.
    ASSERT_TRUE(BuildPolynomialCurve(poly, two, 1.0f));
    EXPECT_EQ(poly.split, 1.0f);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(poly.segments[1][c], poly.segments[0][c]);
    // Time 1.5 is 0.5 past the split, so the powers are 0.125, 0.25 and 0.5.
    EXPECT_FLOAT_EQ(poly.Evaluate(1.5f), poly.segments[0][0] * 0.125f + poly.segments[0][1] * 0.25f +
                                             poly.segments[0][2] * 0.5f + poly.segments[0][3]);

    // An infinite out-slope makes that segment flat at its key's value.
    const float inf = std::numeric_limits<float>::infinity();
    // The first segment holds 2 right up to the key at 0.5. The second has finite slopes and still
    // interpolates: halfway between 5 and 0 it has already left 5.
    ASSERT_TRUE(BuildPolynomialCurve(poly, CurveOf({Key(0, 2, 0, inf), Key(0.5f, 5), Key(1, 0)}), 1.0f));
    EXPECT_EQ(poly.Evaluate(0.1f), 2.0f);
    EXPECT_EQ(poly.Evaluate(0.49f), 2.0f);
    EXPECT_NE(poly.Evaluate(0.75f), 5.0f);

    AnimationCurve constant = CurveOf({Key(0, 1), Key(0.4f, 8), Key(1, 2)});
    // Replaces the keyed curve and the polynomial together. The middle key is gone, the two keys
    // left end at time 1, and both forms give 7.
    SetCurveConstant(constant, poly, 7.0f);
    ASSERT_EQ(constant.GetKeyCount(), 2);
    EXPECT_EQ(constant.GetKey(1).time, 1.0f);
    EXPECT_EQ(constant.Evaluate(0.4f), 7.0f);
    EXPECT_EQ(poly.Evaluate(0.4f), 7.0f);
}

// The min polynomial repeats the max curve outside the two random states, so r changes nothing.
TEST(MinMaxCurve, MinPolynomialOnlyFromTheMinCurveInTheRandomStates)
{
    const AnimationCurve up = CurveOf({Key(0, 0), Key(1, 1)});
    const AnimationCurve down = CurveOf({Key(0, 1), Key(1, 0)});
    MinMaxCurve curve = CurveState(MinMaxCurveState::Curve, 1.0f, up, down);
    // r = 0 gives the min side full weight. At time 1 the min curve is 0, so a result of 1 shows
    // that the max curve was used for both sides.
    EXPECT_FLOAT_EQ(curve.Evaluate(1.0f, 0.0f), 1.0f);
    curve.SetMinMaxState(MinMaxCurveState::RandomBetweenTwoCurves);
    // Changing the state alone leaves the old polynomials in place; this build is what takes the
    // min curve in.
    curve.BuildCurves();
    EXPECT_FLOAT_EQ(curve.Evaluate(1.0f, 0.0f), 0.0f);
    // An incompatible min curve makes the whole curve keyed.
    curve.GetMinCurve() = CurveOf({Key(0.5f, 0), Key(1, 1)});
    curve.BuildCurves();
    EXPECT_FALSE(curve.ArePolynomialsValid());
}

TEST(MinMaxCurve, TransferOrderAlignmentAndRebuildAfterRead)
{
    // The min curve is left empty, so the stream also covers a curve with a key count of zero.
    MinMaxCurve written = CurveState(MinMaxCurveState::RandomBetweenTwoCurves, 2.0f, CurveOf({Key(0, 0), Key(1, 1)}));
    const ByteVector bytes = WriteField(written);
    float scalar = 0.0f;
    std::memcpy(&scalar, bytes.data(), 4);
    EXPECT_EQ(scalar, 2.0f);
    // scalar, two curves (count, keys of 16 bytes, two wrap codes), the state, two bytes of padding.
    EXPECT_EQ(bytes.size() % 4, 0u);
    const size_t maxCurveBytes = 4 + 2 * 16 + 8;
    const size_t minCurveBytes = 4 + 0 * 16 + 8;
    // 4 + 44 + 12 + 4 = 64 bytes, with the state at offset 60.
    ASSERT_EQ(bytes.size(), 4 + maxCurveBytes + minCurveBytes + 4);
    std::int16_t state = 0;
    std::memcpy(&state, bytes.data() + 4 + maxCurveBytes + minCurveBytes, 2);
    EXPECT_EQ(state, MinMaxCurveState::RandomBetweenTwoCurves);

    MinMaxCurve read;
    // Set to something other than the stored 2, so the results below can come only from the stream
    // and a rebuild after it.
    read.SetScalar(9.0f);
    EXPECT_EQ(ReadField(bytes, read), bytes.size());
    EXPECT_EQ(read.GetMinMaxState(), MinMaxCurveState::RandomBetweenTwoCurves);
    EXPECT_TRUE(read.ArePolynomialsValid());
    // Rebuilt from what was read: max ramp times 2 at r = 1, empty min curve at r = 0.
    EXPECT_FLOAT_EQ(read.Evaluate(1.0f, 1.0f), 2.0f);
    EXPECT_FLOAT_EQ(read.Evaluate(1.0f, 0.0f), 0.0f);

    TypeTree tree;
    // This transfer records the names and types of the fields instead of their values, which shows
    // the order they are visited in.
    TypeTreeTransfer transfer(tree, 0, nullptr, 0);
    transfer.Transfer(written, "curve");
    EXPECT_EQ(tree.m_Type, "MinMaxCurve");
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name);
    EXPECT_EQ(names, (std::vector<std::string>{"scalar", "maxCurve", "minCurve", "minMaxState"}));
    EXPECT_EQ(std::prev(tree.m_Children.end())->m_Type, "SInt16");
}

TEST(MinMaxGradient, EvaluationAndTransfer)
{
    MinMaxGradient byDefault;
    for (float t : {0.0f, 0.5f, 1.0f})
        EXPECT_EQ(byDefault.EvaluateToColor32(t, 0.3f), ColorRGBA32(255, 255, 255, 255));
    // The default gradient is white as well, so switching the state without setting keys changes
    // nothing.
    byDefault.SetMinMaxState(MinMaxGradientState::Gradient);
    EXPECT_EQ(byDefault.EvaluateToColor32(0.7f, 0.3f), ColorRGBA32(255, 255, 255, 255));

    // w = int(0.5 × 255 + 0.5) = 128; 255 × 128 / 256 = 127.
    MinMaxGradient colors;
    colors.SetMinMaxState(MinMaxGradientState::RandomBetweenTwoColors);
    colors.GetMinColor() = ColorRGBA32(0, 0, 0, 0);
    colors.GetMaxColor() = ColorRGBA32(255, 255, 255, 255);
    EXPECT_EQ(colors.EvaluateToColor32(0.0f, 0.5f), ColorRGBA32(127, 127, 127, 127));
    // r = 0 gives w = int(0.5) = 0, which is the min colour exactly.
    EXPECT_EQ(colors.EvaluateToColor32(0.0f, 0.0f), ColorRGBA32(0, 0, 0, 0));

    // Two gradients: blended in floats, not in bytes.
    MinMaxGradient gradients;
    gradients.SetMinMaxState(MinMaxGradientState::RandomBetweenTwoGradients);
    // Both keys get the same colour, so each gradient is flat and the time passed below has no
    // influence.
    for (int i = 0; i < 2; ++i)
    {
        gradients.GetMinGradient().GetKey(i) = ColorRGBA32(1, 0, 200, 255);
        gradients.GetMaxGradient().GetKey(i) = ColorRGBA32(2, 255, 100, 255);
    }
    const ColorRGBAf blended = gradients.Evaluate(0.5f, 0.25f);
    EXPECT_FLOAT_EQ(blended.r, 0.75f * (1 / 255.0f) + 0.25f * (2 / 255.0f));
    EXPECT_FLOAT_EQ(blended.b, 0.75f * (200 / 255.0f) + 0.25f * (100 / 255.0f));
    // Red is 0.75 × 1 + 0.25 × 2 = 1.25, giving 1. Green is 0.25 × 255 = 63.75, giving 64, so the
    // conversion to bytes rounds instead of cutting off. Blue is 150 + 25 = 175.
    EXPECT_EQ(gradients.EvaluateToColor32(0.5f, 0.25f), ColorRGBA32(1, 64, 175, 255));

    // maxGradient, minGradient (68 bytes each with their alignment), two colours, the state.
    colors.GetMaxGradient().GetKey(0) = ColorRGBA32(9, 8, 7, 6);
    const ByteVector bytes = WriteField(colors);
    // 148 bytes in all: the min colour starts at 136, the max colour at 140 and the state at 144.
    ASSERT_EQ(bytes.size(), 68u + 68u + 4u + 4u + 4u);
    EXPECT_EQ(bytes[0], 9);
    EXPECT_EQ(bytes[136 + 4], 255); // maxColor after minColor
    std::int16_t state = 0;
    std::memcpy(&state, bytes.data() + 144, 2);
    EXPECT_EQ(state, MinMaxGradientState::RandomBetweenTwoColors);
    MinMaxGradient read;
    EXPECT_EQ(ReadField(bytes, read), bytes.size());
    // The same blend as before the write, so the state and both colours came through.
    EXPECT_EQ(read.EvaluateToColor32(0.0f, 0.5f), ColorRGBA32(127, 127, 127, 127));

    TypeTree tree;
    TypeTreeTransfer transfer(tree, 0, nullptr, 0);
    transfer.Transfer(colors, "gradient");
    EXPECT_EQ(tree.m_Type, "MinMaxGradient");
    ASSERT_EQ(tree.m_Children.size(), 5u);
    EXPECT_EQ(tree.m_Children.begin()->m_Type, "GradientNEW");
    EXPECT_EQ(tree.m_Children.begin()->m_Name, "maxGradient");
    EXPECT_EQ(std::next(tree.m_Children.begin(), 2)->m_Type, "ColorRGBA");
}

TEST(ParticleRandom, FractionsStayBelowOneAndRandom3FollowsItsSeed)
{
    RandomGenerator random(42);
    // A fraction is 23 random bits divided by 2^23, so the largest is 8388607 / 8388608, just
    // under one.
    for (int i = 0; i < 1000; ++i)
    {
        const float f = RandomFraction(random);
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
    }

    // x is the stored word read as a float; y, z the next two fractions of a generator seeded
    // with its bits.
    const std::uint32_t word = FloatToRandomValue(0.375f);
    const Vector3f r = GetParticleRandom3(word);
    EXPECT_EQ(r.x, 0.375f);
    // Repeats the steps by hand: the same seed, then two draws in the order y, z.
    RandomGenerator byHand;
    byHand.SetSeed(word);
    EXPECT_EQ(r.y, static_cast<float>(byHand.Next() & 0x7FFFFF) / 8388608.0f);
    EXPECT_EQ(r.z, static_cast<float>(byHand.Next() & 0x7FFFFF) / 8388608.0f);

    // RangeFloat: a at f = 1, b at f = 0; the box draws x, y, z in turn.
    RandomGenerator a(7), b(7);
    const float f = RandomFraction(a);
    EXPECT_FLOAT_EQ(RandomRangeFloat(b, 2.0f, 4.0f), 2.0f * f + 4.0f * (1.0f - f));
    RandomGenerator c(9), d(9);
    const Vector3f box = RandomVectorInBox(c, Vector3f(1.0f, 2.0f, 3.0f));
    // Each draw is its own statement, which fixes the order x, y, z. Swapping two of them would
    // pair a draw with the wrong extent.
    EXPECT_FLOAT_EQ(box.x, RandomRangeFloat(d, -1.0f, 1.0f));
    EXPECT_FLOAT_EQ(box.y, RandomRangeFloat(d, -2.0f, 2.0f));
    EXPECT_FLOAT_EQ(box.z, RandomRangeFloat(d, -3.0f, 3.0f));
}
