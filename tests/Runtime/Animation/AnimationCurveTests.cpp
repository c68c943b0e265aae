/*
 * Checks keyframe curves from building and evaluation through editing to serialization. Small
 * builders turn literal keys into curves, and the evaluation tests compare the two cached routes,
 * Evaluate and EvaluateClamp, with EvaluateWithoutCache. Evaluate leaves the segment it used in a
 * cache held by the curve, so tests that read the cache depend on which time was evaluated last.
 * The later tests cover key insertion, moving, cropping and merging, then the byte layout and type
 * tree, and finally the key array's borrowing and growth.
 */
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Serialize/TransferTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Infinity has two roles here: as a slope it marks a stepped key, and as a cache time it means
// that no segment has been stored.
constexpr float kInf = std::numeric_limits<float>::infinity();

Keyframe CurveKey(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}

// Keys are handed over in the order given, without sorting or checking, which lets a test build a
// curve with unordered or NaN times.
AnimationCurve CurveOf(std::vector<Keyframe> keys, int pre = kWrapModeOnce, int post = kWrapModeOnce)
{
    AnimationCurve curve;
    curve.Assign(keys.data(), keys.size());
    curve.SetPreWrapMode(pre);
    curve.SetPostWrapMode(post);
    return curve;
}

// A curve with keys at 0 → 0, 1 → 10, 2 → 4 and non-trivial slopes.
AnimationCurve Wavy(int pre = kWrapModeOnce, int post = kWrapModeOnce)
{
    // The slopes differ from the straight-line slopes of the two segments (10 and -6), so linear
    // interpolation would give visibly different values between the keys.
    return CurveOf({CurveKey(0, 0, 3, 3), CurveKey(1, 10, -2, -2), CurveKey(2, 4, 1, 1)}, pre, post);
}
} // namespace

TEST(AnimationCurveEvaluate, EmptyAndSingleKey)
{
    // A curve without keys evaluates to 0 at any time, and its range starts at infinity because
    // there is no first key to take it from.
    AnimationCurve empty;
    EXPECT_EQ(empty.Evaluate(3.0f), 0.0f);
    EXPECT_EQ(empty.EvaluateClamp(3.0f), 0.0f);
    EXPECT_EQ(empty.EvaluateWithoutCache(3.0f), 0.0f);
    EXPECT_EQ(empty.GetPreWrapMode(), kWrapModeHold);
    EXPECT_EQ(empty.GetRange().first, kInf);

    AnimationCurve single = CurveOf({CurveKey(1, 7)});
    for (float t : {-100.0f, 0.0f, 1.0f, 5.0f})
        EXPECT_EQ(single.Evaluate(t), 7.0f);
    // One key does not fill the cache.
    EXPECT_EQ(single.GetCache().time, kInf);
}

TEST(AnimationCurveEvaluate, ClampHoldsEndValues)
{
    AnimationCurve curve = Wavy();
    struct Case
    {
        float t;
        float expected;
    };
    // The cases sit on and around the borders: just before the first key, exactly on the inner
    // key, exactly on the last key and far outside on both sides.
    for (Case c : {Case{-5.0f, 0.0f}, Case{-0.001f, 0.0f}, Case{2.0f, 4.0f}, Case{9.0f, 4.0f}, Case{1.0f, 10.0f}})
    {
        EXPECT_FLOAT_EQ(curve.Evaluate(c.t), c.expected) << c.t;
        EXPECT_FLOAT_EQ(curve.EvaluateClamp(c.t), c.expected) << c.t;
        EXPECT_FLOAT_EQ(curve.EvaluateWithoutCache(c.t), c.expected) << c.t;
    }
    // Before the curve the cache spans [t − 1000, first).
    curve.Evaluate(-5.0f);
    // The loop ended at time 1, inside the curve, so this evaluation had to refill the cache: -5 -
    // 1000 = -1005, ending at the first key's time.
    EXPECT_FLOAT_EQ(curve.GetCache().time, -1005.0f);
    EXPECT_EQ(curve.GetCache().timeEnd, 0.0f);
}

