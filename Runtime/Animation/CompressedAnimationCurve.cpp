/*
 * Converts a rotation curve to packed integer arrays and back. Packing turns times into tick
 * differences, copies values and slopes into flat arrays and hands each to its packer. Unpacking
 * first checks that the arrays agree in size, then rebuilds the keys in a local curve, times first
 * because that step also sets the key count.
 */
#include "Runtime/Animation/CompressedAnimationCurve.h"

#include <algorithm>
#include <vector>

void PackKeyTimes(PackedIntVector& out, const AnimationCurveQuat& curve)
{
    const int count = curve.GetKeyCount();
    float smallest = 0.0f;
    // Starting from 0 means that only negative times move the origin. The argument order matters
    // too: std::min returns its first argument when the comparison with a NaN time fails, so a NaN
    // key cannot become the origin.
    for (int i = 0; i < count; ++i)
        smallest = std::min(smallest, curve.GetKey(i).time);
    std::vector<std::uint32_t> differences(static_cast<size_t>(count));
    std::uint32_t previous = 0;
    for (int i = 0; i < count; ++i)
    {
        // Unsorted or NaN times give a tick of 0 rather than an undefined conversion.
        const float ticks = (curve.GetKey(i).time - smallest) * 100.0f;
        const std::uint32_t tick =
            ticks >= 0.0f && ticks < 4294967296.0f ? static_cast<std::uint32_t>(ticks) : 0u;
        // Times 0, 0.5 and 1.25 give ticks 0, 50 and 125, stored as 0, 50 and 75. A step back from
        // 50 to 30 is stored as 4294967276, and the wrapping sum in UnpackKeyTimes returns to 30.
        differences[static_cast<size_t>(i)] = tick - previous; // modulo 2^32
        previous = tick;
    }
    out.PackInts(differences.data(), count);
}

void UnpackKeyTimes(const PackedIntVector& times, AnimationCurveQuat& curve)
{
    std::vector<std::uint32_t> differences(times.m_NumItems);
    times.UnpackInts(differences.data());
    AnimationCurveQuat::Keys& keys = curve.GetKeys();
    keys.resize(times.m_NumItems);
    std::uint32_t sum = 0;
    for (size_t i = 0; i < differences.size(); ++i)
    {
        sum += differences[i];
        // Scaled in double and rounded to float once; converting the sum to float first would
        // already lose ticks above 2^24.
        keys[i].time = static_cast<float>(static_cast<double>(sum) * 0.01);
    }
    curve.InvalidateCaches();
}

void CompressedAnimationCurve::CompressQuatCurve(const QuaternionCurve& source)
{
    const AnimationCurveQuat& curve = source.curve;
    const int count = curve.GetKeyCount();
    PackKeyTimes(m_Times, curve);

    std::vector<Quaternionf> values(static_cast<size_t>(count));
    bool equalSlopes = true;
    for (int i = 0; i < count; ++i)
    {
        const KeyframeQuat& key = curve.GetKey(i);
        values[static_cast<size_t>(i)] = key.value;
        // A single key whose slopes differ makes the whole curve store both sets.
        equalSlopes = equalSlopes && key.inSlope == key.outSlope;
    }
    m_Values.PackQuats(values.data(), count);

    std::vector<Quaternionf> slopes;
    slopes.reserve(static_cast<size_t>(count) * 2);
    for (int i = 0; i < count; ++i)
        slopes.push_back(curve.GetKey(i).inSlope);
    // All in slopes come first, then all out slopes, so three keys give 12 floats or 24.
    // DecompressQuatCurve tells the two layouts apart by that count alone.
    if (!equalSlopes)
        for (int i = 0; i < count; ++i)
            slopes.push_back(curve.GetKey(i).outSlope);
    m_Slopes.PackFloats(reinterpret_cast<const float*>(slopes.data()), 1, 4, static_cast<int>(slopes.size()) * 4, 6,
                        false);

    m_PreInfinity = curve.GetPreInfinityCode();
    m_PostInfinity = curve.GetPostInfinityCode();
    m_Path = source.path;
}

bool CompressedAnimationCurve::DecompressQuatCurve(QuaternionCurve& out) const
{
    // Checked before anything is unpacked, because the loop below indexes keys, values and slopes
    // by the same n.
    const size_t n = m_Values.m_NumItems;
    if (!m_Times.IsConsistent() || !m_Values.IsConsistent() || !m_Slopes.IsConsistent() || m_Times.m_NumItems != n ||
        (m_Slopes.m_NumItems != 4 * n && m_Slopes.m_NumItems != 8 * n))
        return false;

    QuaternionCurve result;
    AnimationCurveQuat& curve = result.curve;
    UnpackKeyTimes(m_Times, curve);
    std::vector<Quaternionf> values(n);
    m_Values.UnpackQuats(values.data());
    std::vector<Quaternionf> slopes(m_Slopes.m_NumItems / 4);
    m_Slopes.UnpackFloats(reinterpret_cast<float*>(slopes.data()), 1, 4, 0, -1);
    // With n = 0 both layouts have size 0 and this is true, which is harmless as the loop does not
    // run.
    const bool separateOut = m_Slopes.m_NumItems == 8 * n;
    for (size_t i = 0; i < n; ++i)
    {
        KeyframeQuat& key = curve.GetKeys()[i];
        key.value = values[i];
        key.inSlope = slopes[i];
        key.outSlope = separateOut ? slopes[n + i] : slopes[i];
    }
    curve.SetWrapCodes(m_PreInfinity, m_PostInfinity);
    result.path = m_Path;
    out = std::move(result);
    return true;
}
