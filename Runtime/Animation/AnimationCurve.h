/*
 * Defines the keyframe, cached segment and curve types, templated over the value type and reaching
 * components through CurveValueTraits. A curve holds a key array, two end codes and two segment
 * caches; evaluation refills the caches, and changes to keys or codes must clear them. Loading
 * goes through Transfer, whose binary path reads keys as one raw block, so a key's memory layout
 * is part of the data format. The larger curve methods are instantiated for three value types in
 * the source file, while small accessors stay inline here.
 */
#pragma once

#include "Runtime/Animation/KeyframeArray.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFlags.h"

#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

// The wrap modes scripts, clips and states use.
enum WrapMode
{
    kWrapModeDefault = 0,
    kWrapModeOnce = 1,
    kWrapModeLoop = 2,
    kWrapModePingPong = 4,
    // These numbers differ from the curve codes below: 2 means loop here but clamp there, so a
    // value must be converted before it moves from one set to the other.
    kWrapModeHold = 8,
};

// What a curve stores for its ends.
enum CurveWrapCode
{
    // Curves serialize these numbers directly, so renumbering them would change the end behaviour
    // of stored curves.
    kCurveWrapPingPong = 0,
    kCurveWrapRepeat = 1,
    kCurveWrapClamp = 2,
};

int WrapModeToCurveWrapCode(int wrapMode);
int CurveWrapCodeToWrapMode(int wrapCode);

float Repeat(float t, float length);
float PingPong(float t, float length);
// a / x, or 0 when |x| is at most 0.00001.
float SafeDivide(float a, float x);
Vector3f SafeDivide(const Vector3f& a, const Vector3f& x);
Quaternionf SafeDivide(const Quaternionf& a, const Quaternionf& x);
float RadiansToDegrees(float radians);

// Hermite basis at s for the end values and the slopes scaled by the segment length.
template <class T>
T HermiteInterpolate(float s, const T& p0, const T& m0, const T& m1, const T& p1)
{
    // At s = 0 only p0 has weight and at s = 1 only p1. At s = 0.5 the weights are 0.5 for each
    // value, 0.125 for m0 and -0.125 for m1.
    const float s2 = s * s;
    const float s3 = s2 * s;
    return p0 * (2.0f * s3 - 3.0f * s2 + 1.0f) + m0 * (s3 - 2.0f * s2 + s) + m1 * (s3 - s2) +
           p1 * (-2.0f * s3 + 3.0f * s2);
}
// First derivative of the basis with respect to s.
template <class T>
T HermiteDerivative(float s, const T& p0, const T& m0, const T& m1, const T& p1)
{
    // Gives m0 at s = 0 and m1 at s = 1. The result is per unit of s; divide by the segment length
    // to get a slope over time.
    const float s2 = s * s;
    return p0 * (6.0f * s2 - 6.0f * s) + m0 * (3.0f * s2 - 4.0f * s + 1.0f) + m1 * (3.0f * s2 - 2.0f * s) +
           p1 * (6.0f * s - 6.0f * s2);
}

