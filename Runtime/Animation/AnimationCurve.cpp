/*
 * Evaluates and edits keyframed curves made of cubic Hermite segments, for floats, vectors and
 * quaternions. Evaluate tries its cached segment first; on a miss it wraps the time, finds the
 * surrounding keys with FindIndex, turns them into polynomial coefficients with CalculateCacheData
 * and evaluates those. The searches depend on keys in ascending time, an order AddKey maintains.
 * Edits made here clear both caches, since a stale segment would otherwise keep answering. The
 * component combiner at the end uses the same key insertion and interpolation to merge separate
 * float curves into one vector or quaternion curve.
 */
#include "Runtime/Animation/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// As a slope, positive infinity marks a step, which holds the left key's value; negative infinity
// is not tested for. It also serves as the open end of the constant segment after the last key.
constexpr float kCurveInfinity = std::numeric_limits<float>::infinity();

template <class T>
using Traits = CurveValueTraits<T>;

// Whether a slope pair makes the segment a step, for component c (or any component when the
// type steps as a whole).
template <class T>
bool IsStep(const T& outSlope, const T& inSlope, int c)
{
    // Here c is ignored: one infinite slope among a quaternion's components holds all of them,
    // because interpolating some while holding others would mix two different rotations.
    if constexpr (Traits<T>::kStepsTogether)
    {
        for (int i = 0; i < Traits<T>::kComponents; ++i)
            if (Traits<T>::At(outSlope, i) == kCurveInfinity || Traits<T>::At(inSlope, i) == kCurveInfinity)
                return true;
        return false;
    }
    else
    {
        return Traits<T>::At(outSlope, c) == kCurveInfinity || Traits<T>::At(inSlope, c) == kCurveInfinity;
    }
}

template <class T>
bool AnyStep(const T& outSlope, const T& inSlope)
{
    for (int c = 0; c < Traits<T>::kComponents; ++c)
        if (IsStep(outSlope, inSlope, c))
            return true;
    return false;
}

// Segment search over keys for t, starting at a hint and keeping the left index within
// 0 … count − 2 (the search of the component combiner).
template <class Key>
int FindSegment(const KeyframeArray<Key>& keys, float t, int hint)
{
    // The result is used as a left index with result + 1 read as well, so callers need at least
    // two keys. For times 0, 1, 2 and t = 2 this returns 1, while AnimationCurveTpl::FindIndex
    // returns 2 for both sides.
    const int count = static_cast<int>(keys.size());
    const int maxLeft = std::max(count - 2, 0);
    // An unusable hint, such as the -1 passed by MoveKey, goes straight to the binary search.
    if (hint >= 0 && hint <= maxLeft)
    {
        // Tries the hinted segment and up to three after it, which makes walking through ascending
        // times cheap. If none matches, control falls through to the binary search.
        if (t >= keys[static_cast<size_t>(hint)].time)
        {
            for (int i = hint; i <= std::min(hint + 3, maxLeft); ++i)
                if (t < keys[static_cast<size_t>(i) + 1].time)
                    return i;
        }
        else
        {
            for (int i = hint - 1; i >= std::max(hint - 3, 0); --i)
                if (t >= keys[static_cast<size_t>(i)].time)
                    return i;
        }
    }
    // upper_bound gives the first key later than t, so the key before it starts the segment; a t
    // equal to a key's time belongs to the segment that key begins.
    const Key* found = std::upper_bound(keys.begin(), keys.end(), t,
                                        [](float time, const Key& key) { return time < key.time; });
    // Times before the first key give segment 0 and times from the last key on give the final
    // segment, so the caller sees s below 0 or above 1 there.
    return std::clamp(static_cast<int>(found - keys.begin()) - 1, 0, maxLeft);
}
} // namespace

int WrapModeToCurveWrapCode(int wrapMode)
{
    if (wrapMode == kWrapModeLoop)
        return kCurveWrapRepeat;
    if (wrapMode == kWrapModePingPong)
        return kCurveWrapPingPong;
    // Default, Once and Hold all end up as clamp, so the conversion loses information: Once (1) is
    // stored as clamp (2) and reads back as Hold (8).
    return kCurveWrapClamp;
}

int CurveWrapCodeToWrapMode(int wrapCode)
{
    if (wrapCode == kCurveWrapRepeat)
        return kWrapModeLoop;
    if (wrapCode == kCurveWrapPingPong)
        return kWrapModePingPong;
    return kWrapModeHold;
}

