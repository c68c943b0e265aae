/*
 * Times two ways of sampling a colour ramp at the same 10,000 times: the engine's Gradient and a
 * float-key ramp written out here. Both are filled from KeyColor and KeyTime, and both benchmarks
 * take their times from MakeTimes, so the results can be compared directly. Keys and times are
 * built before the timed loop, and the items processed count single evaluations.
 */
#include <benchmark/benchmark.h>

#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Gradient.h"

#include <random>
#include <vector>

// Gradient::Evaluate with eight colour and eight alpha keys at 10,000 random times (target: at
// most 30 ns per call, nothing allocated: the gradient is a plain value), against a plain
// float-key ramp that searches and blends the same way (target: the gradient not slower).
namespace
{
constexpr int kTimeCount = 10000;
constexpr int kKeys = 8;

std::vector<float> MakeTimes()
{
    // The fixed seed gives both benchmarks, and repeated runs, the same sequence of times.
    std::mt19937 random(7);
    // Reaches 0.1 past either end, so about a sixth of the samples take the paths before the first
    // key and after the last.
    std::uniform_real_distribution<float> time(-0.1f, 1.1f);
    std::vector<float> times(kTimeCount);
    for (float& t : times)
        t = time(random);
    return times;
}

ColorRGBA32 KeyColor(int i)
{
    // The last key, i = 7, gives 210, 45, 230 and 80, so the casts lose nothing; more keys could
    // leave the byte range.
    return ColorRGBA32(static_cast<std::uint8_t>(30 * i), static_cast<std::uint8_t>(255 - 30 * i),
                       static_cast<std::uint8_t>(90 + 20 * i), static_cast<std::uint8_t>(255 - 25 * i));
}

float KeyTime(int i)
{
    // The float divisor matters: integer division would give 0 for each key but the last. Here the
    // times run from 0 to 1 in steps of 1/7.
    return i / float(kKeys - 1);
}

Gradient MakeGradient()
{
    Gradient gradient;
    for (int i = 0; i < kKeys; ++i)
    {
        gradient.GetKey(i) = KeyColor(i);
        gradient.GetColorTime(i) = NormalizedToWord(KeyTime(i));
        // Alpha keys run from 0.05 to 0.95, out of step with the colour keys, so one search cannot
        // serve both.
        gradient.GetAlphaTime(i) = NormalizedToWord(KeyTime(i) * 0.9f + 0.05f);
    }
    gradient.SetNumColorKeys(kKeys);
    gradient.SetNumAlphaKeys(kKeys);
    return gradient;
}

// The straightforward ramp: up to eight float times and float colours, searched and blended per
// call, with key counts like the gradient's.
struct FloatRamp
{
    float colorTimes[kKeys];
    float alphaTimes[kKeys];
    ColorRGBAf colors[kKeys];
    int colorCount = kKeys;
    int alphaCount = kKeys;

    FloatRamp()
    {
        for (int i = 0; i < kKeys; ++i)
        {
            colorTimes[i] = KeyTime(i);
            alphaTimes[i] = KeyTime(i) * 0.9f + 0.05f;
            colors[i] = ColorRGBAf(KeyColor(i));
        }
    }

    [[gnu::noinline]] ColorRGBA32 Evaluate(float time) const
    {
        ColorRGBAf color = colors[colorCount - 1];
        for (int i = 0; i < colorCount; ++i)
        {
            // The first key later than the time closes the segment. Time 0.5 stops at i = 4,
            // between 3/7 and 4/7, so f is 0.5. A time past the last key finds none and keeps the
            // last colour.
            if (time < colorTimes[i])
            {
                if (i == 0)
                {
                    color = colors[0];
                    break;
                }
                const float f = (time - colorTimes[i - 1]) / (colorTimes[i] - colorTimes[i - 1]);
                color = (1.0f - f) * colors[i - 1] + f * colors[i];
                break;
            }
        }
        // Alpha has its own search: at time 0.03 the colour is already blending towards key 1,
        // while alpha still holds the first key's value.
        float alpha = colors[alphaCount - 1].a;
        for (int i = 0; i < alphaCount; ++i)
        {
            if (time < alphaTimes[i])
            {
                if (i == 0)
                {
                    alpha = colors[0].a;
                    break;
                }
                const float f = (time - alphaTimes[i - 1]) / (alphaTimes[i] - alphaTimes[i - 1]);
                alpha = (1.0f - f) * colors[i - 1].a + f * colors[i].a;
                break;
            }
        }
        color.a = alpha;
        return ColorRGBA32(color);
    }
};

void BM_GradientEvaluate(benchmark::State& state)
{
    const std::vector<float> times = MakeTimes();
    const Gradient gradient = MakeGradient();
    for (auto _ : state)
    {
        for (float t : times)
            benchmark::DoNotOptimize(gradient.Evaluate(t));
    }
    state.SetItemsProcessed(state.iterations() * kTimeCount);
}
BENCHMARK(BM_GradientEvaluate)->Name("GradientEvaluate/8Keys");

void BM_FloatRampEvaluate(benchmark::State& state)
{
    const std::vector<float> times = MakeTimes();
    const FloatRamp ramp;
    for (auto _ : state)
    {
        for (float t : times)
            benchmark::DoNotOptimize(ramp.Evaluate(t));
    }
    state.SetItemsProcessed(state.iterations() * kTimeCount);
}
BENCHMARK(BM_FloatRampEvaluate)->Name("GradientEvaluate/FloatRampBaseline");
} // namespace

BENCHMARK_MAIN();