TEST(AnimationCurveEvaluate, CachedMatchesUncachedInside)
{
    AnimationCurve curve = Wavy();
    // The step of 0.037 crosses both segments in rising order, so most evaluations reuse a stored
    // segment and the one that passes time 1 must replace it. Time stays below the last key, so
    // wrapping plays no part.
    for (float t = 0.0f; t < 2.0f; t += 0.037f)
    {
        EXPECT_NEAR(curve.Evaluate(t), curve.EvaluateWithoutCache(t), 1e-4f) << t;
        EXPECT_NEAR(curve.EvaluateClamp(t), curve.EvaluateWithoutCache(t), 1e-4f) << t;
    }
}

TEST(AnimationCurveEvaluate, RepeatKeepsOnePeriodInTheCache)
{
    // The keys span 0 to 2, so the period is 2 and time 2k + d folds back to d; with k = -3 and d
    // = 0.1, -5.9 becomes 0.1. The reference is evaluated at d itself and so needs no wrapping.
    AnimationCurve curve = Wavy(kWrapModeLoop, kWrapModeLoop);
    for (int k : {-3, -1, 1, 2, 5})
        for (float d : {0.1f, 0.5f, 1.25f, 1.9f})
            EXPECT_NEAR(curve.Evaluate(2.0f * static_cast<float>(k) + d), curve.EvaluateWithoutCache(d), 2e-3f)
                << k << " " << d;
    // In a repeated period the cache covers the repeated segment: a second time inside it hits.
    curve.Evaluate(4.1f);
    // Plain auto copies the cache, so the next Evaluate cannot change the values compared below.
    // Time 4.1 folds to 0.1 in segment 0 to 1, and the cache stores that segment moved by two
    // periods, 4 to 5.
    const auto cache = curve.GetCache();
    EXPECT_FLOAT_EQ(cache.time, 4.0f);
    EXPECT_FLOAT_EQ(cache.timeEnd, 5.0f);
    curve.Evaluate(4.7f);
    EXPECT_EQ(curve.GetCache().time, cache.time);
    EXPECT_EQ(curve.GetCache().index, cache.index);
}

TEST(AnimationCurveEvaluate, PingPongMirrors)
{
    AnimationCurve curve = Wavy(kWrapModePingPong, kWrapModePingPong);
    // Time is reflected at both ends: with d = 0.2, 2.2 reads the curve at 1.8 and -0.2 reads it
    // at 0.2.
    for (float d : {0.2f, 0.9f, 1.5f})
    {
        EXPECT_NEAR(curve.Evaluate(2.0f + d), curve.Evaluate(2.0f - d), 1e-4f);
        EXPECT_NEAR(curve.Evaluate(-d), curve.Evaluate(d), 1e-4f);
    }
    EXPECT_EQ(curve.GetPostWrapMode(), kWrapModePingPong);
}

TEST(AnimationCurveEvaluate, StepKeyHoldsUntilNextKey)
{
    // An infinite outgoing slope turns the segment into a step. The comparisons are exact because
    // the held value must come through untouched; infinity used in the cubic would spoil it.
    AnimationCurve curve = CurveOf({CurveKey(0, 1, 0, kInf), CurveKey(1, 5), CurveKey(2, 9)});
    for (float t : {0.0f, 0.3f, 0.999f})
    {
        EXPECT_EQ(curve.Evaluate(t), 1.0f);
        EXPECT_EQ(curve.EvaluateWithoutCache(t), 1.0f);
    }
    // The key's own time already belongs to the next segment, so the step ends at 1 and not just
    // after it.
    EXPECT_EQ(curve.Evaluate(1.0f), 5.0f);
}

TEST(AnimationCurveEvaluate, OrderedTimesFillOncePerSegment)
{
    AnimationCurve curve = CurveOf({CurveKey(0, 0), CurveKey(1, 1), CurveKey(2, 0), CurveKey(3, 1)});
    std::vector<int> misses;
    for (int frame = 0; frame < 180; ++frame)
    {
        const float t = static_cast<float>(frame) / 60.0f;
        // The cache is asked before Evaluate can refill it. Frame 0 misses because nothing is
        // stored yet, and frames 60 and 120 miss because a segment excludes its end time. Frame
        // 179 is at about 2.98, still inside the last segment.
        if (!curve.GetCache().Covers(t))
            misses.push_back(frame);
        curve.Evaluate(t);
    }
    EXPECT_EQ(misses, (std::vector<int>{0, 60, 120}));
}