// floor rounds towards negative infinity, so negative times wrap forward too: Repeat(-0.5, 2) =
// -0.5 + 2 = 1.5. A length of 0 divides by zero and gives NaN.
float Repeat(float t, float length) { return t - length * std::floor(t / length); }

// Folds a repeat of twice the length around its middle: PingPong(3, 2) = 2 - |3 - 2| = 1, on the
// way back down.
float PingPong(float t, float length) { return length - std::fabs(Repeat(t, 2.0f * length) - length); }

float SafeDivide(float a, float x) { return std::fabs(x) > 0.00001f ? a / x : 0.0f; }

Vector3f SafeDivide(const Vector3f& a, const Vector3f& x)
{
    return Vector3f(SafeDivide(a.x, x.x), SafeDivide(a.y, x.y), SafeDivide(a.z, x.z));
}

Quaternionf SafeDivide(const Quaternionf& a, const Quaternionf& x)
{
    // Divides component by component; this is not a quaternion inverse or a rotation difference.
    return Quaternionf(SafeDivide(a.x, x.x), SafeDivide(a.y, x.y), SafeDivide(a.z, x.z), SafeDivide(a.w, x.w));
}

float RadiansToDegrees(float radians) { return radians * 0.5f / 3.14159265358979323846f * 360.0f; }

template <class T>
void AnimationCurveTpl<T>::FindIndex(int hint, float t, int& lhs, int& rhs) const
{
    // The curve must not be empty, since rhs would become -1; the evaluating methods return before
    // calling this with no keys.
    const int count = static_cast<int>(m_Curve.size());
    if (hint >= 0 && hint < count)
    {
        // The hint is normally the left key of the last cached segment, so the next three keys are
        // tried before the binary search. The first key later than t closes the segment.
        if (t > m_Curve[static_cast<size_t>(hint)].time)
        {
            for (int i = hint + 1; i <= hint + 3 && i < count; ++i)
            {
                if (m_Curve[static_cast<size_t>(i)].time > t)
                {
                    lhs = i - 1;
                    rhs = std::min(lhs + 1, count - 1);
                    return;
                }
            }
        }
        else
        {
            // Looks at the hint itself and two keys before it. Equality counts as found, so a t
            // exactly on a key makes that key the left one.
            for (int i = hint; i >= hint - 2 && i >= 0; --i)
            {
                if (m_Curve[static_cast<size_t>(i)].time <= t)
                {
                    lhs = i;
                    rhs = std::min(lhs + 1, count - 1);
                    return;
                }
            }
        }
    }
    // Reached when the hint is out of range or the segment is further away than the short scans
    // go.
    const Key* found = std::upper_bound(m_Curve.begin(), m_Curve.end(), t,
                                        [](float time, const Key& key) { return time < key.time; });
    const int n = static_cast<int>(found - m_Curve.begin());
    // Unsorted or NaN times can leave no key at or before t; stay inside the array.
    lhs = std::max(n - 1, 0);
    // At or after the last key both indices are count - 1. CalculateCacheData then yields an
    // interval of zero width, which covers no later query but evaluates to the key's value at u =
    // 0.
    rhs = std::min(std::max(n, 0), count - 1);
}

