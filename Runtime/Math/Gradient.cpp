#include "Runtime/Math/Gradient.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// x > low ? x : low, and x < high ? x : high; NaN gives the bound. On SSE these are the max and
// min instructions, which keeps the evaluation free of branches.
inline float MaxOf(float x, float low)
{
#if defined(__SSE2__)
    return _mm_cvtss_f32(_mm_max_ss(_mm_set_ss(x), _mm_set_ss(low)));
#else
    return x > low ? x : low;
#endif
}

inline float MinOf(float x, float high)
{
#if defined(__SSE2__)
    return _mm_cvtss_f32(_mm_min_ss(_mm_set_ss(x), _mm_set_ss(high)));
#else
    return x < high ? x : high;
#endif
}

// NormalizedToWord before the truncation. A key time c lies after the time's word exactly when
// it exceeds this value, c being a whole number.
inline float ScaledGradientTime(float time)
{
    return MinOf(MaxOf(time, 0.0f), 1.0f) * 65535.0f + 0.5f;
}

// b / 255 for every byte, as ColorRGBAf's conversion computes it, without a division.
struct ByteToNormalizedTable
{
    float values[256];
    constexpr ByteToNormalizedTable() : values()
    {
        for (int i = 0; i < 256; ++i)
            values[i] = i / 255.0f;
    }
};
constexpr ByteToNormalizedTable kByteToNormalized;

inline float ByteToNormalized(std::uint8_t byte)
{
    return kByteToNormalized.values[byte];
}

// ColorRGBA32's conversion of one channel (clamp to [0, 1], times 255, plus 0.5, truncate; NaN
// gives 0), with the clamps as min/max instead of branches.
inline std::uint8_t ToByte(float value)
{
    const float clamped = MinOf(MaxOf(value, 0.0f), 1.0f);
    return static_cast<std::uint8_t>(clamped * 255.0f + 0.5f);
}

// The first of the count keys whose time lies after the time's word, count when none does: the
// scan of the keys in index order.
int FirstKeyAfter(const std::uint16_t* times, int count, float scaledTime)
{
    static_assert(Gradient::kMaxKeys == 8, "two 4-lane compares cover the keys");
#if defined(__SSE2__)
    // word < c exactly when the scaled time < c, c being a whole number; as a bit mask, so that
    // the search does not branch.
    const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(times));
    const __m128 low = _mm_cvtepi32_ps(_mm_unpacklo_epi16(raw, _mm_setzero_si128()));
    const __m128 high = _mm_cvtepi32_ps(_mm_unpackhi_epi16(raw, _mm_setzero_si128()));
    const __m128 scaled = _mm_set1_ps(scaledTime);
    unsigned mask = static_cast<unsigned>(_mm_movemask_ps(_mm_cmplt_ps(scaled, low))) |
                    (static_cast<unsigned>(_mm_movemask_ps(_mm_cmplt_ps(scaled, high))) << 4);
    // The bit at count stops the count when no key in use lies after the time.
    return __builtin_ctz((mask & ((1u << count) - 1u)) | (1u << count));
#else
    const std::uint16_t word = static_cast<std::uint16_t>(scaledTime);
    int i = 0;
    while (i < count && word >= times[i])
        ++i;
    return i;
#endif
}

// The two keys a time blends: the segment's start and end, or the last key twice when the time
// lies past it (then the fraction is forced to 0). Indices stay valid for a count of 0.
struct Segment
{
    int start;
    int end;
    bool inside;
};

Segment SegmentAt(int firstAfter, int count)
{
    Segment segment;
    segment.inside = firstAfter < count;
    segment.end = segment.inside ? firstAfter : (count > 0 ? count - 1 : 0);
    segment.start = segment.inside && firstAfter > 0 ? firstAfter - 1 : segment.end;
    return segment;
}

#if defined(__SSE2__)
inline __m128 ToFloat4(const ColorRGBA32& c)
{
    return _mm_setr_ps(ByteToNormalized(c.r), ByteToNormalized(c.g), ByteToNormalized(c.b), ByteToNormalized(c.a));
}