TEST(AnimationCurveEvaluate, UnsortedAndNaNKeysStayInside)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With unordered and NaN times no particular value is expected, so the results are dropped.
    // What must hold is that the search ends and the stored indices stay within the key array.
    AnimationCurve curve = CurveOf({CurveKey(3, 1), CurveKey(-2, 2), CurveKey(nan, 3), CurveKey(0, 4), CurveKey(1, 5), CurveKey(-7, 6)});
    for (float t : {-10.0f, -2.0f, 0.0f, 0.5f, 2.0f, 3.0f, 100.0f, nan})
    {
        curve.Evaluate(t);
        curve.EvaluateClamp(t);
        curve.EvaluateWithoutCache(t);
        EXPECT_GE(curve.GetCache().index, 0);
        EXPECT_LT(curve.GetCache().index, curve.GetKeyCount());
        EXPECT_LT(curve.GetClampCache().index, curve.GetKeyCount());
    }
    // The hints run from -1, which names no key, to the last key index, so a search can start from
    // any position.
    for (int hint = -1; hint < curve.GetKeyCount(); ++hint)
        for (float t : {-10.0f, 0.5f, 100.0f, nan})
        {
            // The outputs start out of range, so a search that returned without setting them would
            // fail the check.
            int lhs = -5;
            int rhs = -5;
            curve.FindIndex(hint, t, lhs, rhs);
            EXPECT_TRUE(lhs >= 0 && lhs < curve.GetKeyCount() && rhs >= 0 && rhs < curve.GetKeyCount());
        }
}

TEST(AnimationCurveKeys, AddKeyAndSmoothing)
{
    AnimationCurve curve;
    // AddKey returns the index of the new key, or -1 when a key already has that time; the
    // existing key then keeps its value.
    EXPECT_EQ(curve.AddKey(CurveKey(1, 5)), 0);
    EXPECT_EQ(curve.AddKey(CurveKey(1, 7)), -1);
    ASSERT_EQ(curve.GetKeyCount(), 1);
    EXPECT_EQ(curve.GetKey(0).value, 5.0f);

    AnimationCurve smooth = CurveOf({CurveKey(0, 0, 9, 9), CurveKey(2, 4, 9, 9), CurveKey(4, 0, 9, 9)});
    // Time 3 falls between the keys at 2 and 4, so the new key gets index 2 and the old last key
    // moves to 3.
    EXPECT_EQ(smooth.AddKeySmoothed(3, 6), 2);
    EXPECT_EQ(smooth.AddKeySmoothed(3, 1), -1);
    // Bias 0 averages the slopes to each side.
    EXPECT_FLOAT_EQ(smooth.GetKey(1).outSlope, (2.0f + 2.0f) * 0.5f);
    // The new key has slope (6 - 4) / 1 = 2 on its left and (0 - 6) / 1 = -6 on its right, giving
    // -2. The last key has only a left side and takes -6. Key 0 is not next to the insertion and
    // keeps its 9.
    EXPECT_FLOAT_EQ(smooth.GetKey(2).inSlope, (2.0f + -6.0f) * 0.5f);
    EXPECT_FLOAT_EQ(smooth.GetKey(3).outSlope, -6.0f);
    EXPECT_FLOAT_EQ(smooth.GetKey(0).outSlope, 9.0f);
}

TEST(AnimationCurveKeys, MoveKey)
{
    AnimationCurve curve = CurveOf({CurveKey(0, 0), CurveKey(1, 1), CurveKey(2, 2), CurveKey(3, 3)});
    // Onto the first key's time: refused, and the key stays.
    EXPECT_EQ(curve.MoveKey(2, CurveKey(0, 9)), -1);
    ASSERT_EQ(curve.GetKeyCount(), 4);
    EXPECT_EQ(curve.GetKey(2).time, 2.0f);
    EXPECT_EQ(curve.GetKey(2).value, 2.0f);
    // Within 0.00001 of a neighbour: the key keeps its old time.
    EXPECT_EQ(curve.MoveKey(2, CurveKey(1.000005f, 8)), 2);
    EXPECT_EQ(curve.GetKey(2).time, 2.0f);
    EXPECT_EQ(curve.GetKey(2).value, 8.0f);
    // Moving can change the order: time 0.5 lies before the key at 1, so the key goes from index 2
    // to 1. Callers must continue with the returned index.
    EXPECT_EQ(curve.MoveKey(2, CurveKey(0.5f, 7)), 1);
    EXPECT_EQ(curve.GetKey(1).time, 0.5f);
}