template <class T>
void AnimationCurveTpl<T>::CalculateCacheData(Cache& cache, int lhs, int rhs, float offset) const
{
    const Key& left = m_Curve[static_cast<size_t>(lhs)];
    const Key& right = m_Curve[static_cast<size_t>(rhs)];
    cache.index = lhs;
    // The offset shifts the segment from curve time to the caller's time, so a looped segment can
    // be cached where it was asked for. With a 2 second loop and t = 5, the wrapped time is 1, the
    // offset 4, and a segment 0 to 2 is stored as 4 to 6.
    cache.time = offset + left.time;
    cache.timeEnd = offset + right.time;
    // The lower bound keeps the divisions below finite when both keys are the same or share a
    // time.
    const float dx = std::max(right.time - left.time, 0.0001f);
    const float dx2 = dx * dx;
    const float dx3 = dx2 * dx;
    for (int c = 0; c < Traits<T>::kComponents; ++c)
    {
        const float m1 = Traits<T>::At(left.outSlope, c);
        const float m2 = Traits<T>::At(right.inSlope, c);
        const float p0 = Traits<T>::At(left.value, c);
        const float dy = Traits<T>::At(right.value, c) - p0;
        // A step needs its own branch because infinite slopes would turn the coefficients into
        // infinity or NaN. With the three upper coefficients at 0, only the left value remains.
        if (IsStep(left.outSlope, right.inSlope, c))
        {
            Traits<T>::At(cache.coeff[0], c) = 0.0f;
            Traits<T>::At(cache.coeff[1], c) = 0.0f;
            Traits<T>::At(cache.coeff[2], c) = 0.0f;
        }
        else
        {
            // Hermite form expanded into powers of unscaled time since the left key. For keys (0,
            // 0) and (2, 4) with flat slopes, dx = 2 and dy = 4 give -8 / 8 = -1 and 12 / 4 = 3; u
            // = 1 yields -1 + 3 = 2 and u = 2 yields -8 + 12 = 4.
            Traits<T>::At(cache.coeff[0], c) = (m1 * dx + m2 * dx - 2.0f * dy) / dx3;
            Traits<T>::At(cache.coeff[1], c) = (3.0f * dy - 2.0f * m1 * dx - m2 * dx) / dx2;
            Traits<T>::At(cache.coeff[2], c) = m1;
        }
        Traits<T>::At(cache.coeff[3], c) = p0;
    }
}

template <class T>
T AnimationCurveTpl<T>::Evaluate(float t)
{
    // The cached interval is in unwrapped time, so this test comes before any wrapping.
    if (m_Cache.Covers(t))
        return m_Cache.Evaluate(t);
    const size_t count = m_Curve.size();
    if (count == 0)
        return ZeroCurveValue<T>();
    // A single key is constant for every t. Returning here also keeps a zero length out of Repeat.
    if (count == 1)
        return m_Curve[0].value;

    const float first = m_Curve.front().time;
    const float last = m_Curve.back().time;
    float wrapped = t;
    float offset = 0.0f;
    // The last key's time already counts as outside. With repeat, t = last therefore wraps to the
    // first key, whereas EvaluateWithoutCache returns the last key's value at that same t.
    if (t >= last || t < first)
    {
        const bool after = t >= last;
        const int code = after ? m_PostInfinity : m_PreInfinity;
        if (code == kCurveWrapRepeat)
        {
            wrapped = first + Repeat(t - first, last - first);
            // Whole loop lengths between t and its wrapped time; CalculateCacheData adds them back
            // to the segment bounds.
            offset = t - wrapped;
        }
        else if (code == kCurveWrapPingPong)
        {
            // On its way back a ping-pong curve runs through its segments in reverse, which the
            // forward-running cached polynomial cannot express.
            return EvaluateWithoutCache(t);
        }
        else
        {
            // Caches the held end as a constant. After the end it covers all finite later times;
            // before the start it reaches back 1000 units from t, so somewhat earlier queries hit
            // as well.
            if (after)
                m_Cache.SetConstant(static_cast<int>(count) - 1, last, kCurveInfinity, m_Curve.back().value);
            else
                m_Cache.SetConstant(0, t - 1000.0f, first, m_Curve.front().value);
            return m_Cache.coeff[3];
        }
    }
    int lhs = 0;
    int rhs = 0;
    FindIndex(m_Cache.index, wrapped, lhs, rhs);
    CalculateCacheData(m_Cache, lhs, rhs, offset);
    return m_Cache.Evaluate(t);
}

template <class T>
T AnimationCurveTpl<T>::EvaluateClamp(float t)
{
    // A separate cache lets clamped and wrapped evaluation alternate on one curve without
    // displacing each other's segment.
    if (m_ClampCache.Covers(t))
        return m_ClampCache.Evaluate(t);
    const size_t count = m_Curve.size();
    if (count == 0)
        return ZeroCurveValue<T>();
    const float first = m_Curve.front().time;
    const float last = m_Curve.back().time;
    // Wrap codes play no part here. Unlike in Evaluate, t equal to the last time is inside the
    // curve and is resolved by FindIndex.
    if (t > last)
    {
        m_ClampCache.SetConstant(static_cast<int>(count) - 1, last, kCurveInfinity, m_Curve.back().value);
    }
    else if (t < first)
    {
        m_ClampCache.SetConstant(0, t - 1000.0f, first, m_Curve.front().value);
    }
    else
    {
        int lhs = 0;
        int rhs = 0;
        FindIndex(m_ClampCache.index, t, lhs, rhs);
        CalculateCacheData(m_ClampCache, lhs, rhs, 0.0f);
    }
    return m_ClampCache.Evaluate(t);
}

