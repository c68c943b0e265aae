/*
 * Runs blocks of interleaved float audio through one effect chosen at construction, and turns a
 * stretch of samples into a magnitude spectrum. Parameters sit in a flat array whose meaning
 * depends on the type; a change marks the filter coefficients and the reverb setup stale, and the
 * next Process call that uses them rebuilds them for the current sample rate. Delay and filter
 * memory carries over from block to block, so blocks must arrive in playing order.
 */
#include "Platform/AudioKit/DSPUnit.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>

namespace audiokit
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

// 2000 millibels make a factor of ten in amplitude: 0 gives 1, -2000 gives 0.1. At -10000 and
// below the result is a true zero instead of 0.00001.
float MilliBels(float mb)
{
    return mb <= -10000.0f ? 0.0f : std::pow(10.0f, mb / 2000.0f);
}
} // namespace

int DSPParameterCount(int type)
{
    switch (type)
    {
    case kDSPTypeLowPass:
    case kDSPTypeHighPass: return 2;
    case kDSPTypeEcho: return 5;
    case kDSPTypeDistortion: return 1;
    case kDSPTypeChorus: return 8;
    case kDSPTypeSfxReverb: return 14;
    default: return -1;
    }
}

DSPUnit::DSPUnit(int type) : m_Type(type)
{
    switch (type)
    {
    case kDSPTypeLowPass: m_Params[0] = 5000; m_Params[1] = 1; break;
    case kDSPTypeHighPass: m_Params[0] = 5000; m_Params[1] = 1; break;
    case kDSPTypeEcho: m_Params = {500, 0.5f, 0, 1, 1}; break;
    case kDSPTypeDistortion: m_Params[0] = 0.5f; break;
    case kDSPTypeChorus: m_Params = {0.5f, 0.5f, 0.5f, 0.5f, 40, 0.8f, 0.03f, 0}; break;
    case kDSPTypeSfxReverb:
        m_Params = {0, -10000, 0, 1, 0.5f, -10000, 0.02f, 0, 0.04f, 100, 100, 5000, 0, 250};
        break;
    default: break;
    }
}

// The index is not checked and must lie within the parameter array. Both stale marks are set
// whatever the type; effects other than the filters and the reverb read their parameters afresh in
// each Process call.
void DSPUnit::SetParameter(int index, float value)
{
    m_Params[static_cast<size_t>(index)] = value;
    m_FilterDirty = true;
    m_ReverbDirty = true;
}

void DSPUnit::UpdateFilter(int rate)
{
    if (!m_FilterDirty && m_FilterRate == rate)
        return;
    m_FilterDirty = false;
    m_FilterRate = rate;
    // The cutoff stays under half the sample rate: at 48000 it may reach 23520. The floor on q
    // keeps the division for alpha finite.
    const double cutoff = std::clamp(static_cast<double>(m_Params[0]), 1.0, rate * 0.49);
    const double q = std::max(0.1, static_cast<double>(m_Params[1]));
    const double w = 2.0 * kPi * cutoff / rate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double c = std::cos(w);
    const double a0 = 1.0 + alpha;
    double b0, b1, b2;
    // Both shapes share the feedback terms. The low-pass passes a constant signal at gain 1; the
    // high-pass b terms sum to zero, which blocks it.
    if (m_Type == kDSPTypeLowPass)
    {
        b0 = (1.0 - c) / 2.0;
        b1 = 1.0 - c;
        b2 = (1.0 - c) / 2.0;
    }
    else
    {
        b0 = (1.0 + c) / 2.0;
        b1 = -(1.0 + c);
        b2 = (1.0 + c) / 2.0;
    }
    m_B0 = static_cast<float>(b0 / a0);
    m_B1 = static_cast<float>(b1 / a0);
    m_B2 = static_cast<float>(b2 / a0);
    m_A1 = static_cast<float>(-2.0 * c / a0);
    m_A2 = static_cast<float>((1.0 - alpha) / a0);
}

void DSPUnit::EnsureDelay(int rate, float maxMs)
{
    // One frame more than the longest delay, because the slot being written cannot also serve as
    // the source: 5000 ms at 48000 gives 240001 frames.
    const size_t frames = static_cast<size_t>(std::max(1.0, std::ceil(maxMs * 0.001 * rate))) + 1;
    if (m_DelayRate == rate && m_DelayFrames >= frames)
        return;
    m_DelayRate = rate;
    m_DelayFrames = frames;
    m_Delay.assign(frames * kMaxMixChannels, 0.0f);
    m_DelayAt = 0;
}