TEST(AnimationCurveKeys, WrapModesReadBack)
{
    // The setter does not keep every mode apart: Once and Default read back as Hold, while Loop
    // and PingPong survive.
    struct Case
    {
        int set;
        int read;
    };
    for (Case c : {Case{kWrapModeOnce, kWrapModeHold}, Case{kWrapModeLoop, kWrapModeLoop},
                   Case{kWrapModePingPong, kWrapModePingPong}, Case{kWrapModeDefault, kWrapModeHold},
                   Case{kWrapModeHold, kWrapModeHold}})
    {
        AnimationCurve curve;
        curve.SetPreWrapMode(c.set);
        EXPECT_EQ(curve.GetPreWrapMode(), c.read);
    }
}

TEST(AnimationCurveKeys, CropToFrames)
{
    const AnimationCurve source = CurveOf({CurveKey(0, 0, 1, 1), CurveKey(0.5f, 3, 0, 0), CurveKey(1, 1, -1, -1)});
    AnimationCurve cropped = source;
    // Frames 10 to 20 at 30 per second are times 0.333 to 0.667. The key at 0.5 survives and
    // shifts to 0.167, while the two borders get new keys sampled from the source.
    ASSERT_TRUE(cropped.CropToFrames(10, 20, 30));
    ASSERT_EQ(cropped.GetKeyCount(), 3);
    EXPECT_NEAR(cropped.GetKey(0).time, 0.0f, 1e-6f);
    EXPECT_NEAR(cropped.GetKey(1).time, 5.0f / 30.0f, 1e-6f);
    EXPECT_NEAR(cropped.GetKey(2).time, 10.0f / 30.0f, 1e-6f);
    EXPECT_NEAR(cropped.GetKey(0).value, source.EvaluateWithoutCache(10.0f / 30.0f), 1e-5f);
    EXPECT_NEAR(cropped.GetKey(2).value, source.EvaluateWithoutCache(20.0f / 30.0f), 1e-5f);
    EXPECT_EQ(cropped.GetKey(1).value, 3.0f);

    AnimationCurve early = source;
    // A start before the first key adds no border key there; the keys only shift by 5/30, and the
    // third one is the new end key.
    ASSERT_TRUE(early.CropToFrames(-5, 20, 30));
    ASSERT_EQ(early.GetKeyCount(), 3);
    EXPECT_NEAR(early.GetKey(0).time, 5.0f / 30.0f, 1e-6f);
    EXPECT_EQ(early.GetKey(0).value, 0.0f);
    EXPECT_NEAR(early.GetKey(1).time, 0.5f + 5.0f / 30.0f, 1e-6f);

    AnimationCurve none = source;
    // Frame 40 is at 1.33, past the last key at 1. The crop then reports failure and also leaves
    // the curve empty.
    EXPECT_FALSE(none.CropToFrames(40, 50, 30));
    EXPECT_EQ(none.GetKeyCount(), 0);
}

TEST(AnimationCurveKeys, InterpolateKeyStepAndOutside)
{
    const Keyframe a = CurveKey(0, 1, 0, kInf);
    const Keyframe b = CurveKey(1, 5);
    // A key cut into a stepped segment holds the left value and is stepped itself, so the split
    // does not change the curve's shape.
    const Keyframe mid = AnimationCurve::InterpolateKey(a, b, 0.5f);
    EXPECT_EQ(mid.value, 1.0f);
    EXPECT_EQ(mid.outSlope, kInf);
    // Past the right key the value stays at that key's 5 instead of extrapolating, while the
    // requested time is kept.
    const Keyframe beyond = AnimationCurve::InterpolateKey(CurveKey(0, 1, 2, 2), b, 3.0f);
    EXPECT_EQ(beyond.value, 5.0f);
    EXPECT_EQ(beyond.time, 3.0f);
    EXPECT_EQ(beyond.inSlope, 0.0f);
    // A linear segment's derivative is its slope.
    const Keyframe linear = AnimationCurve::InterpolateKey(CurveKey(0, 0, 2, 2), CurveKey(1, 2, 2, 2), 0.25f);
    EXPECT_FLOAT_EQ(linear.value, 0.5f);
    EXPECT_FLOAT_EQ(linear.outSlope, 2.0f);
}