template <class T>
T AnimationCurveTpl<T>::EvaluateWithoutCache(float t) const
{
    const size_t count = m_Curve.size();
    if (count == 0)
        return ZeroCurveValue<T>();
    if (count == 1)
        return m_Curve[0].value;
    const float first = m_Curve.front().time;
    const float last = m_Curve.back().time;
    float w = t;
    // At exactly the last time no wrapping is done, so the curve's end value can be read even when
    // it repeats.
    if (t < first || t > last)
    {
        const bool after = t > last;
        const int code = after ? m_PostInfinity : m_PreInfinity;
        if (code == kCurveWrapRepeat)
            w = first + Repeat(t - first, last - first);
        else if (code == kCurveWrapPingPong)
            w = first + PingPong(t - first, last - first);
        else
            w = after ? last : first;
    }
    int lhs = 0;
    int rhs = 0;
    // The cached index is only read as a starting point; this method changes neither cache.
    FindIndex(m_Cache.index, w, lhs, rhs);
    const Key& left = m_Curve[static_cast<size_t>(lhs)];
    const Key& right = m_Curve[static_cast<size_t>(rhs)];
    const float dx = right.time - left.time;
    float s = 0.0f;
    T m0 = ZeroCurveValue<T>();
    T m1 = ZeroCurveValue<T>();
    // With equal times, as when w is the last key, s and both tangents stay 0 and the basis
    // returns the left value.
    if (dx != 0.0f)
    {
        s = (w - left.time) / dx;
        m0 = left.outSlope * dx;
        m1 = right.inSlope * dx;
    }
    // The basis works on s from 0 to 1, hence the slopes multiplied by dx above. Quaternion
    // results are not normalised here.
    T value = HermiteInterpolate(s, left.value, m0, m1, right.value);
    // Infinite slopes have spoiled the stepped components by now, so they are overwritten with the
    // left value.
    for (int c = 0; c < Traits<T>::kComponents; ++c)
        if (IsStep(left.outSlope, right.inSlope, c))
            Traits<T>::At(value, c) = Traits<T>::At(left.value, c);
    return value;
}

template <class T>
int AnimationCurveTpl<T>::AddKey(const Key& key)
{
    InvalidateCaches();
    const Key* found = std::lower_bound(m_Curve.begin(), m_Curve.end(), key.time,
                                        [](const Key& k, float time) { return k.time < time; });
    // lower_bound finds the first key not earlier than the new one, so this test means equal
    // times. A duplicate is refused with -1 and the existing key stays unchanged.
    if (found != m_Curve.end() && !(key.time < found->time))
        return -1;
    const size_t index = static_cast<size_t>(found - m_Curve.begin());
    m_Curve.insert(index, key);
    return static_cast<int>(index);
}

template <class T>
int AnimationCurveTpl<T>::AddKeySmoothed(float time, const T& value)
{
    const int index = AddKey(Key(time, value));
    if (index == -1)
        return -1;
    // The slopes of both neighbours depend on the new key, so they are recomputed too, replacing
    // whatever slopes they had.
    if (index > 0)
        RecalculateSplineSlope(index - 1, 0.0f);
    RecalculateSplineSlope(index, 0.0f);
    if (index + 1 < GetKeyCount())
        RecalculateSplineSlope(index + 1, 0.0f);
    return index;
}

template <class T>
void AnimationCurveTpl<T>::RemoveKey(int index)
{
    m_Curve.erase(static_cast<size_t>(index));
    InvalidateCaches();
}

