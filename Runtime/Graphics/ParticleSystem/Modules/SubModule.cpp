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
    for (int i = first; i < end; ++i)
    {
        const float age = std::max(p.startLifetime[i] - p.lifetime[i] - dt, 0.0f) - delay;
        if (!(age >= 0.0f && age < duration) || !state.events.HasRoom())
            continue;
        ParticleSystemEmissionState emission;
        emission.accumulator = p.emitAccumulator[i];
        system.QueueSubEmitterEvent(emission, SubEmitterKind::Birth, i, age, dt, duration);
        p.emitAccumulator[i] = emission.accumulator;
    }
}