TEST(AnimationCurveKeys, QuaternionContinuity)
{
    AnimationCurveQuat curve;
    KeyframeQuat a(0, Quaternionf(0.5f, 0.5f, 0.5f, 0.5f));
    // This is the first key negated, which is the same rotation. Blending the components of such a
    // pair would pass through zero, so continuity flips the sign of one; equal neighbours then
    // have zero tangents.
    KeyframeQuat b(1, Quaternionf(-0.5f, -0.5f, -0.5f, -0.5f));
    curve.AddKey(a);
    curve.AddKey(b);
    curve.EnsureQuaternionContinuity();
    EXPECT_EQ(curve.GetKey(0).value, curve.GetKey(1).value);
    EXPECT_EQ(curve.GetKey(0).outSlope, Quaternionf(0, 0, 0, 0));

    curve.GetKey(1).value = curve.GetKey(0).value * -1.0f;
    curve.EnsureQuaternionContinuityLastKey();
    EXPECT_EQ(curve.GetKey(1).value, curve.GetKey(0).value);
}

TEST(AnimationCurveKeys, CombineComponentCurveUnionsKeyTimes)
{
    AnimationCurveVec3 target;
    CombineComponentCurve(CurveOf({CurveKey(0, 1, 2, 2), CurveKey(1, 3, 2, 2)}, kWrapModeLoop, kWrapModePingPong), 0, target);
    CombineComponentCurve(CurveOf({CurveKey(0.5f, 4), CurveKey(2, 6)}), 1, target);
    // Key times 0 and 1 merge with 0.5 and 2 into four keys, each carrying a full vector.
    ASSERT_EQ(target.GetKeyCount(), 4);
    const float times[] = {0.0f, 0.5f, 1.0f, 2.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(target.GetKey(i).time, times[i]);
    // Wrap codes come from component 0.
    EXPECT_EQ(target.GetPreWrapMode(), kWrapModeLoop);
    EXPECT_EQ(target.GetPostWrapMode(), kWrapModePingPong);
    EXPECT_FLOAT_EQ(target.GetKey(1).value.x, 2.0f); // interpolated on the linear x curve
    EXPECT_FLOAT_EQ(target.GetKey(1).value.y, 4.0f);
    EXPECT_FLOAT_EQ(target.GetKey(0).value.x, 1.0f);
    EXPECT_FLOAT_EQ(target.GetKey(3).value.y, 6.0f);
    // No curve was combined into z, so it stays 0.
    EXPECT_EQ(target.GetKey(0).value.z, 0.0f);
}

TEST(AnimationCurveKeys, HelpersAndLoopFrame)
{
    EXPECT_FLOAT_EQ(Repeat(5.5f, 2.0f), 1.5f);
    // Negative input wraps upwards into the period, unlike a plain remainder, which would give
    // -0.5.
    EXPECT_FLOAT_EQ(Repeat(-0.5f, 2.0f), 1.5f);
    EXPECT_FLOAT_EQ(PingPong(3.0f, 2.0f), 1.0f);
    // A divisor this close to zero gives 0 rather than a quotient of a million.
    EXPECT_EQ(SafeDivide(1.0f, 0.000001f), 0.0f);
    EXPECT_FLOAT_EQ(RadiansToDegrees(3.14159265f), 180.0f);

    AnimationCurve curve = CurveOf({CurveKey(0, 2, 1, 1), CurveKey(0.5f, 5)});
    // Frame 30 at 30 frames a second is time 1, where the first key's value is repeated so that
    // the end meets the start.
    curve.AddLoopFrame(30, 30.0f);
    ASSERT_EQ(curve.GetKeyCount(), 3);
    EXPECT_EQ(curve.GetKey(2).time, 1.0f);
    EXPECT_EQ(curve.GetKey(2).value, 2.0f);
    curve.ScaleTime(2.0f);
    EXPECT_EQ(curve.GetKey(2).time, 2.0f);
}

TEST(AnimationCurveTransfer, WriteReadAndTypeTree)
{
    AnimationCurve curve = Wavy(kWrapModeLoop, kWrapModePingPong);
    // Evaluating first fills the cache; the byte count below then shows that only keys and wrap
    // codes are written.
    curve.Evaluate(0.5f);
    ByteVector bytes = WriteField(curve);
    // count, 3 × 16 bytes, two codes
    ASSERT_EQ(bytes.size(), 4u + 48u + 8u);
    AnimationCurve read;
    read.Evaluate(0.0f);
    EXPECT_EQ(ReadField(bytes, read, 16), bytes.size());
    ASSERT_EQ(read.GetKeyCount(), 3);
    EXPECT_EQ(std::memcmp(read.GetKeys().data(), curve.GetKeys().data(), 48), 0);
    EXPECT_EQ(read.GetPreWrapMode(), kWrapModeLoop);
    EXPECT_EQ(read.GetPostWrapMode(), kWrapModePingPong);
    // Loading must leave no stored segment, or the next evaluation could answer from keys that
    // were replaced.
    EXPECT_EQ(read.GetCache().time, kInf);

    TypeTree root;
    // The same transfer now records names and types instead of bytes, so the tree describes the
    // layout that was just written.
    TypeTreeTransfer tree(root, 0, &curve, sizeof(curve));
    tree.Transfer(curve, "curve");
    const TypeTree& node = root;
    EXPECT_EQ(node.m_Type, "AnimationCurve");
    EXPECT_EQ(node.m_Version, 2);
    const TypeTree* keys = TypeTree::FindChildByPath(node, "m_Curve");
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->m_Type, "vector");
    EXPECT_EQ(keys->m_MetaFlag & kMetaFlagHidden, kMetaFlagHidden);
    const TypeTree* key = TypeTree::FindChildByPath(node, "m_Curve.Array.data");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->m_Type, "Keyframe");
    ASSERT_NE(TypeTree::FindChildByPath(node, "m_Curve.Array.data.outSlope"), nullptr);
    EXPECT_EQ(TypeTree::FindChildByPath(node, "m_PreInfinity")->m_Type, "int");
    EXPECT_EQ(TypeTree::FindChildByPath(node, "m_PostInfinity")->m_Type, "int");
}