template <class T>
int AnimationCurveTpl<T>::MoveKey(int index, const Key& key)
{
    // Copied before removal, since its time or the whole key may have to be put back.
    const Key original = m_Curve[static_cast<size_t>(index)];
    RemoveKey(index);
    Key moved = key;
    const int count = GetKeyCount();
    // A move to within 0.00001 of another key falls back to the original time while still taking
    // the new value and slopes. With keys at 0, 1, 2, moving the first to 1.000005 leaves it at 0.
    if (count > 0 && moved.time > m_Curve.front().time && moved.time < m_Curve.back().time)
    {
        const float t = moved.time;
        const auto near = [&](int i) { return std::fabs(t - m_Curve[static_cast<size_t>(i)].time) <= 0.00001f; };
        const int b = FindSegment(m_Curve, t, -1);
        if (b > 0 && near(std::min(b - 1, count - 1)))
            moved.time = original.time;
        else if (near(std::min(b, count - 1)) || (b + 1 < count && near(std::min(b + 1, count - 1))) ||
                 near(count - 1))
            moved.time = original.time;
    }
    const int result = AddKey(moved);
    // Times equal to the first or last remaining key skip the check above and are refused by
    // AddKey. With keys at 0, 1, 2, moving the middle one to exactly 2 restores it in full, and
    // the caller gets -1.
    if (result == -1)
    {
        // The equal time was refused: the key stays where it was.
        m_Curve.insert(static_cast<size_t>(index), original);
        InvalidateCaches();
    }
    return result;
}

template <class T>
void AnimationCurveTpl<T>::Assign(const Key* keys, size_t count)
{
    // Keys are taken in the order given, without sorting or dropping duplicates; the caller must
    // supply ascending times for the searches to work.
    m_Curve.Assign(keys, count);
    InvalidateCaches();
}

template <class T>
std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    // The inverted range is neutral when ranges are merged by minimum and maximum, so empty curves
    // do not widen the result.
    if (m_Curve.empty())
        return {kCurveInfinity, -kCurveInfinity};
    return {m_Curve.front().time, m_Curve.back().time};
}

template <class T>
void AnimationCurveTpl<T>::RecalculateSplineSlope(int index, float bias)
{
    const int count = GetKeyCount();
    if (count < 2)
        return;
    Key& key = m_Curve[static_cast<size_t>(index)];
    T slope = ZeroCurveValue<T>();
    // The end keys have one neighbour, so their slope is that of the single adjoining segment and
    // bias has no effect.
    if (index == 0)
    {
        const Key& next = m_Curve[1];
        slope = (next.value - key.value) / (next.time - key.time);
    }
    else if (index == count - 1)
    {
        const Key& previous = m_Curve[static_cast<size_t>(index) - 1];
        slope = (key.value - previous.value) / (key.time - previous.time);
    }
    else
    {
        const Key& previous = m_Curve[static_cast<size_t>(index) - 1];
        const Key& next = m_Curve[static_cast<size_t>(index) + 1];
        const float dt1 = key.time - previous.time;
        const float dt2 = next.time - key.time;
        const T s1 = std::fabs(dt1) > 0.00001f ? (key.value - previous.value) / dt1 : ZeroCurveValue<T>();
        const T s2 = std::fabs(dt2) > 0.00001f ? (next.value - key.value) / dt2 : ZeroCurveValue<T>();
        // Bias 0 averages both sides, 1 takes only the previous segment and -1 only the next. With
        // (0, 0), (1, 2), (3, 2) the middle key has s1 = 2 and s2 = 0, giving slope 1 at bias 0
        // and 2 at bias 1.
        slope = s1 * ((bias + 1.0f) * 0.5f) + s2 * ((1.0f - bias) * 0.5f);
    }
    key.inSlope = slope;
    key.outSlope = slope;
    InvalidateCaches();
}

template <class T>
void AnimationCurveTpl<T>::RecalculateSplineSlopeLoop(int index, float bias)
{
    const int count = GetKeyCount();
    if (count < 2)
        return;
    // Neighbours wrap round the ends, skipping the opposite end key. With only two keys the
    // wrapped neighbour is the key itself, so its time difference is 0 and SafeDivide makes that
    // side's slope 0.
    const int previousIndex = index == 0 ? count - 2 : index - 1;
    const int nextIndex = index == count - 1 ? 1 : index + 1;
    Key& key = m_Curve[static_cast<size_t>(index)];
    const Key& previous = m_Curve[static_cast<size_t>(previousIndex)];
    const Key& next = m_Curve[static_cast<size_t>(nextIndex)];
    const float dt1 = key.time - previous.time;
    const float dt2 = next.time - key.time;
    T s1 = ZeroCurveValue<T>();
    T s2 = ZeroCurveValue<T>();
    for (int c = 0; c < Traits<T>::kComponents; ++c)
    {
        Traits<T>::At(s1, c) = SafeDivide(Traits<T>::At(key.value, c) - Traits<T>::At(previous.value, c), dt1);
        Traits<T>::At(s2, c) = SafeDivide(Traits<T>::At(next.value, c) - Traits<T>::At(key.value, c), dt2);
    }
    const T slope = s1 * ((bias + 1.0f) * 0.5f) + s2 * ((1.0f - bias) * 0.5f);
    key.inSlope = slope;
    key.outSlope = slope;
    InvalidateCaches();
}

