/*
 * Runs the legacy emitters: a player loop hook walks a global list of active emitters, and each
 * one emits, then lets the animator, the collider and the renderer on its game object work on the
 * same particle array and info record. TimedEmit turns the emission settings into a count, Emit
 * grows the array and works out rotation and base velocity, and the derived class fills the new
 * slots through InitParticles, helped by InitParticleEnergy and InitParticleLook. Scripts can also
 * add, read or replace particles directly. SetInUpdateList ties list membership to the active
 * state.
 */
#include "Runtime/Filters/Particles/ParticleEmitter.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/Graphics/ParticleSystem/ParticleRandom.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Misc/PlayerLevelLoading.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr float kMaxParticleEnergy = 1e20f;

float ClampEnergy(float energy)
{
    return std::clamp(energy, 0.0f, kMaxParticleEnergy);
}

// Negative and NaN become 0: the emission estimate converts these to unsigned integers.
float NonNegative(float value)
{
    return value > 0.0f ? value : 0.0f;
}

Transform& TransformOf(Tovak::Component& component)
{
    return *static_cast<Transform*>(component.GetGameObject()->QueryTransform());
}

void Report(const char* message, int instanceID)
{
    LogMessage(message, instanceID, "Runtime/Filters/Particles/ParticleEmitter", 0, kLogModeError);
}
} // namespace

// Supplies the emission rate in TimedEmit. The derived emitters pass their own generators to the
// per-particle helpers, so the count and the particles' looks come from separate sequences.
RandomGenerator& GetParticleEmitterRandom()
{
    static RandomGenerator s_Random(5);
    return s_Random;
}

ParticleEmitter::ParticleEmitter(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
}

ParticleEmitter::~ParticleEmitter()
{
    // The list links to a node inside this object, so leaving it linked would make the next walk
    // read freed memory.
    m_ListNode.RemoveFromList();
}

template <class TransferFunction>
void ParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_Emit, "m_Emit");
    transfer.Align();
    transfer.Transfer(m_MinSize, "minSize");
    transfer.Transfer(m_MaxSize, "maxSize");
    transfer.Transfer(m_MinEnergy, "minEnergy");
    transfer.Transfer(m_MaxEnergy, "maxEnergy");
    transfer.Transfer(m_MinEmission, "minEmission");
    transfer.Transfer(m_MaxEmission, "maxEmission");
    transfer.Transfer(m_WorldVelocity, "worldVelocity");
    transfer.Transfer(m_LocalVelocity, "localVelocity");
    transfer.Transfer(m_RndVelocity, "rndVelocity");
    transfer.Transfer(m_EmitterVelocityScale, "emitterVelocityScale");
    transfer.Transfer(m_TangentVelocity, "tangentVelocity");
    transfer.Transfer(m_AngularVelocity, "angularVelocity");
    transfer.Transfer(m_RndAngularVelocity, "rndAngularVelocity");
    transfer.Transfer(m_RndRotation, "rndRotation");
    transfer.Transfer(m_UseWorldSpace, "Simulate in Worldspace?");
    transfer.Transfer(m_OneShot, "m_OneShot");
    if (transfer.IsReading())
        ClampLoadedRanges();
}

IMPLEMENT_OBJECT_SERIALIZE(ParticleEmitter)

void ParticleEmitter::ClampLoadedRanges()
{
    // Negative and NaN values become 0 on loading. Velocities and angular values may be negative
    // and are left as they are.
    for (float* value : {&m_MinSize, &m_MaxSize, &m_MinEnergy, &m_MaxEnergy, &m_MinEmission, &m_MaxEmission})
        *value = NonNegative(*value);
}

ParticleEmitter::EmitterList& ParticleEmitter::GetEmitterList()
{
    static EmitterList s_Emitters;
    return s_Emitters;
}

void ParticleEmitter::ReseedRandomGenerator(std::uint32_t seed)
{
    GetParticleEmitterRandom().SetSeed(seed);
}

void ParticleEmitter::UpdateAllParticleSystems()
{
    const float deltaTime = GetTimeManager().GetDeltaTime();
    // On a frame this short, such as while time stands still, particles neither age nor move and
    // nothing is emitted.
    if (deltaTime < 0.0001f)
        return;
    // A collision message may destroy any emitter during the walk: every node goes back to the
    // list before it is visited, so no saved successor can dangle.
    EmitterList pending;
    // The swap empties the real list. An emitter added during the walk lands there and waits for
    // the next frame, and one destroyed before its turn unlinks itself from the pending list.
    pending.Swap(GetEmitterList());
    while (!pending.IsEmpty())
    {
        ParticleEmitter* emitter = *pending.begin();
        GetEmitterList().PushBack(emitter->m_ListNode);
        emitter->UpdateParticleSystem(deltaTime);
    }
}

