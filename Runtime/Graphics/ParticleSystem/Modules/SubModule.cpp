#include "Runtime/Graphics/ParticleSystem/Modules/SubModule.h"

#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"

#include <algorithm>

ParticleSystem* SubModule::GetSubEmitter(int kind) const
{
    if (kind < 0 || kind >= SubEmitterKind::Count)
        return nullptr;
    return m_SubEmitters[kind];
}

SubModule::SubEmitters SubModule::GetSubEmitters() const
{
    SubEmitters subs{};
    for (int kind = 0; kind < SubEmitterKind::Count; ++kind)
        subs[kind] = GetSubEmitter(kind);
    return subs;
}

void SubModule::RemoveDuplicates(SubEmitters& subs)
{
    for (int i = 0; i < SubEmitterKind::Count; ++i)
        for (int j = i + 1; j < SubEmitterKind::Count; ++j)
            if (subs[i] != nullptr && subs[i] == subs[j])
                subs[i] = nullptr;
}

void SubModule::UpdateBirth(ParticleSystem& system, int first, int end, float dt)
{
    ParticleSystemState& state = system.GetState();
    // Particles that would die before they are shown are not emitted at all.
    if (!state.subPresent[SubEmitterKind::Birth] || state.birthSubLifetime < state.accumulatedTime)
        return;
    ParticleSystemParticles& p = system.GetParticles();
    if (!p.usesEmitAccumulator)
        return;
    const float delay = state.birthSubStartDelay;
    const float duration = state.birthSubDuration;
    // A rate that does not change with time is read once for the step, not once a particle.
    const float rate = EmissionModule::ConstantRate(state.subEmission[SubEmitterKind::Birth]);
    ParticleSystemEmissionData& data = state.subEmission[SubEmitterKind::Birth];
    // By time at a constant rate and without bursts, a particle whose fraction stays below one
    // only adds the step's amount to it, as the full count would: no event, no other change.
    const bool onlyRate = rate >= 0.0f && data.type == EmissionType::Time && data.burstCount == 0;
    float* accumulator = p.emitAccumulator.data();
    for (int i = first; i < end; ++i)
    {
        const float age = std::max(p.startLifetime[i] - p.lifetime[i] - dt, 0.0f) - delay;
        if (!(age >= 0.0f && age < duration) || !state.events.HasRoom())
            continue;
        if (onlyRate)
        {
            const float a0 = std::max(age, 0.0f);
            const float a1 = std::max(age + dt, 0.0f);
            const float sum = accumulator[i] + (a0 <= a1 ? (a1 - a0) * rate : 0.0f);
            if (a0 <= a1 && !(sum >= 1.0f))
            {
                accumulator[i] = sum;
                continue;
            }
        }
        ParticleSystemEmissionState emission;
        emission.accumulator = p.emitAccumulator[i];
        system.QueueSubEmitterEvent(emission, SubEmitterKind::Birth, i, age, dt, duration, rate);
        p.emitAccumulator[i] = emission.accumulator;
    }
}