template <class T>
void AnimationCurveTpl<T>::ScaleTime(float factor)
{
    for (Key& key : m_Curve)
    {
        // Slopes are value per time, so they shrink as time stretches: factor 2 moves a key from 1
        // to 2 and turns slope 3 into 1.5. The factor must be positive to keep the key order and
        // leave step slopes at positive infinity.
        key.time *= factor;
        key.inSlope = key.inSlope / factor;
        key.outSlope = key.outSlope / factor;
    }
    InvalidateCaches();
}

template <class T>
void AnimationCurveTpl<T>::AddLoopFrame(int frame, float sampleRate)
{
    if (GetKeyCount() < 2)
        return;
    Key key(static_cast<float>(frame) / sampleRate, m_Curve.front().value);
    key.inSlope = m_Curve.front().outSlope;
    key.outSlope = m_Curve.front().outSlope;
    // If a key already exists at that time it is kept as it is, yet the slopes of both end keys
    // are still recomputed below.
    AddKey(key);
    RecalculateSplineSlopeLoop(0, 0.0f);
    RecalculateSplineSlopeLoop(GetKeyCount() - 1, 0.0f);
}

template <class T>
typename AnimationCurveTpl<T>::Key AnimationCurveTpl<T>::InterpolateKey(const Key& lhs, const Key& rhs, float t)
{
    const float dx = rhs.time - lhs.time;
    const float s = (t - lhs.time) / dx;
    Key result;
    result.time = t;
    // Outside the segment, beyond a small tolerance, the nearer end's value is returned with flat
    // slopes instead of extrapolating.
    if (s < -0.00001f || s > 1.00001f)
    {
        result.value = s < -0.00001f ? lhs.value : rhs.value;
        return result;
    }
    const T m0 = lhs.outSlope * dx;
    const T m1 = rhs.inSlope * dx;
    result.value = HermiteInterpolate(s, lhs.value, m0, m1, rhs.value);
    T derivative = ZeroCurveValue<T>();
    // HermiteDerivative is taken over s, so dividing by dx turns it into a slope over time.
    // Inserting this value and slope splits the cubic without changing its shape.
    if (dx > 1.7453293e-7f)
        derivative = HermiteDerivative(s, lhs.value, m0, m1, rhs.value) / dx;
    else
        for (int c = 0; c < Traits<T>::kComponents; ++c)
            Traits<T>::At(derivative, c) = 5729578.0f;
    for (int c = 0; c < Traits<T>::kComponents; ++c)
    {
        // Infinite slopes and the left value make both halves steps again when a stepped segment
        // is split.
        if (IsStep(lhs.outSlope, rhs.inSlope, c))
        {
            Traits<T>::At(derivative, c) = kCurveInfinity;
            Traits<T>::At(result.value, c) = Traits<T>::At(lhs.value, c);
        }
    }
    result.inSlope = derivative;
    result.outSlope = derivative;
    return result;
}

template <class T>
typename AnimationCurveTpl<T>::Key AnimationCurveTpl<T>::InterpolateKey(float t) const
{
    const int count = GetKeyCount();
    const Key* found = std::lower_bound(m_Curve.begin(), m_Curve.end(), t,
                                        [](const Key& k, float time) { return k.time < time; });
    // Reads the key after lhs, so the curve needs at least two keys. A t outside the curve is
    // given the first or last segment, where the overload above returns the end value.
    const int lhs = std::clamp(static_cast<int>(found - m_Curve.begin()) - 1, 0, std::max(count - 2, 0));
    return InterpolateKey(m_Curve[static_cast<size_t>(lhs)], m_Curve[static_cast<size_t>(lhs) + 1], t);
}