void ParticleEmitter::UpdateParticleSystem(float deltaTime)
{
    Tovak::GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr || !IsActive() || !m_Enabled)
        return;
    // Refreshed on each update because the animator overwrites maxParticleSize with the grown
    // size. Without an animator the emitter's own maximum stays in force.
    m_Info.maxEmitterParticleSize = m_MaxSize;
    m_Info.maxParticleSize = m_MaxSize;
    m_Info.maxEnergy = ClampEnergy(m_MaxEnergy);
    m_Info.useWorldSpace = m_UseWorldSpace ? 1 : 0;
    m_Info.isEmitting = m_Emit ? 1 : 0;
    // Stays set after emission stops, until Deactivate clears it; the animator's autodestruct
    // relies on that.
    if (m_Emit)
        m_Info.hadEverEmitted = 1;

    auto* animator = static_cast<ParticleAnimator*>(
        gameObject->QueryComponentByClassID(ParticleAnimator::GetClassIDStatic()));
    // TimedEmit refills an empty one-shot emitter. If that happened here the animator would not
    // see an empty array and could not destroy the game object, so the burst is held back once
    // autodestruct is due.
    if (m_Emit && !(animator != nullptr && m_OneShot && m_Particles.empty() && animator->ShouldAutodestruct(m_Info)))
        TimedEmit(deltaTime);
    if (animator != nullptr)
        animator->UpdateAnimator(m_Particles, m_Info, deltaTime);
    if (auto* collider = static_cast<WorldParticleCollider*>(
            gameObject->QueryComponentByClassID(WorldParticleCollider::GetClassIDStatic())))
    {
        // The collision messages run scripts, which may destroy this emitter or its game object.
        const int selfID = GetInstanceID();
        const int gameObjectID = gameObject->GetInstanceID();
        collider->UpdateParticleCollisions(m_Particles, m_Info, deltaTime);
        if (FindObjectByInstanceId(selfID) != this || FindObjectByInstanceId(gameObjectID) != gameObject)
            return;
    }
    if (auto* renderer = static_cast<ParticleRenderer*>(
            gameObject->QueryComponentByClassID(ParticleRenderer::GetClassIDStatic())))
        renderer->SetInPendingUpdateList(true);
}

void ParticleEmitter::TimedEmit(float deltaTime)
{
    unsigned reserve;
    if (!m_OneShot)
    {
        // Lifetime times rate is the number of particles alive at once: an energy of 0.5 and an
        // emission of 5 give 2.5, rounded up to 3.
        const float estimate = std::min(m_MaxEnergy * m_MaxEmission, static_cast<float>(kMaxLegacyParticles));
        reserve = static_cast<unsigned>(NonNegative(estimate) + 0.99999994f);
    }
    else
    {
        // A one-shot emitter needs room for a single burst, so lifetime plays no part.
        const float estimate = std::min(m_MaxEmission, static_cast<float>(kMaxLegacyParticles));
        reserve = static_cast<unsigned>(NonNegative(estimate) + 0.5f);
    }
    // The second limit is needed because rounding up can take an estimate of 16250 to 16251.
    m_Particles.reserve(static_cast<int>(std::min<unsigned>(reserve, kMaxLegacyParticles)));

    float rate = RandomRangeFloat(GetParticleEmitterRandom(), m_MinEmission, m_MaxEmission);
    rate = std::min(rate, static_cast<float>(reserve));
    unsigned count = 0;
    if (!m_OneShot)
    {
        // The fraction is carried over so low rates still emit. A rate of 6 with a step of 0.25
        // gives 1.5: one particle now and 0.5 kept, then 2.0 and two particles on the next step.
        const float amount = rate * deltaTime + m_EmissionAccumulator;
        count = amount > 0.0f ? static_cast<unsigned>(amount) : 0u;
        m_EmissionAccumulator = amount - static_cast<float>(count);
    }
    else if (m_Particles.empty())
    {
        // A burst comes only when no particle is left, so an emitter left on fires again after the
        // last one has died. Adding 0.5 rounds to the nearest count.
        count = static_cast<unsigned>(NonNegative(rate) + 0.5f);
    }
    // Limits the count to the free slots. The accumulator has already been reduced, so particles
    // that do not fit are dropped and not made up later.
    count = std::min<unsigned>(count, static_cast<unsigned>(m_Particles.capacity() - m_Particles.size()));

    if (m_UseWorldSpace)
    {
        // Done even when nothing is emitted. Otherwise the next emission would be spread along a
        // path that began several frames ago.
        m_PreviousEmitterPosition = m_EmitterPosition;
        m_EmitterPosition = TransformOf(*this).GetPosition();
    }
    else
    {
        m_PreviousEmitterPosition = m_EmitterPosition = Vector3f(0.0f, 0.0f, 0.0f);
    }
    if (count > 0)
        Emit(count, deltaTime > 0.00001f ? 1.0f / deltaTime : 1.0f);
}