// `channels` must not exceed kMaxMixChannels, as it indexes per-channel state. For the reverb `in`
// and `out` must be separate buffers, since the dry pass overwrites `out` before the wet pass
// reads `in`.
void DSPUnit::Process(const float* in, float* out, unsigned frames, int channels, int rate)
{
    const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(channels);
    switch (m_Type)
    {
    case kDSPTypeLowPass:
    case kDSPTypeHighPass:
    {
        UpdateFilter(rate);
        for (int c = 0; c < channels; ++c)
        {
            Biquad& s = m_Biquad[static_cast<size_t>(c)];
            for (unsigned i = 0; i < frames; ++i)
            {
                const size_t k = static_cast<size_t>(i) * channels + c;
                const float x = in[k];
                const float y = m_B0 * x + m_B1 * s.x1 + m_B2 * s.x2 - m_A1 * s.y1 - m_A2 * s.y2;
                s.x2 = s.x1;
                s.x1 = x;
                s.y2 = s.y1;
                // A fading tail would otherwise shrink into denormal floats, which many processors
                // handle slowly, so the stored feedback drops to zero first.
                s.y1 = std::fabs(y) < 1e-30f ? 0.0f : y;
                out[k] = y;
            }
        }
        return;
    }
    case kDSPTypeEcho:
    {
        EnsureDelay(rate, 5000.0f);
        // 500 ms at 48000 is 24000 frames. The minimum is one frame, because a delay of zero would
        // read the oldest slot, which is about to be overwritten.
        const size_t delay = std::clamp<size_t>(static_cast<size_t>(std::max(0.0f, m_Params[0]) * 0.001f * rate), 1, m_DelayFrames - 1);
        const float decay = m_Params[1], dry = m_Params[3], wet = m_Params[4];
        for (unsigned i = 0; i < frames; ++i)
        {
            const size_t read = (m_DelayAt + m_DelayFrames - delay) % m_DelayFrames;
            for (int c = 0; c < channels; ++c)
            {
                const size_t k = static_cast<size_t>(i) * channels + c;
                const float delayed = m_Delay[read * kMaxMixChannels + c];
                m_Delay[m_DelayAt * kMaxMixChannels + c] = in[k] + delayed * decay;
                out[k] = in[k] * dry + delayed * wet;
            }
            m_DelayAt = (m_DelayAt + 1) % m_DelayFrames;
        }
        return;
    }
    case kDSPTypeDistortion:
    {
        const float level = std::clamp(m_Params[0], 0.0f, 0.999f);
        // A soft clipper that leaves full scale where it is: level 0.5 gives k = 2, so 0.25
        // becomes 0.75 / 1.5 = 0.5 while 1 stays 1. The cap of 0.999 keeps the divisor above zero.
        const float k = 2.0f * level / (1.0f - level);
        for (size_t i = 0; i < count; ++i)
            out[i] = (1.0f + k) * in[i] / (1.0f + k * std::fabs(in[i]));
        return;
    }
    case kDSPTypeChorus:
    {
        EnsureDelay(rate, 200.0f);
        const float dry = m_Params[0];
        const float baseMs = std::clamp(m_Params[4], 0.1f, 100.0f);
        const double rateHz = std::max(0.0f, m_Params[5]);
        const float depth = std::clamp(m_Params[6], 0.0f, 1.0f);
        const float feedback = std::clamp(m_Params[7], 0.0f, 0.95f);
        for (unsigned i = 0; i < frames; ++i)
        {
            float taps[3];
            for (int t = 0; t < 3; ++t)
            {
                // The three taps sit a third of a cycle apart on one sine. With a 40 ms base and a
                // depth of 0.03 each swings between 38.8 and 41.2 ms.
                const double lfo = std::sin(2.0 * kPi * (m_Phase + t / 3.0));
                taps[t] = static_cast<float>(baseMs * (1.0 + depth * lfo) * 0.001 * rate);
            }
            for (int c = 0; c < channels; ++c)
            {
                const size_t k = static_cast<size_t>(i) * channels + c;
                float wet = 0.0f, first = 0.0f;
                for (int t = 0; t < 3; ++t)
                {
                    // Interpolation reads the frame `whole` back and the one before it, so the
                    // upper limit leaves room for both; the lower limit skips the slot not yet
                    // written. A delay of 10.25 takes 0.75 of the frame 10 back and 0.25 of the
                    // one 11 back.
                    const float d = std::clamp(taps[t], 1.0f, static_cast<float>(m_DelayFrames - 2));
                    const size_t whole = static_cast<size_t>(d);
                    const float frac = d - static_cast<float>(whole);
                    const size_t a = (m_DelayAt + m_DelayFrames - whole) % m_DelayFrames;
                    const size_t b = (a + m_DelayFrames - 1) % m_DelayFrames;
                    const float v = m_Delay[a * kMaxMixChannels + c] * (1.0f - frac) + m_Delay[b * kMaxMixChannels + c] * frac;
                    if (t == 0)
                        first = v;
                    wet += v * m_Params[static_cast<size_t>(1 + t)];
                }
                m_Delay[m_DelayAt * kMaxMixChannels + c] = in[k] + first * feedback;
                out[k] = in[k] * dry + wet;
            }
            m_DelayAt = (m_DelayAt + 1) % m_DelayFrames;
            m_Phase += rateHz / rate;
            if (m_Phase >= 1.0)
                m_Phase -= 1.0;
        }
        return;
    }
    case kDSPTypeSfxReverb:
    {
        if (m_ReverbDirty || m_ReverbRate != rate)
        {
            // Setting just a level also lands here, but Configure compares its own inputs and
            // keeps the ringing tail when they have not changed.
            m_Reverb.Configure(rate, m_Params[3], m_Params[4], m_Params[8], m_Params[9], m_Params[10]);
            m_ReverbDirty = false;
            m_ReverbRate = rate;
        }
        const float dry = MilliBels(m_Params[0]);
        for (size_t i = 0; i < count; ++i)
            out[i] = in[i] * dry;
        const float wet = MilliBels(m_Params[1]) * MilliBels(m_Params[7]);
        m_Reverb.Process(in, out, frames, channels, wet);
        return;
    }
    default:
        if (in != out)
            std::memcpy(out, in, count * sizeof(float));
        return;
    }
}

