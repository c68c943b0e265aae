#pragma once

// The kit's built-in units (low-pass, high-pass, echo, distortion, chorus, reverb), the
// delay-line reverb behind the 3D reverbs, and the spectrum's FFT.

#include "Platform/AudioKit/AudioKit.h"

#include <array>
#include <cstddef>
#include <vector>

namespace audiokit
{
constexpr int kMaxMixChannels = 8;
constexpr int kMaxDSPParameters = 14;

// Number of parameters of a built-in type; -1 for a type the kit does not have.
int DSPParameterCount(int type);

// A small deterministic reverb: parallel combs into two all-passes per channel.
class DelayLineReverb
{
public:
    // Gains in millibels as the reverb fields hold them; times in seconds.
    void Configure(int rate, float decayTime, float decayHFRatio, float reverbDelay, float diffusion, float density);
    // Adds the wet signal times `gain` of `in` to `out`.
    void Process(const float* in, float* out, unsigned frames, int channels, float gain);
    void Clear();

private:
    struct Line
    {
        std::vector<float> buffer;
        size_t at = 0;
        float feedback = 0;
        float damp = 0;
        float state = 0;
    };
    static constexpr int kCombs = 4;
    static constexpr int kAllPasses = 2;
    std::array<std::array<Line, kCombs + kAllPasses>, kMaxMixChannels> m_Lines;
    int m_Rate = 0;
    float m_Key[6] = {};
};

class DSPUnit
{
public:
    explicit DSPUnit(int type);
    int Type() const { return m_Type; }
    float Parameter(int index) const { return m_Params[static_cast<size_t>(index)]; }
    void SetParameter(int index, float value);
    // Processes `frames` interleaved frames of `channels` channels at `rate`.
    void Process(const float* in, float* out, unsigned frames, int channels, int rate);

private:
    void UpdateFilter(int rate);
    void EnsureDelay(int rate, float maxMs);

    int m_Type;
    std::array<float, kMaxDSPParameters> m_Params{};
    // Biquad state (filters) per channel.
    struct Biquad
    {
        float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };
    std::array<Biquad, kMaxMixChannels> m_Biquad{};
    float m_B0 = 1, m_B1 = 0, m_B2 = 0, m_A1 = 0, m_A2 = 0;
    int m_FilterRate = 0;
    bool m_FilterDirty = true;
    // Delay lines (echo, chorus) per channel.
    std::vector<float> m_Delay;
    size_t m_DelayFrames = 0;
    size_t m_DelayAt = 0;
    int m_DelayRate = 0;
    double m_Phase = 0;
    DelayLineReverb m_Reverb;
    bool m_ReverbDirty = true;
    int m_ReverbRate = 0;
};

// Magnitudes of bins 0..n-1 of the 2n-point FFT of `samples` (2n values) under `window`; a
// full-scale sine centred on a bin reads 1.0.
void ComputeSpectrum(const float* samples, int n, int window, float* out);
} // namespace audiokit