// Making both positions equal removes the displacement, so a jump of the emitter leaves no trail
// and adds no velocity.
void ParticleEmitter::ResetEmitterPositions()
{
    if (m_UseWorldSpace && GetGameObject() != nullptr)
        m_EmitterPosition = m_PreviousEmitterPosition = TransformOf(*this).GetPosition();
    else
        m_EmitterPosition = m_PreviousEmitterPosition = Vector3f(0.0f, 0.0f, 0.0f);
}

void ParticleEmitter::Emit(unsigned count, float inverseDeltaTime)
{
    if (count == 0)
        return;
    // A pending reset is used up by the first emission that follows and must precede the velocity
    // calculation below, which reads the previous position.
    if (m_ResetPositions)
    {
        ResetEmitterPositions();
        m_ResetPositions = false;
    }
    const int first = m_Particles.size();
    // A direct call may ask for more than the reserved capacity; resize then grows the array, up
    // to the overall limit. A full array ends the call here.
    const int newSize = static_cast<int>(std::min<unsigned>(static_cast<unsigned>(first) + count, kMaxLegacyParticles));
    if (newSize == first)
        return;
    m_Particles.resize(newSize);

    Transform& transform = TransformOf(*this);
    Matrix3x3f rotation;
    Vector3f velocityOffset;
    if (m_UseWorldSpace)
    {
        m_EmitterPosition = transform.GetPosition();
        rotation = QuaternionToMatrix3x3(transform.GetRotation());
        // Displacement times the inverse step is the emitter's speed: a move of 0.5 with an
        // inverse of 50 counts as 25 units per second before the velocity scale.
        velocityOffset = rotation.MultiplyVector3(m_LocalVelocity) + m_WorldVelocity +
                         (m_EmitterPosition - m_PreviousEmitterPosition) * inverseDeltaTime * m_EmitterVelocityScale;
    }
    else
    {
        // In local space the transform is not applied to the particles here, so the rotation is
        // the identity and the world velocity is turned into the emitter's space instead.
        rotation.SetIdentity();
        velocityOffset = m_LocalVelocity + transform.InverseTransformDirection(m_WorldVelocity);
    }
    InitParticles(m_Particles, velocityOffset, rotation, first);
}

void ParticleEmitter::InitParticleEnergy(RandomGenerator& random, Particle& particle, float deltaTime)
{
    const float energy = ClampEnergy(RandomRangeFloat(random, m_MinEnergy, m_MaxEnergy));
    particle.startEnergy = energy;
    // The animator subtracts deltaTime in the same update, so it is added in advance. With an
    // energy of 2 and a step of 0.02 the particle starts at 2.021 and has 2.001 left after that
    // step. The extra 0.001 lets even a zero-energy particle survive its first step.
    particle.energy = energy + deltaTime + 0.001f;
}

void ParticleEmitter::InitParticleLook(RandomGenerator& random, Particle& particle)
{
    // The angle is drawn only when random rotation is on, so that setting shifts the later draws
    // of the sequence.
    particle.rotation = m_RndRotation ? RandomRangeFloat(random, 0.0f, 2.0f * kLegacyPi) : 0.0f;
    // Settings are in degrees and particles hold radians. The random part is symmetric, so it can
    // slow or reverse the spin as well as speed it up.
    particle.angularVelocity =
        LegacyDegreesToRadians(m_AngularVelocity + RandomRangeFloat(random, -m_RndAngularVelocity, m_RndAngularVelocity));
    particle.color = ColorRGBA32(255, 255, 255, 255);
    particle.size = RandomRangeFloat(random, m_MinSize, m_MaxSize);
}

void ParticleEmitter::EmitParticle(const Vector3f& position, const Vector3f& velocity, float size, float energy,
                                   const ColorRGBA32& color, float rotationDegrees, float angularVelocityDegrees)
{
    // When the array is full the request is dropped silently.
    if (m_Particles.size() > kMaxLegacyParticles - 1)
        return;
    Particle particle;
    particle.position = position;
    particle.velocity = velocity;
    particle.size = size;
    // Energy is stored as given, without the allowance InitParticleEnergy makes for the current
    // step, so the next animator step already counts against it.
    particle.energy = particle.startEnergy = energy;
    particle.color = color;
    particle.rotation = LegacyDegreesToRadians(rotationDegrees);
    particle.angularVelocity = LegacyDegreesToRadians(angularVelocityDegrees);
    m_Particles.push_back(particle);
    m_Info.bounds.Encapsulate(position);
    SetInUpdateList();
}

void ParticleEmitter::ClearParticles()
{
    m_Particles.clear();
    SetInUpdateList();
}

