#include "Runtime/Graphics/ParticleSystem/Modules/EmissionModule.h"

#include "Runtime/Graphics/ParticleSystem/Modules/InitialModule.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kMaxCount = InitialModule::kMaxParticleLimit;

// The curve's rate in 0 … kMaxRate: its keys may hold any value. NaN gives none.
float Rate(MinMaxCurve& rate, float t)
{
    const float r = rate.Evaluate(t, 1.0f);
    return r > 0.0f ? std::min(r, EmissionModule::kMaxRate) : 0.0f;
}

// The whole particles of the accumulator, at most kMaxCount (compared in float, before any
// conversion); NaN gives none.
int WholeParticles(float accumulator)
{
    if (!(accumulator >= 1.0f))
        return 0;
    if (accumulator >= static_cast<float>(kMaxCount))
        return kMaxCount;
    return static_cast<int>(accumulator);
}

int AddClamped(int a, long long b)
{
    return static_cast<int>(std::min<long long>(static_cast<long long>(a) + b, kMaxCount));
}
} // namespace

void EmissionModule::Validate()
{
    m_Data.rate.SetScalar(std::clamp(m_Data.rate.GetScalar(), 0.0f, kMaxRate));
    m_Data.rate.BuildCurves();
    // The record holds four bursts; a larger stored count would read past them.
    m_Data.burstCount = std::min<std::uint8_t>(m_Data.burstCount, ParticleSystemEmissionData::kMaxBursts);
    for (int i = 0; i < m_Data.burstCount; ++i)
    {
        m_Data.burstTime[i] = std::max(m_Data.burstTime[i], 0.0f);
        // Stored in 16 bits, so within the bound today; kept so if either changes.
        m_Data.burstParticleCount[i] =
            static_cast<std::uint16_t>(std::min<int>(m_Data.burstParticleCount[i], kMaxCount));
    }
}

float EmissionModule::ConstantRate(ParticleSystemEmissionData& data)
{
    return data.rate.UsesTime() ? -1.0f : Rate(data.rate, 0.0f);
}

int EmissionModule::AddToCarry(ParticleSystemEmissionState& state, float amount)
{
    state.invAmount = amount >= 0.0001f ? 1.0f / amount : 1.0f;
    state.accumulator += amount;
    const int whole = WholeParticles(state.accumulator);
    state.accumulator -= static_cast<float>(whole);
    // Whole particles beyond the bound are dropped, as a full system drops them; the fraction
    // is kept.
    if (state.accumulator >= 1.0f)
        state.accumulator -= std::floor(state.accumulator);
    return whole;
}

EmissionCount EmissionModule::GetEmissionCount(ParticleSystemEmissionState& state, ParticleSystemEmissionData& data,
                                               const Vector3f& emitterVelocity, float t0, float t1, float dt,
                                               float duration, float constantRate)
{
    const bool byDistance = data.type == EmissionType::Distance;
    const float a0 = std::max(t0, 0.0f);
    const float a1 = std::max(t1, 0.0f);
    auto rate = [&](float t) { return constantRate >= 0.0f ? constantRate : Rate(data.rate, t); };
    float amount;
    if (byDistance)
        amount = dt * rate(t1 / duration) * Magnitude(emitterVelocity);
    else if (a0 <= a1)
        amount = (a1 - a0) * rate(a1 / duration);
    else
        amount = a1 * rate(a1 / duration) + (duration - a0) * rate(1.0f);

    const int whole = AddToCarry(state, amount);

    EmissionCount result;
    result.count = whole;
    result.rateCount = whole;
    if (byDistance)
        return result;
    const int bursts = std::min<int>(data.burstCount, ParticleSystemEmissionData::kMaxBursts);
    long long burstParticles = 0;
    for (int i = 0; i < bursts; ++i)
    {
        const float time = data.burstTime[i];
        const bool inside = a0 <= a1 ? (time >= a0 && time < a1)
                                     : ((time >= 0.0f && time < a1) || (time >= a0 && time < duration + 0.0001f));
        if (inside)
            burstParticles += data.burstParticleCount[i];
    }
    result.count = AddClamped(result.count, burstParticles);
    return result;
}