// A change of any input rebuilds the lines and cuts off the sounding tail. Equal inputs return
// early, which lets MixBlock call this for each block.
void DelayLineReverb::Configure(int rate, float decayTime, float decayHFRatio, float reverbDelay, float diffusion, float density)
{
    const float key[6] = {static_cast<float>(rate), decayTime, decayHFRatio, reverbDelay, diffusion, density};
    if (std::equal(key, key + 6, m_Key) && m_Rate == rate)
        return;
    std::copy(key, key + 6, m_Key);
    m_Rate = rate;
    static constexpr float kCombMs[kCombs] = {29.7f, 37.1f, 41.1f, 43.7f};
    static constexpr float kAllPassMs[kAllPasses] = {5.0f, 1.7f};
    const float spread = 0.5f + std::clamp(density, 0.0f, 100.0f) / 200.0f;
    const float decay = std::max(0.1f, decayTime);
    for (int c = 0; c < kMaxMixChannels; ++c)
    {
        for (int i = 0; i < kCombs + kAllPasses; ++i)
        {
            Line& line = m_Lines[static_cast<size_t>(c)][static_cast<size_t>(i)];
            float ms = i < kCombs ? kCombMs[i] * spread + 1000.0f * std::clamp(reverbDelay, 0.0f, 0.1f) : kAllPassMs[i - kCombs];
            ms += 0.37f * static_cast<float>(c); // decorrelate the channels
            // At 48000 with density 100 and a reverb delay of 0.04, the first comb of channel 0
            // lasts 29.7 + 40 = 69.7 ms, or 3345 frames. The minimum of one keeps the modulo in
            // Process valid.
            const size_t frames = std::max<size_t>(1, static_cast<size_t>(ms * 0.001f * static_cast<float>(rate)));
            line.buffer.assign(frames, 0.0f);
            line.at = 0;
            line.state = 0.0f;
            if (i < kCombs)
            {
                // Chosen so that a loop falls by 60 dB in `decay` seconds whatever its length:
                // 3345 frames at 48000 with a decay of 1 give about 0.618 per pass.
                line.feedback = std::pow(10.0f, -3.0f * (static_cast<float>(frames) / static_cast<float>(rate)) / decay);
                line.damp = std::clamp(1.0f - std::clamp(decayHFRatio, 0.1f, 2.0f) * 0.5f, 0.0f, 0.9f);
            }
            else
                line.feedback = 0.5f * std::clamp(diffusion, 0.0f, 100.0f) / 100.0f;
        }
    }
}