template <class T>
bool AnimationCurveTpl<T>::CropToFrames(int firstFrame, int lastFrame, float sampleRate)
{
    const int count = GetKeyCount();
    if (count < 2)
    {
        m_Curve.clear();
        InvalidateCaches();
        return false;
    }
    // Rounds to the nearest frame, so small errors in key times do not stop them matching whole
    // frames.
    const auto frameOf = [sampleRate](float time) { return std::floor(time * sampleRate + 0.5f); };
    const float firstKeyFrame = frameOf(m_Curve.front().time);
    const float lastKeyFrame = frameOf(m_Curve.back().time);
    // Written so that NaN frames clamp too.
    const auto clampFrame = [&](float frame) {
        return frame > lastKeyFrame ? lastKeyFrame : (frame >= firstKeyFrame ? frame : firstKeyFrame);
    };
    const float e = clampFrame(static_cast<float>(firstFrame));
    const float h = clampFrame(static_cast<float>(lastFrame));
    // Happens when the requested range lies wholly before or after the keys or is one frame long;
    // no segment remains, so the curve is emptied.
    if (e == h)
    {
        m_Curve.clear();
        InvalidateCaches();
        return false;
    }
    std::vector<Key> keys;
    // Prefers an existing key on the frame, with its separate in and out slopes, and interpolates
    // otherwise. It reads m_Curve, so the result is gathered in a separate vector and assigned at
    // the end.
    const auto keyAt = [&](float frame) {
        for (const Key& key : m_Curve)
            if (frameOf(key.time) == frame)
                return key;
        return InterpolateKey(frame / sampleRate);
    };
    keys.push_back(keyAt(e));
    for (const Key& key : m_Curve)
    {
        const float frame = frameOf(key.time);
        // Strict on both sides because the keys for e and h are added separately.
        if (frame > e && frame < h)
            keys.push_back(key);
    }
    keys.push_back(keyAt(h));
    // Uses the requested first frame, not the clamped one. If keys begin at frame 10 and the crop
    // starts at 0, the first key stays at frame 10 instead of moving to 0.
    const float shift = static_cast<float>(firstFrame) / sampleRate;
    for (Key& key : keys)
        key.time -= shift;
    Assign(keys.data(), keys.size());
    return true;
}

template <class T>
void AnimationCurveTpl<T>::EnsureQuaternionContinuity()
{
    const int count = GetKeyCount();
    if (count < 2)
        return;
    // Starting from the last key compares the first key with the end of the curve, as a loop would
    // meet it.
    T reference = m_Curve.back().value;
    for (Key& key : m_Curve)
    {
        float dot = 0.0f;
        for (int c = 0; c < Traits<T>::kComponents; ++c)
            dot += Traits<T>::At(reference, c) * Traits<T>::At(key.value, c);
        // q and -q are the same rotation, but blending between opposite signs takes the long way
        // round. Each key is compared with its already corrected predecessor, so a flip carries
        // forward.
        if (dot < 0.0f)
            key.value = key.value * -1.0f;
        reference = key.value;
    }
    // Negated values make the old slopes wrong, so all are rebuilt from the values; steps are
    // replaced as well.
    for (int i = 0; i < count; ++i)
        RecalculateSplineSlope(i, 0.0f);
}

template <class T>
void AnimationCurveTpl<T>::EnsureQuaternionContinuityLastKey()
{
    const int count = GetKeyCount();
    if (count < 2)
        return;
    Key& last = m_Curve.back();
    const Key& previous = m_Curve[static_cast<size_t>(count) - 2];
    float dot = 0.0f;
    for (int c = 0; c < Traits<T>::kComponents; ++c)
        dot += Traits<T>::At(previous.value, c) * Traits<T>::At(last.value, c);
    if (dot < 0.0f)
        last.value = last.value * -1.0f;
    // The slope is rebuilt even without a flip, using key 1 as the neighbour after the end.
    RecalculateSplineSlopeLoop(count - 1, 0.0f);
}

template <class T>
void AnimationCurveTpl<T>::SetPreWrapMode(int wrapMode)
{
    m_PreInfinity = WrapModeToCurveWrapCode(wrapMode);
    // The cached segment may lie outside the keys and so depend on the old wrap code.
    InvalidateCaches();
}

template <class T>
void AnimationCurveTpl<T>::SetPostWrapMode(int wrapMode)
{
    m_PostInfinity = WrapModeToCurveWrapCode(wrapMode);
    InvalidateCaches();
}