void ParticleEmitter::ReadParticles(ScriptParticle* out, int start, int count)
{
    // The sum is taken in 64 bits because a large start plus count could overflow an int and pass
    // the test. A bad range is refused as a whole and leaves the output untouched.
    if (start < 0 || count < 0 || static_cast<long long>(start) + count > m_Particles.size())
    {
        Report("Reading out of bounds particles", GetInstanceID());
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        const Particle& p = m_Particles[start + i];
        ScriptParticle& s = out[i];
        s.position = p.position;
        s.velocity = p.velocity;
        s.size = p.size;
        s.rotation = LegacyRadiansToDegrees(p.rotation);
        s.angularVelocity = LegacyRadiansToDegrees(p.angularVelocity);
        s.energy = p.energy;
        s.startEnergy = p.startEnergy;
        s.color = ColorRGBAf(p.color);
    }
}

void ParticleEmitter::WriteParticles(const ScriptParticle* in, int count)
{
    if (count > kMaxLegacyParticles)
    {
        char message[96];
        std::snprintf(message, sizeof(message), "You are assigning more than %d particles", kMaxLegacyParticles);
        Report(message, GetInstanceID());
        count = kMaxLegacyParticles;
    }
    count = std::max(count, 0);
    m_Info.bounds = MinMaxAABB();
    m_Particles.resize(count);
    int kept = 0;
    for (int i = 0; i < count; ++i)
    {
        const ScriptParticle& s = in[i];
        // Writes to the next kept slot, so a particle without energy is overwritten by the one
        // after it. Energies 1, 0, 3 end up as two particles, with the third input in slot 1. The
        // slot number cannot pass i, so it stays inside the resized array.
        Particle& p = m_Particles[kept];
        p.position = s.position;
        m_Info.bounds.Encapsulate(s.position);
        p.velocity = s.velocity;
        p.size = s.size;
        p.rotation = LegacyDegreesToRadians(s.rotation);
        p.angularVelocity = LegacyDegreesToRadians(s.angularVelocity);
        p.energy = s.energy;
        // Keeps the start energy from being below the energy, so the remaining share of life that
        // the animator uses for colour is at most one.
        p.startEnergy = std::max(s.startEnergy, s.energy);
        p.color = ColorRGBA32(s.color);
        if (s.energy > 0.0f)
            ++kept;
    }
    m_Particles.resize(kept);
}

void ParticleEmitter::SetEmit(bool emit)
{
    if (m_Emit == emit)
        return;
    m_Emit = emit;
    SetInUpdateList();
    // Starts the path at the current position, so distance covered while emission was off does not
    // count.
    if (emit)
        ResetEmitterPositions();
}

void ParticleEmitter::SetInUpdateList()
{
    if (IsActive())
    {
        // A node already in a list is left alone, so an emitter still waiting in the pending list
        // of a running walk keeps its turn.
        if (!m_ListNode.IsInList())
            GetEmitterList().PushBack(m_ListNode);
    }
    else
    {
        m_ListNode.RemoveFromList();
    }
}

void ParticleEmitter::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    if (IsActive())
        ResetEmitterPositions();
    // TimedEmit fires a burst only into an empty array, so leftover particles would hold it back.
    if (m_OneShot)
        m_Particles.clear();
    SetInUpdateList();
}

void ParticleEmitter::Deactivate(int mode)
{
    Super::Deactivate(mode);
    // After reactivation, autodestruct in state 1 must see a new emission before it can fire.
    m_Info.hadEverEmitted = 0;
    m_ListNode.RemoveFromList();
}

// Visible outside this file because the derived emitters name it as the registration of their base
// class.
void RegisterParticleEmitterClass()
{
    RegisterClassAfterBase<ParticleEmitter>(&RegisterComponentClass, true);
}

namespace
{
void InitializeParticleEmitterClass()
{
    ParticleEmitter::ReseedRandomGenerator(5);
    // Copied, changed and set again so that the other systems' hooks stay installed. This entry is
    // what makes the player loop call UpdateAllParticleSystems.
    PlayerLoopHooks hooks = GetPlayerLoopHooks();
    hooks.updateParticleEmitters = &ParticleEmitter::UpdateAllParticleSystems;
    SetPlayerLoopHooks(hooks);
    LevelLoadingHooks loading = GetLevelLoadingHooks();
    loading.reseedParticleEmitter = &ParticleEmitter::ReseedRandomGenerator;
    SetLevelLoadingHooks(loading);
}
} // namespace

void RegisterParticleEmitterCallbacks()
{
    RegisterClassCallbacks(ParticleEmitter::GetClassIDStatic(), &RegisterParticleEmitterClass,
                           &InitializeParticleEmitterClass, nullptr);
}