// Silences the tail but keeps lengths and coefficients, so no new Configure is needed.
void DelayLineReverb::Clear()
{
    for (auto& lines : m_Lines)
        for (Line& line : lines)
        {
            std::fill(line.buffer.begin(), line.buffer.end(), 0.0f);
            line.state = 0.0f;
        }
}

void DelayLineReverb::Process(const float* in, float* out, unsigned frames, int channels, float gain)
{
    // Before the first Configure the buffers are empty, and the modulo below would divide by zero.
    if (m_Rate == 0)
        return;
    for (int c = 0; c < channels && c < kMaxMixChannels; ++c)
    {
        auto& lines = m_Lines[static_cast<size_t>(c)];
        for (unsigned i = 0; i < frames; ++i)
        {
            const size_t k = static_cast<size_t>(i) * channels + c;
            const float x = in[k] * 0.25f;
            float sum = 0.0f;
            for (int j = 0; j < kCombs; ++j)
            {
                Line& line = lines[static_cast<size_t>(j)];
                const float y = line.buffer[line.at];
                // A one-pole low-pass inside the loop makes high frequencies fade faster with each
                // pass.
                line.state = y * (1.0f - line.damp) + line.state * line.damp;
                line.buffer[line.at] = x + line.state * line.feedback;
                line.at = (line.at + 1) % line.buffer.size();
                sum += y;
            }
            for (int j = kCombs; j < kCombs + kAllPasses; ++j)
            {
                Line& line = lines[static_cast<size_t>(j)];
                const float delayed = line.buffer[line.at];
                const float y = delayed - line.feedback * sum;
                line.buffer[line.at] = sum + line.feedback * y;
                line.at = (line.at + 1) % line.buffer.size();
                sum = y;
            }
            out[k] += sum * gain;
        }
    }
}

// The size, 2n, must be a power of two for the bit reversal and the doubling passes to work.
void ComputeSpectrum(const float* samples, int n, int window, float* out)
{
    const int size = 2 * n;
    std::vector<std::complex<double>> data(static_cast<size_t>(size));
    double windowSum = 0.0;
    for (int i = 0; i < size; ++i)
    {
        const double x = static_cast<double>(i) / (size - 1);
        double w = 1.0;
        switch (window)
        {
        case kFFTWindowTriangle: w = 1.0 - std::fabs(2.0 * x - 1.0); break;
        case kFFTWindowHamming: w = 0.54 - 0.46 * std::cos(2 * kPi * x); break;
        case kFFTWindowHanning: w = 0.5 - 0.5 * std::cos(2 * kPi * x); break;
        case kFFTWindowBlackman: w = 0.42 - 0.5 * std::cos(2 * kPi * x) + 0.08 * std::cos(4 * kPi * x); break;
        case kFFTWindowBlackmanHarris:
            w = 0.35875 - 0.48829 * std::cos(2 * kPi * x) + 0.14128 * std::cos(4 * kPi * x) - 0.01168 * std::cos(6 * kPi * x);
            break;
        default: break;
        }
        windowSum += w;
        data[static_cast<size_t>(i)] = samples[i] * w;
    }
    // Iterative radix-2: bit reversal, then butterflies.
    for (int i = 1, j = 0; i < size; ++i)
    {
        // j counts in bit-reversed order by carrying from the top bit down: for size 8 it goes 4,
        // 2, 6, 1. Swapping just when i < j exchanges a pair once instead of undoing it.
        int bit = size >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(data[static_cast<size_t>(i)], data[static_cast<size_t>(j)]);
    }
    for (int length = 2; length <= size; length <<= 1)
    {
        const double angle = -2.0 * kPi / length;
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (int i = 0; i < size; i += length)
        {
            std::complex<double> w(1.0, 0.0);
            for (int k = 0; k < length / 2; ++k)
            {
                const std::complex<double> a = data[static_cast<size_t>(i + k)];
                const std::complex<double> b = data[static_cast<size_t>(i + k + length / 2)] * w;
                data[static_cast<size_t>(i + k)] = a + b;
                data[static_cast<size_t>(i + k + length / 2)] = a - b;
                w *= step;
            }
        }
    }
    // A sine splits evenly between its bin and the mirrored one, so the factor 2 restores its
    // level. The window sum can be zero, as with a Hanning window and n = 1, where both weights
    // are 0.
    const double scale = windowSum > 0.0 ? 2.0 / windowSum : 0.0;
    for (int k = 0; k < n; ++k)
        out[k] = static_cast<float>(std::abs(data[static_cast<size_t>(k)]) * scale);
}
} // namespace audiokit