// The member templates are defined in this file, so a further value type needs its own
// instantiation here besides its CurveValueTraits.
template class AnimationCurveTpl<float>;
template class AnimationCurveTpl<Vector3f>;
template class AnimationCurveTpl<Quaternionf>;

namespace
{
constexpr float kCombineTolerance = 0.000002f;

template <class T>
void CombineComponent(const AnimationCurve& source, int component, AnimationCurveTpl<T>& target)
{
    using TargetKey = KeyframeTpl<T>;
    KeyframeArray<TargetKey>& keys = target.GetKeys();
    // Component 0 decides the wrap codes; those of the other source curves are not used.
    if (component == 0)
        target.SetWrapCodes(source.GetPreInfinityCode(), source.GetPostInfinityCode());
    const KeyframeArray<Keyframe>& sourceKeys = source.GetKeys();

    // The first source supplies the key times and its slopes unchanged, leaving the other
    // components at 0 until their own calls.
    if (keys.empty())
    {
        for (const Keyframe& sourceKey : sourceKeys)
        {
            TargetKey key;
            key.time = sourceKey.time;
            CurveValueTraits<T>::At(key.value, component) = sourceKey.value;
            CurveValueTraits<T>::At(key.inSlope, component) = sourceKey.inSlope;
            CurveValueTraits<T>::At(key.outSlope, component) = sourceKey.outSlope;
            keys.push_back(key);
        }
        target.InvalidateCaches();
        return;
    }

    int hint = 0;
    for (const Keyframe& sourceKey : sourceKeys)
    {
        const float time = sourceKey.time;
        // A lone target key has no segment to interpolate, so its value is copied to the new time.
        // The copy is needed because AddKey changes the array it came from.
        if (keys.size() < 2)
        {
            TargetKey key = keys[0];
            key.time = time;
            target.AddKey(key);
            continue;
        }
        hint = FindSegment(keys, time, hint);
        const TargetKey& left = keys[static_cast<size_t>(hint)];
        const TargetKey& right = keys[static_cast<size_t>(hint) + 1];
        // Times this close count as one key; without the tolerance, rounding differences between
        // sources would produce pairs of nearly equal keys.
        if (std::fabs(time - left.time) <= kCombineTolerance || std::fabs(time - right.time) <= kCombineTolerance)
            continue;
        // InterpolateKey finishes its result before AddKey runs. The references left and right
        // must not be used afterwards, as the insertion can move the keys.
        target.AddKey(AnimationCurveTpl<T>::InterpolateKey(left, right, time));
    }

    // The second pass walks the target keys from the start and searches the source keys, so the
    // old hint no longer applies.
    hint = 0;
    for (TargetKey& key : keys)
    {
        float value = 0.0f;
        float inSlope = 0.0f;
        float outSlope = 0.0f;
        // A single source key is a constant with flat slopes, and an empty source writes 0 to the
        // component.
        if (sourceKeys.size() == 1)
        {
            value = sourceKeys[0].value;
        }
        else if (sourceKeys.size() >= 2)
        {
            hint = FindSegment(sourceKeys, key.time, hint);
            const Keyframe& left = sourceKeys[static_cast<size_t>(hint)];
            const Keyframe& right = sourceKeys[static_cast<size_t>(hint) + 1];
            Keyframe chosen;
            // A matching source key is taken whole, which keeps differing in and out slopes that
            // interpolation would merge into one.
            if (std::fabs(key.time - left.time) <= kCombineTolerance)
                chosen = left;
            else if (std::fabs(key.time - right.time) <= kCombineTolerance)
                chosen = right;
            else
                chosen = AnimationCurve::InterpolateKey(left, right, key.time);
            value = chosen.value;
            inSlope = chosen.inSlope;
            outSlope = chosen.outSlope;
        }
        CurveValueTraits<T>::At(key.value, component) = value;
        CurveValueTraits<T>::At(key.inSlope, component) = inSlope;
        CurveValueTraits<T>::At(key.outSlope, component) = outSlope;
    }
    // The loop above writes through key references, which bypasses the curve's own cache clearing.
    target.InvalidateCaches();
}
} // namespace

void CombineComponentCurve(const AnimationCurve& source, int component, AnimationCurveVec3& target)
{
    CombineComponent(source, component, target);
}

void CombineComponentCurve(const AnimationCurve& source, int component, AnimationCurveQuat& target)
{
    CombineComponent(source, component, target);
}
