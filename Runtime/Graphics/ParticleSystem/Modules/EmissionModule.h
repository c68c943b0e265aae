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
    EmissionModule() : ParticleSystemModule(true) {}

    const char* GetName() const override { return "EmissionModule"; }

    // Particles for the interval [t0, t1) of a cycle of length duration.
    static EmissionCount GetEmissionCount(ParticleSystemEmissionState& state, ParticleSystemEmissionData& data,
                                          const Vector3f& emitterVelocity, float t0, float t1, float dt,
                                          float duration);

    ParticleSystemEmissionData& GetEmissionData() { return m_Data; }
    const ParticleSystemEmissionData& GetEmissionData() const { return m_Data; }
    bool EmitsByDistance() const { return m_Data.type == EmissionType::Distance; }

private:
    ParticleSystemEmissionData m_Data;
};
