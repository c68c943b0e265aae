#pragma once

#include "Runtime/Graphics/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>

namespace EmissionType
{
enum : std::int32_t
{
    Time = 0,
    Distance = 1,
};
}

// What the emission count reads: the emission module's fields from the type on. A parent keeps
// a copy of each sub-emitter's.
struct ParticleSystemEmissionData
{
    static constexpr int kMaxBursts = 4;

    std::int32_t type = EmissionType::Time;
    MinMaxCurve rate;
    std::uint16_t burstParticleCount[kMaxBursts] = {30, 30, 30, 30};
    float burstTime[kMaxBursts] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::uint8_t burstCount = 0;
};

// The count's carry between intervals: 1 / the rate particles of the last interval, and the
// fraction of a particle not yet born.
struct ParticleSystemEmissionState
{
    float invAmount = 0.0f;
    float accumulator = 0.0f;
};

struct EmissionCount
{
    int count = 0;
    // How many of count come from the rate (the rest are bursts).
    int rateCount = 0;
};

// Turns an interval of the cycle, or a distance travelled, into new particles.
class EmissionModule : public ParticleSystemModule
{
public:
    // Particles a second (or a unit of distance) at most, whatever a file, a curve or a caller
    // asks for: ten times more than a system may hold, so a step of 0.1 s can still fill one.
    static constexpr float kMaxRate = 1000000.0f;

    EmissionModule() : ParticleSystemModule(true) {}

    const char* GetName() const override { return "EmissionModule"; }

    // Particles for the interval [t0, t1) of a cycle of length duration, at most the most a
    // system may hold (InitialModule::kMaxParticleLimit): whole particles beyond it are dropped.
    // constantRate, when 0 or more, is the rate ConstantRate gave: the curve is not evaluated.
    static EmissionCount GetEmissionCount(ParticleSystemEmissionState& state, ParticleSystemEmissionData& data,
                                          const Vector3f& emitterVelocity, float t0, float t1, float dt,
                                          float duration, float constantRate = -1.0f);
    // The bounded rate when the curve does not depend on the time (a scalar or two constants),
    // the same at every time; else −1.
    static float ConstantRate(ParticleSystemEmissionData& data);
    // Adds an interval's amount of rate particles to the carry: the whole particles it makes (at
    // most the bound), the fraction kept and 1 / amount, as GetEmissionCount leaves them.
    static int AddToCarry(ParticleSystemEmissionState& state, float amount);

    // Rate scalar in 0 … kMaxRate (rebuilt), bursts in use at most four, their times at least 0
    // and their counts at most a system's bound.
    void Validate() override;

    static const char* GetTypeString() { return "EmissionModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    ParticleSystemEmissionData& GetEmissionData() { return m_Data; }
    const ParticleSystemEmissionData& GetEmissionData() const { return m_Data; }
    bool EmitsByDistance() const { return m_Data.type == EmissionType::Distance; }

private:
    ParticleSystemEmissionData m_Data;
};

template <class TransferFunction>
void EmissionModule::Transfer(TransferFunction& transfer)
{
    static const char* const kCountNames[ParticleSystemEmissionData::kMaxBursts] = {"cnt0", "cnt1", "cnt2", "cnt3"};
    static const char* const kTimeNames[ParticleSystemEmissionData::kMaxBursts] = {"time0", "time1", "time2",
                                                                                   "time3"};
    transfer.Transfer(m_Enabled, "enabled");
    transfer.Align();
    transfer.Transfer(m_Data.type, "m_Type");
    transfer.Transfer(m_Data.rate, "rate");
    for (int i = 0; i < ParticleSystemEmissionData::kMaxBursts; ++i)
        transfer.Transfer(m_Data.burstParticleCount[i], kCountNames[i]);
    for (int i = 0; i < ParticleSystemEmissionData::kMaxBursts; ++i)
        transfer.Transfer(m_Data.burstTime[i], kTimeNames[i]);
    transfer.Transfer(m_Data.burstCount, "m_BurstCount");
    transfer.Align();
}