TEST(AnimationCurveTransfer, CorruptCountIsRefused)
{
    // Starting with two keys shows that a refused read empties the curve instead of leaving the
    // old keys in place.
    AnimationCurve read = CurveOf({CurveKey(0, 1), CurveKey(1, 2)});
    // A count of a billion keys with 8 bytes behind it.
    const ByteVector bytes = Concat({BytesOf<int32_t>({1000000000}), BytesOf<int32_t>({2, 2})});
    ReadField(bytes, read);
    EXPECT_EQ(read.GetKeyCount(), 0);

    AnimationCurveQuat quat;
    // A negative count needs refusing too, as it would become enormous once converted to an
    // unsigned size.
    ReadField(Concat({BytesOf<int32_t>({-1}), BytesOf<int32_t>({2, 2})}), quat);
    EXPECT_EQ(quat.GetKeyCount(), 0);
}

TEST(KeyframeArrayTest, BorrowedBlockIsCopiedOnGrowth)
{
    const Keyframe image[2] = {CurveKey(0, 1), CurveKey(1, 2)};
    KeyframeArray<Keyframe> keys;
    // Borrowing only points at the caller's const block, so the first growth has to move to memory
    // of its own and leave the image unchanged.
    keys.Borrow(image, 2);
    EXPECT_FALSE(keys.owns_data());
    EXPECT_EQ(keys.data(), image);
    keys.push_back(CurveKey(2, 3));
    EXPECT_TRUE(keys.owns_data());
    EXPECT_NE(keys.data(), image);
    EXPECT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys.capacity(), 4u);
    EXPECT_EQ(image[1].value, 2.0f);

    KeyframeArray<Keyframe> grown;
    std::vector<size_t> capacities;
    for (int i = 0; i < 5; ++i)
    {
        grown.push_back(CurveKey(static_cast<float>(i), 0));
        capacities.push_back(grown.capacity());
    }
    // Capacity doubles when full: the fourth key still fits into 4, and the fifth raises it to 8.
    EXPECT_EQ(capacities, (std::vector<size_t>{1, 2, 4, 4, 8}));
}