// ToByte on the r, g and b lanes.
inline ColorRGBA32 ToColor32(__m128 color, std::uint8_t alpha)
{
    const __m128 clamped = _mm_min_ps(_mm_max_ps(color, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    const __m128i ints = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(clamped, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
    const __m128i words = _mm_packs_epi32(ints, ints);
    const std::uint32_t packed = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
    return ColorRGBA32(static_cast<std::uint8_t>(packed), static_cast<std::uint8_t>(packed >> 8),
                       static_cast<std::uint8_t>(packed >> 16), alpha);
}
#else
inline ColorRGBAf ToFloat(const ColorRGBA32& c)
{
    return ColorRGBAf(ByteToNormalized(c.r), ByteToNormalized(c.g), ByteToNormalized(c.b), ByteToNormalized(c.a));
}
#endif
} // namespace

std::uint16_t NormalizedToWord(float time)
{
    return static_cast<std::uint16_t>(ScaledGradientTime(time));
}

float GradientSegmentFraction(float t0, float t1, float t)
{
    return MinOf(MaxOf(t - t0, 0.0f), 1.0f) / MaxOf(t1 - t0, 0.0001f);
}

Gradient::Gradient() : m_ColorTimes(), m_AlphaTimes(), m_NumColorKeys(2), m_NumAlphaKeys(2)
{
    m_Keys[0] = ColorRGBA32(255, 255, 255, 255);
    m_Keys[1] = ColorRGBA32(255, 255, 255, 255);
    m_ColorTimes[0] = NormalizedToWord(0.0f);
    m_AlphaTimes[0] = NormalizedToWord(0.0f);
    m_ColorTimes[1] = NormalizedToWord(1.0f);
    m_AlphaTimes[1] = NormalizedToWord(1.0f);
}

// The segment is chosen with the quantised time and the fraction uses the exact one. Holding
// the last key is a blend with fraction 0, which gives that key exactly, so the data decides no
// branch: the particle system calls this for every particle.
ColorRGBA32 Gradient::Evaluate(float time) const
{
    const float scaledTime = ScaledGradientTime(time);
    const int colorKeys = m_NumColorKeys < kMaxKeys ? m_NumColorKeys : kMaxKeys;
    const int alphaKeys = m_NumAlphaKeys < kMaxKeys ? m_NumAlphaKeys : kMaxKeys;
    const Segment color = SegmentAt(FirstKeyAfter(m_ColorTimes, colorKeys, scaledTime), colorKeys);
    const Segment alpha = SegmentAt(FirstKeyAfter(m_AlphaTimes, alphaKeys, scaledTime), alphaKeys);

#if defined(__SSE2__)
    // Both fractions at once: lanes are (colour start, colour end, alpha start, alpha end).
    const __m128 keyTimes =
        _mm_div_ps(_mm_cvtepi32_ps(_mm_setr_epi32(m_ColorTimes[color.start], m_ColorTimes[color.end],
                                                  m_AlphaTimes[alpha.start], m_AlphaTimes[alpha.end])),
                   _mm_set1_ps(65535.0f));
    const __m128 starts = _mm_shuffle_ps(keyTimes, keyTimes, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 ends = _mm_shuffle_ps(keyTimes, keyTimes, _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 difference =
        _mm_min_ps(_mm_max_ps(_mm_sub_ps(_mm_set1_ps(time), starts), _mm_setzero_ps()), _mm_set1_ps(1.0f));
    const __m128 span = _mm_max_ps(_mm_sub_ps(ends, starts), _mm_set1_ps(0.0001f));
    const __m128 inside = _mm_castsi128_ps(_mm_setr_epi32(color.inside ? -1 : 0, alpha.inside ? -1 : 0, 0, 0));
    const __m128 fractions = _mm_and_ps(_mm_div_ps(difference, span), inside);

    const __m128 colorFraction = _mm_shuffle_ps(fractions, fractions, _MM_SHUFFLE(0, 0, 0, 0));
    __m128 rgb = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.0f), colorFraction), ToFloat4(m_Keys[color.start])),
                            _mm_mul_ps(colorFraction, ToFloat4(m_Keys[color.end])));
    if (colorKeys == 0)
        rgb = _mm_set1_ps(1.0f);

    const float alphaFraction = _mm_cvtss_f32(_mm_shuffle_ps(fractions, fractions, _MM_SHUFFLE(1, 1, 1, 1)));
    float a = alphaFraction * ByteToNormalized(m_Keys[alpha.end].a) +
              (1.0f - alphaFraction) * ByteToNormalized(m_Keys[alpha.start].a);
    if (alphaKeys == 0)
        a = 1.0f;
    return ToColor32(rgb, ToByte(a));
#else
    ColorRGBAf rgb(1.0f, 1.0f, 1.0f, 1.0f);
    if (colorKeys > 0)
    {
        float f = GradientSegmentFraction(WordToNormalized(m_ColorTimes[color.start]),
                                          WordToNormalized(m_ColorTimes[color.end]), time);
        f = color.inside ? f : 0.0f;
        rgb = (1.0f - f) * ToFloat(m_Keys[color.start]) + f * ToFloat(m_Keys[color.end]);
    }
    float a = 1.0f;
    if (alphaKeys > 0)
    {
        float f = GradientSegmentFraction(WordToNormalized(m_AlphaTimes[alpha.start]),
                                          WordToNormalized(m_AlphaTimes[alpha.end]), time);
        f = alpha.inside ? f : 0.0f;
        a = f * ByteToNormalized(m_Keys[alpha.end].a) + (1.0f - f) * ByteToNormalized(m_Keys[alpha.start].a);
    }
    return ColorRGBA32(ToByte(rgb.r), ToByte(rgb.g), ToByte(rgb.b), ToByte(a));
#endif
}
