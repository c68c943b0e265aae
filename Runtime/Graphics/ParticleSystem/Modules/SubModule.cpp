#include "Runtime/Graphics/ParticleSystem/Modules/SubModule.h"

#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleVectors.h"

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
    auto one = [&](int i) {
        const float age = std::max(p.startLifetime[i] - p.lifetime[i] - dt, 0.0f) - delay;
        if (!(age >= 0.0f && age < duration) || !state.events.HasRoom())
            return;
        if (onlyRate)
        {
            const float a0 = std::max(age, 0.0f);
            const float a1 = std::max(age + dt, 0.0f);
            const float sum = accumulator[i] + (a0 <= a1 ? (a1 - a0) * rate : 0.0f);
            if (a0 <= a1 && !(sum >= 1.0f))
            {
                accumulator[i] = sum;
                return;
            }
            if (a0 <= a1)
            {
                // The count GetEmissionCount gives at this rate without bursts: the carry's
                // whole particles, all from the rate.
                ParticleSystemEmissionState emission;
                emission.accumulator = accumulator[i];
                EmissionCount emitted;
                emitted.count = emitted.rateCount = EmissionModule::AddToCarry(emission, (a1 - a0) * rate);
                accumulator[i] = emission.accumulator;
                if (emitted.count > 0)
                    system.QueueCountedSubEmitterEvent(emission, SubEmitterKind::Birth, i, emitted, age, dt);
                return;
            }
        }
        ParticleSystemEmissionState emission;
        emission.accumulator = p.emitAccumulator[i];
        system.QueueSubEmitterEvent(emission, SubEmitterKind::Birth, i, age, dt, duration, rate);
        p.emitAccumulator[i] = emission.accumulator;
    };
    int i = first;
#if defined(__SSE2__)
    // Four particles at a time: a group where none has an event only adds to the fractions, as
    // the loop would; a group with one goes through it.
    if (onlyRate)
    {
        using namespace ParticleVectors;
        const float* startLifetime = p.startLifetime.data();
        const float* lifetime = p.lifetime.data();
        const V zero = _mm_setzero_ps(), whole = Splat(1.0f);
        const V step = Splat(dt), delayV = Splat(delay), durationV = Splat(duration), rateV = Splat(rate);
        for (; i + 4 <= end; i += 4)
        {
            const V age = _mm_sub_ps(
                _mm_max_ps(zero, _mm_sub_ps(_mm_sub_ps(_mm_loadu_ps(startLifetime + i), _mm_loadu_ps(lifetime + i)),
                                            step)),
                delayV);
            const V inside = _mm_and_ps(_mm_cmpge_ps(age, zero), _mm_cmplt_ps(age, durationV));
            const V a0 = _mm_max_ps(zero, age);
            const V a1 = _mm_max_ps(zero, _mm_add_ps(age, step));
            const V ordered = _mm_cmple_ps(a0, a1);
            const V before = _mm_loadu_ps(accumulator + i);
            const V sum = _mm_add_ps(before, _mm_and_ps(ordered, _mm_mul_ps(_mm_sub_ps(a1, a0), rateV)));
            const V quiet = _mm_andnot_ps(_mm_cmpge_ps(sum, whole), ordered);
            if (_mm_movemask_ps(_mm_andnot_ps(quiet, inside)) != 0 || !state.events.HasRoom())
            {
                // Lane by lane in order, since an event may use up the room; a quiet lane only
                // adds to its fraction.
                alignas(16) float sums[4];
                _mm_store_ps(sums, sum);
                const int insideLanes = _mm_movemask_ps(inside);
                const int quietLanes = _mm_movemask_ps(quiet);
                for (int k = 0; k < 4; ++k)
                {
                    if ((insideLanes >> k & 1) == 0 || !state.events.HasRoom())
                        continue;
                    if ((quietLanes >> k & 1) != 0)
                        accumulator[i + k] = sums[k];
                    else
                        one(i + k);
                }
                continue;
            }
            _mm_storeu_ps(accumulator + i, Select(inside, sum, before));
        }
    }
#endif
    for (; i < end; ++i)
        one(i);
}