// Per-component access to a curve value.
template <class T>
struct CurveValueTraits;
// The general template has no definition, so using a curve with a type that lacks a specialization
// fails to compile.
template <>
struct CurveValueTraits<float>
{
    static constexpr int kComponents = 1;
    static constexpr bool kStepsTogether = false;
    static float& At(float& v, int) { return v; }
    static float At(const float& v, int) { return v; }
};
template <>
struct CurveValueTraits<Vector3f>
{
    static constexpr int kComponents = 3;
    static constexpr bool kStepsTogether = false;
    // There is no range check: any index other than 0 or 1 reaches z.
    static float& At(Vector3f& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
    static float At(const Vector3f& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
};
template <>
struct CurveValueTraits<Quaternionf>
{
    static constexpr int kComponents = 4;
    // A rotation steps as a whole when any component of a slope is a step.
    static constexpr bool kStepsTogether = true;
    static float& At(Quaternionf& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w; }
    static float At(const Quaternionf& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w; }
};

// Sets each component explicitly instead of relying on what T's default construction gives. For a
// quaternion this is four zeros, not the identity rotation.
template <class T>
T ZeroCurveValue()
{
    T value{};
    for (int c = 0; c < CurveValueTraits<T>::kComponents; ++c)
        CurveValueTraits<T>::At(value, c) = 0.0f;
    return value;
}

template <class T>
struct KeyframeTpl
{
    // Member order and the absence of padding matter, because arrays of keys are read from binary
    // data straight into this layout.
    float time = 0.0f;
    T value = ZeroCurveValue<T>();
    T inSlope = ZeroCurveValue<T>();
    T outSlope = ZeroCurveValue<T>();

    KeyframeTpl() = default;
    // Slopes stay 0, so the curve is flat at this key until they are set or recalculated.
    KeyframeTpl(float t, const T& v) : time(t), value(v) {}

    static const char* GetTypeString() { return "Keyframe"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Fields follow memory order, which keeps field-by-field passes in line with the raw block
        // read.
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
        transfer.Transfer(inSlope, "inSlope");
        transfer.Transfer(outSlope, "outSlope");
    }
};

using Keyframe = KeyframeTpl<float>;
using KeyframeVec3 = KeyframeTpl<Vector3f>;
using KeyframeQuat = KeyframeTpl<Quaternionf>;
// Guards the raw reads: 1 + 3 floats make 16 bytes, 1 + 9 make 40 and 1 + 12 make 52. A new member
// or padding would shift every key after the first.
static_assert(sizeof(Keyframe) == 16 && sizeof(KeyframeVec3) == 40 && sizeof(KeyframeQuat) == 52);

// Records that hold no object pointers: the remap pass skips them.
template <class T>
struct RecordWithoutPPtrTraits
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMayContainPPtr = false;
    static const char* GetTypeString() { return T::GetTypeString(); }
    template <class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

template <class T>
struct SerializeTraits<KeyframeTpl<T>> : RecordWithoutPPtrTraits<KeyframeTpl<T>>
{
};

// Key arrays: the generic array in every pass but the binary read, which takes the keys as one
// raw block (after the count check) or borrows them from the active resource image.
template <class Key>
void ReadKeyframeArray(KeyframeArray<Key>& data, BinaryReadTransfer& transfer)
{
    // With an active image the stream holds an offset and a count in place of the keys. The path
    // is read along with them but not used here.
    if (transfer.HasActiveResourceImage())
    {
        uint32_t offset = 0;
        uint32_t count = 0;
        std::string path;
        transfer.ReadResourceImageInfo(offset, count, path);
        const void* keys = transfer.GetResourceImagePointer(offset, static_cast<size_t>(count) * sizeof(Key));
        // A misaligned block is copied: keys are read as floats.
        if (keys == nullptr)
            data.clear();
        else if (reinterpret_cast<uintptr_t>(keys) % alignof(Key) != 0)
            data.Assign(static_cast<const Key*>(keys), count);
        else
            data.Borrow(static_cast<const Key*>(keys), count);
        return;
    }
    int32_t count = 0;
    transfer.TransferBasicData(count);
    // The count comes from the data, so it is checked against the element size before it
    // determines an allocation. A refused count leaves the array empty.
    if (!transfer.AcceptCount(count, sizeof(Key)))
    {
        data.clear();
        return;
    }
    data.resize(static_cast<size_t>(count));
    // The bytes go directly into the keys, without calling Key's Transfer.
    if (count > 0)
        transfer.GetCachedReader().ReadBytes(data.data(), sizeof(Key) * static_cast<size_t>(count));
}

template <class Key>
struct SerializeTraits<KeyframeArray<Key>>
{
    using value_type = Key;
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMayContainPPtr = false;
    static const char* GetTypeString() { return "vector"; }
    template <class TransferFunction>
    static void Transfer(KeyframeArray<Key>& data, TransferFunction& transfer)
    {
        // Decided at compile time, since ReadKeyframeArray accepts only a BinaryReadTransfer and
        // would not compile for other passes.
        if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
            ReadKeyframeArray(data, transfer);
        else
            transfer.TransferSTLStyleArray(data);
    }
};

// One cubic segment: value at t in [time, timeEnd) is ((c3·u + c2)·u + c1)·u + c0, u = t − time.
template <class T>
struct AnimationCurveCache
{
    // Left key of the segment, reused as the search hint after a miss. A curve edit resets it to
    // 0.
    int index = 0;
    // An infinite start makes a new cache cover nothing, so the first evaluation has to fill it.
    float time = std::numeric_limits<float>::infinity();
    float timeEnd = 0.0f;
    T coeff[4] = {ZeroCurveValue<T>(), ZeroCurveValue<T>(), ZeroCurveValue<T>(), ZeroCurveValue<T>()};

    void Invalidate()
    {
        index = 0;
        // This alone disables the cache: a finite t lies before the start, and an infinite one
        // fails the test against timeEnd. The coefficients can stay as they are.
        time = std::numeric_limits<float>::infinity();
    }
    // The end is excluded because the next segment starts there. NaN fails both comparisons and
    // counts as a miss.
    bool Covers(float t) const { return time <= t && t < timeEnd; }
    T Evaluate(float t) const
    {
        // Working relative to the segment start keeps u small, and with it the rounding error of
        // the cubic.
        const float u = t - time;
        return ((coeff[0] * u + coeff[1]) * u + coeff[2]) * u + coeff[3];
    }
    // A constant segment [from, to).
    void SetConstant(int keyIndex, float from, float to, const T& value)
    {
        index = keyIndex;
        time = from;
        timeEnd = to;
        // With the higher coefficients at 0, Evaluate returns the value for any finite t, even
        // when timeEnd is infinite.
        coeff[0] = coeff[1] = coeff[2] = ZeroCurveValue<T>();
        coeff[3] = value;
    }
};

template <class T>
class AnimationCurveTpl
{
public:
    using Key = KeyframeTpl<T>;
    using Cache = AnimationCurveCache<T>;
    using Keys = KeyframeArray<Key>;

    AnimationCurveTpl() = default;

    // Not const because a miss rewrites the cache. Threads sharing one curve must therefore
    // synchronize, even if they only evaluate.
    T Evaluate(float t);
    T EvaluateClamp(float t);
    // Writes no state but reads the cached index as a hint, so it must not run alongside Evaluate
    // on the same curve without synchronization.
    T EvaluateWithoutCache(float t) const;

    // Returns the new key's index, or -1 if a key with the same time exists. Later keys move up by
    // one, so indices held by the caller can become stale.
    int AddKey(const Key& key);
    int AddKeySmoothed(float time, const T& value);
    void RemoveKey(int index);
    // The returned index can differ from the one passed in, because the key is inserted again by
    // time.
    int MoveKey(int index, const Key& key);
    void Assign(const Key* keys, size_t count);
    std::pair<float, float> GetRange() const;

    void RecalculateSplineSlope(int index, float bias = 0.0f);
    void RecalculateSplineSlopeLoop(int index, float bias = 0.0f);
    void ScaleTime(float factor);
    void AddLoopFrame(int frame, float sampleRate);
    // Returns false when the curve ends up empty, either from too few keys or from a range without
    // length.
    bool CropToFrames(int firstFrame, int lastFrame, float sampleRate);
    Key InterpolateKey(float t) const;
    static Key InterpolateKey(const Key& lhs, const Key& rhs, float t);

    // Quaternion curves only.
    void EnsureQuaternionContinuity();
    // These compile for the other value types too, as explicit instantiation generates all
    // members, so their code must stay valid for float and Vector3f.
    void EnsureQuaternionContinuityLastKey();

    void SetPreWrapMode(int wrapMode);
    void SetPostWrapMode(int wrapMode);
    int GetPreWrapMode() const { return CurveWrapCodeToWrapMode(m_PreInfinity); }
    int GetPostWrapMode() const { return CurveWrapCodeToWrapMode(m_PostInfinity); }
    int GetPreInfinityCode() const { return m_PreInfinity; }
    int GetPostInfinityCode() const { return m_PostInfinity; }
    // Takes CurveWrapCode values and stores them unconverted, unlike SetPreWrapMode and
    // SetPostWrapMode, which take a WrapMode.
    void SetWrapCodes(int pre, int post)
    {
        m_PreInfinity = pre;
        m_PostInfinity = post;
        InvalidateCaches();
    }

    // Both caches are built from the same keys, so neither can be kept after a change.
    void InvalidateCaches()
    {
        m_Cache.Invalidate();
        m_ClampCache.Invalidate();
    }

    // Names other subsystems use for the same operations.
    void InvalidateCache() { InvalidateCaches(); }
    int AddKeySmooth(float time, const T& value) { return AddKeySmoothed(time, value); }
    void SmoothTangents(int index, float bias) { RecalculateSplineSlope(index, bias); }
    // Returns a WrapMode in spite of the similar name: a clamped curve gives 8 here and 2 from
    // GetPreInfinityCode.
    int GetPreInfinity() const { return GetPreWrapMode(); }
    int GetPostInfinity() const { return GetPostWrapMode(); }
    void SetPreInfinity(int wrapMode) { SetPreWrapMode(wrapMode); }
    void SetPostInfinity(int wrapMode) { SetPostWrapMode(wrapMode); }

    int GetKeyCount() const { return static_cast<int>(m_Curve.size()); }
    const Key& GetKey(int index) const { return m_Curve[static_cast<size_t>(index)]; }
    // A change through this reference leaves the caches untouched; call InvalidateCaches
    // afterwards or evaluation may return old values.
    Key& GetKey(int index) { return m_Curve[static_cast<size_t>(index)]; }
    // Direct key access; the caller invalidates the caches after changing keys.
    Keys& GetKeys() { return m_Curve; }
    const Keys& GetKeys() const { return m_Curve; }
    const Cache& GetCache() const { return m_Cache; }
    const Cache& GetClampCache() const { return m_ClampCache; }

    // Left and right key of the segment holding t, starting from the hint.
    void FindIndex(int hint, float t, int& lhs, int& rhs) const;
    // The offset is added to both segment times, which places a repeated segment at the caller's
    // unwrapped time.
    void CalculateCacheData(Cache& cache, int lhs, int rhs, float offset) const;

    static const char* GetTypeString() { return "AnimationCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Curve, "m_Curve", kMetaFlagHidden);
        transfer.Transfer(m_PreInfinity, "m_PreInfinity", kMetaFlagHidden);
        transfer.Transfer(m_PostInfinity, "m_PostInfinity", kMetaFlagHidden);
        // Reading replaces keys and codes without going through the setters, so segments cached
        // from the old contents are dropped here.
        if (transfer.IsReading())
            InvalidateCaches();
    }

private:
    Cache m_Cache;
    Cache m_ClampCache;
    Keys m_Curve;
    // Unless set or loaded otherwise, a curve holds its end values.
    int m_PreInfinity = kCurveWrapClamp;
    int m_PostInfinity = kCurveWrapClamp;
};

using AnimationCurve = AnimationCurveTpl<float>;
using AnimationCurveVec3 = AnimationCurveTpl<Vector3f>;
using AnimationCurveQuat = AnimationCurveTpl<Quaternionf>;

// Tells including files to use the instantiations from the source file instead of generating their
// own; the two lists must match.
extern template class AnimationCurveTpl<float>;
extern template class AnimationCurveTpl<Vector3f>;
extern template class AnimationCurveTpl<Quaternionf>;

template <class T>
struct SerializeTraits<AnimationCurveTpl<T>> : RecordWithoutPPtrTraits<AnimationCurveTpl<T>>
{
};

// Writes one component (0 = x …) of a vector curve from a float curve, adding the float
// curve's key times to the target.
void CombineComponentCurve(const AnimationCurve& source, int component, AnimationCurveVec3& target);
// Component runs from 0 to 3 here. Call with component 0 at some point, as only that call copies
// the source's wrap codes. A step in one component later holds the whole rotation for that
// segment.
void CombineComponentCurve(const AnimationCurve& source, int component, AnimationCurveQuat& target);
