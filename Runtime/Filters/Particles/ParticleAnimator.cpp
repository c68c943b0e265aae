/*
 * Advances the emitter's particles by one time step and decides when their game object may be
 * destroyed. UpdateAnimator is handed the particle array and the shared info record: an empty
 * array leads to the autodestruct test, a filled one is aged, coloured, pushed, spun and grown by
 * AnimateParticles. That pass removes expired particles and rebuilds the bounds in the info
 * record, after which the largest possible particle size is derived. Per-second settings are
 * turned into per-step values once, before the loop.
 */
#include "Runtime/Filters/Particles/ParticleAnimator.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/ParticleSystem/ParticleRandom.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLevelLoading.h"
#include "Runtime/Serialize/ObjectTransfer.h"

#include <algorithm>
#include <cmath>

namespace
{
RandomGenerator& AnimatorRandom()
{
    static RandomGenerator s_Random(2);
    return s_Random;
}
} // namespace

ParticleAnimator::ParticleAnimator(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
}

ParticleAnimator::~ParticleAnimator() = default;

template <class TransferFunction>
void ParticleAnimator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DoesAnimateColor, "Does Animate Color?");
    transfer.Align();
    transfer.Transfer(m_ColorAnimation[0], "colorAnimation[0]");
    transfer.Transfer(m_ColorAnimation[1], "colorAnimation[1]");
    transfer.Transfer(m_ColorAnimation[2], "colorAnimation[2]");
    transfer.Transfer(m_ColorAnimation[3], "colorAnimation[3]");
    transfer.Transfer(m_ColorAnimation[4], "colorAnimation[4]");
    transfer.Transfer(m_WorldRotationAxis, "worldRotationAxis");
    transfer.Transfer(m_LocalRotationAxis, "localRotationAxis");
    transfer.Transfer(m_SizeGrow, "sizeGrow");
    transfer.Transfer(m_RndForce, "rndForce");
    transfer.Transfer(m_Force, "force");
    transfer.Transfer(m_Damping, "damping");
    transfer.Transfer(m_StopSimulation, "stopSimulation");
    // Serialized as a plain on or off, although the member has three states. SetAutodestruct keeps
    // a state that is already on, so reading "on" into an animator in state 2 does not set it back
    // to 1.
    bool autodestruct = m_Autodestruct != 0;
    transfer.Transfer(autodestruct, "autodestruct");
    if (transfer.IsReading())
        SetAutodestruct(autodestruct);
}

IMPLEMENT_OBJECT_SERIALIZE(ParticleAnimator)

void ParticleAnimator::ReseedRandomGenerator(std::uint32_t seed)
{
    AnimatorRandom().SetSeed(seed);
}

// State 2 asks for destruction even while the emitter is still emitting; state 1 waits until
// something was emitted and emission has stopped. The emitter also calls this before a one-shot
// burst, so the answer must not depend on the particle array.
bool ParticleAnimator::ShouldAutodestruct(const ParticleEmitterInfo& info) const
{
    if (m_Autodestruct == 0 || !IsWorldPlaying())
        return false;
    if (m_Autodestruct == 2)
        return true;
    return info.hadEverEmitted && !info.isEmitting;
}

void ParticleAnimator::UpdateAnimator(LegacyParticleArray& particles, ParticleEmitterInfo& info, float deltaTime)
{
    if (particles.empty())
    {
        if (ShouldAutodestruct(info))
            ScheduleDelayedDestroy(GetGameObject(), -100.0f);
        return;
    }
    // Comes before the stop test, so a stopped animator also records that particles existed.
    if (m_Autodestruct == 1)
        m_Autodestruct = 2;
    if (m_StopSimulation)
        return;
    // Started afresh so the bounds can shrink; the loop adds the particles that survive the step.
    info.bounds = MinMaxAABB();
    AnimateParticles(particles, info, deltaTime);
    // Growth compounds over a lifetime: a largest size of 2, a growth of 0.5 and an energy of 2
    // give 2 × 1.5² = 4.5. Shrinking particles are largest at birth, so the emitter's size stands.
    if (m_SizeGrow >= 0.0f)
        info.maxParticleSize = info.maxEmitterParticleSize * std::pow(m_SizeGrow + 1.0f, info.maxEnergy);
    else
        info.maxParticleSize = info.maxEmitterParticleSize;
}

void ParticleAnimator::AnimateParticles(LegacyParticleArray& particles, ParticleEmitterInfo& info, float deltaTime)
{
    Transform& transform = *static_cast<Transform*>(GetGameObject()->QueryTransform());
    const Vector3f force = m_Force * deltaTime;
    Vector3f axis;
    // Both axes are brought into the space the particles are simulated in before they are added.
    if (info.useWorldSpace)
        axis = (m_WorldRotationAxis + transform.TransformDirection(m_LocalRotationAxis)) * deltaTime;
    else
        axis = (m_LocalRotationAxis + transform.InverseTransformDirection(m_WorldRotationAxis)) * deltaTime;
    // Negative bases would make the powers NaN and poison every particle.
    const float damping = std::pow(std::max(m_Damping, 0.0f), deltaTime);
    // A power of the time step makes growth independent of the frame rate. A growth of 0.21 gives
    // a factor of 1.1 for half a second, and two such steps give 1.21, the same as one whole
    // second.
    const float grow = std::pow(std::max(m_SizeGrow + 1.0f, 0.0f), deltaTime);
    const Vector3f randomForce = m_RndForce * deltaTime;
    // Reversed because the lookup runs on remaining life: a new particle sits near key 4, which is
    // the first animation colour, and a dying one near key 0, the last.
    const ColorRGBA32 keys[5] = {m_ColorAnimation[4], m_ColorAnimation[3], m_ColorAnimation[2], m_ColorAnimation[1],
                                 m_ColorAnimation[0]};
    // Just under 4, so the truncated key is at most 3 and keys[k + 1] stays inside the array.
    constexpr float kMaxKey = 4.0f - 0.00001f;
    RandomGenerator& random = AnimatorRandom();
    // The terms the animator's defaults leave out (no damping, random force, spin or growth):
    // multiplying by 1 or adding zeros changes no value, so they are skipped. The random force's
    // three draws a particle are still taken, so the generator's sequence does not depend on the
    // settings.
    const Vector3f zero(0.0f, 0.0f, 0.0f);
    const bool damped = damping != 1.0f;
    const bool pushed = randomForce != zero;
    const bool spun = axis != zero;
    const bool grown = grow != 1.0f;
    const bool animateColor = m_DoesAnimateColor;
    int count = particles.size();
    // With many particles the blends are looked up: every one is a key pair and a weight of
    // 0 to 255, so a table of the 4 × 256 blends holds each value the lerp would give.
    constexpr int kTableAbove = 4096;
    ColorRGBA32 table[4 * 256];
    const bool useTable = animateColor && count > kTableAbove;
    if (useTable)
        for (int k = 0; k < 4; ++k)
            for (int w = 0; w < 256; ++w)
                table[k * 256 + w] = LerpColorRGBA32(keys[k], keys[k + 1], w);
    // Kept in a local: stores through the particles would otherwise make every step reload it.
    MinMaxAABB bounds = info.bounds;
    // Without a random force the draws are not read: they are taken after the loop, all at once.
    std::uint64_t unreadDraws = 0;

    for (int i = 0; i < count;)
    {
        Particle& p = particles[i];
        p.energy -= deltaTime;
        if (p.energy <= 0.0f)
        {
            // The last particle moves into slot i and has not been stepped yet, so i is not
            // advanced.
            particles.KillParticle(i, count);
            continue;
        }
        if (animateColor)
        {
            // With a start energy of 2 and 1.25 left, u is 2.5: k is 2 and the weight 128, about
            // halfway between keys 2 and 3. A new particle can hold slightly more than its start
            // energy, which puts u above 4 and makes the upper limit necessary.
            float u = p.energy * 4.0f / p.startEnergy;
            u = u < kMaxKey ? u : kMaxKey; // also a NaN of a zero start energy
            // A negative start energy makes u negative, and converting that to unsigned would be
            // undefined.
            if (!(u >= 0.0f))
                u = kMaxKey;
            const auto k = static_cast<unsigned>(u);
            const auto weight = static_cast<unsigned>((u - static_cast<float>(k)) * 255.0f + 0.5f);
            p.color = useTable ? table[k * 256 + weight]
                               : LerpColorRGBA32(keys[k], keys[k + 1], static_cast<int>(weight));
        }
        p.velocity = (damped ? p.velocity * damping : p.velocity) + force;
        if (pushed)
        {
            p.velocity += RandomVectorInBox(random, randomForce);
        }
        else
        {
            ++unreadDraws;
        }
        // The cross product is perpendicular to the velocity, so this turns it. It acts on the
        // velocity after damping and forces, and the position then moves by the result.
        if (spun)
            p.velocity += Cross(axis, p.velocity);
        p.position += p.velocity * deltaTime;
        if (grown)
            p.size *= grow;
        bounds.Encapsulate(p.position);
        p.rotation += p.angularVelocity * deltaTime;
        ++i;
    }
    info.bounds = bounds;
    // Three draws for each surviving particle, matching what the random force would have consumed.
    random.Skip(3 * unreadDraws);
}

void ParticleAnimator::GetColorAnimation(ColorRGBAf* out) const
{
    // The caller's array must hold five colours, here and in the setter.
    for (int i = 0; i < 5; ++i)
        out[i] = ColorRGBAf(m_ColorAnimation[i]);
}

void ParticleAnimator::SetColorAnimation(const ColorRGBAf* colors)
{
    // Stored with 8 bits a channel, so colours read back can differ slightly from those set.
    for (int i = 0; i < 5; ++i)
        m_ColorAnimation[i] = ColorRGBA32(colors[i]);
}

namespace
{
void RegisterParticleAnimatorClass()
{
    RegisterClassAfterBase<ParticleAnimator>(&RegisterComponentClass, false);
}

void InitializeParticleAnimatorClass()
{
    // The same seed as the generator's constructor, so initialising again restarts the sequence.
    ParticleAnimator::ReseedRandomGenerator(2);
    LevelLoadingHooks loading = GetLevelLoadingHooks();
    loading.reseedParticleAnimator = &ParticleAnimator::ReseedRandomGenerator;
    SetLevelLoadingHooks(loading);
}
} // namespace

void RegisterParticleAnimatorCallbacks()
{
    RegisterClassCallbacks(ParticleAnimator::GetClassIDStatic(), &RegisterParticleAnimatorClass,
                           &InitializeParticleAnimatorClass, nullptr);
}
