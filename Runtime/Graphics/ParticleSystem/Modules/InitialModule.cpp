/*
 * Gives newborn particles their start values and applies gravity to living ones. Start fills the
 * slots from first up to the current count, so the storage must already have grown to hold them.
 * Update clears the per-step velocity and spin, then adds one shared gravity step that
 * GetGravityStep derives from GetGravity.
 */
#include "Runtime/Graphics/ParticleSystem/Modules/InitialModule.h"

#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/ParticleSystem/ParticleRandom.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Math/Matrix4x4f.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

InitialModule::InitialModule() : ParticleSystemModule(true)
{
}

void InitialModule::Validate()
{
    m_Lifetime.SetScalar(std::max(m_Lifetime.GetScalar(), 0.05f));
    m_Size.SetScalar(std::max(m_Size.GetScalar(), 0.0f));
    // Built after both scalars are bounded, so that the curves never start from an out-of-range
    // scalar.
    m_Lifetime.BuildCurves();
    m_Size.BuildCurves();
    // A negative limit from a file would reach the storage's resize, a huge one would reserve
    // gigabytes at the first large emission.
    m_MaxNumParticles = std::clamp(m_MaxNumParticles, 0, kMaxParticleLimit);
}

void InitialModule::SeedGenerator(std::uint32_t randomSeed)
{
    // One counter for the whole process, so the seeds handed out for 0 depend on the order in
    // which modules are seeded.
    static std::uint32_t s_LastSeed = 4919;
    m_Random.SetSeed(NextParticleSeed(s_LastSeed, randomSeed));
}

void InitialModule::Start(const ParticleSystemSettings& settings, ParticleSystemParticles& particles,
                          const Matrix4x4f& matrix, int first, float t1)
{
    // Cycle time as a fraction: 2.5 s into a 5 s cycle gives 0.5. The whole batch shares it, and
    // lengthInSec must not be zero.
    const float tn = t1 / settings.lengthInSec;
    const Vector3f origin = matrix.GetPosition();
    const Vector3f direction = matrix.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
    const int count = particles.GetCount();
    // The arrays looked up once: a store through one of them could otherwise be taken to move
    // the others, and every store would reload its array.
    ColorRGBA32* color = particles.color.data();
    float* size = particles.size.data();
    Vector3f* velocity = particles.velocity.data();
    float* lifetime = particles.lifetime.data();
    float* startLifetime = particles.startLifetime.data();
    float* rotation = particles.rotation.data();
    Vector3f* position = particles.position.data();
    Vector3f* animatedVelocity = particles.animatedVelocity.data();
    float* angularVelocity = particles.angularVelocity.data();
    std::uint32_t* randomValue = particles.randomValue.data();
    // Optional arrays stay null when the system does not use them, and the loop tests the pointer
    // before storing.
    Vector3f* axisOfRotation = particles.usesAxisOfRotation ? particles.axisOfRotation.data() : nullptr;
    float* emitAccumulator = particles.usesEmitAccumulator ? particles.emitAccumulator.data() : nullptr;
    for (int i = first; i < count; ++i)
    {
        // One draw blends every start value of the particle and is kept as its random word.
        const float r = RandomFraction(m_Random);
        color[i] = m_Color.EvaluateToColor32(tn, r);
        size[i] = std::max(m_Size.Evaluate(tn, r), 0.0f);
        // Only the emitter's forward direction is stored; the start speed curve is not read in
        // this method.
        velocity[i] = direction;
        // Validate bounds just the scalar, so the evaluated curve is held at zero or more again
        // here. Both lifetime arrays start from this same value.
        const float life = std::max(m_Lifetime.Evaluate(tn, r), 0.0f);
        lifetime[i] = life;
        startLifetime[i] = life;
        rotation[i] = m_Rotation.Evaluate(tn, r);
        position[i] = origin;
        animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
        angularVelocity[i] = 0.0f;
        randomValue[i] = FloatToRandomValue(r);
        if (axisOfRotation != nullptr)
            axisOfRotation[i] = Vector3f(0.0f, 0.0f, 1.0f);
        if (emitAccumulator != nullptr)
            emitAccumulator[i] = 0.0f;
    }
}

Vector3f InitialModule::GetGravity(const ParticleSystemSettings& settings, const ParticleSystemState& state) const
{
    Vector3f gravity(0.0f, 0.0f, 0.0f);
    if (m_GravityModifier != 0.0f)
        if (const PhysicsManager* physics = GetPhysicsManagerPtr())
            gravity = m_GravityModifier * physics->GetGravity();
    // Particles that move with the transform keep local velocities, so world gravity goes through
    // the inverse matrix. If localToWorld were a uniform scale of 2, (0, -10, 0) would become (0,
    // -5, 0). Zero gravity skips the inversion.
    if (settings.moveWithTransform && gravity != Vector3f(0.0f, 0.0f, 0.0f))
    {
        Matrix4x4f worldToLocal;
        InvertMatrix3x4(state.localToWorld, worldToLocal);
        gravity = worldToLocal.MultiplyVector3(gravity);
    }
    return gravity;
}

Vector3f InitialModule::GetGravityStep(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                                       float dt) const
{
    return dt * GetGravity(settings, state);
}

void InitialModule::Update(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                           ParticleSystemParticles& particles, int first, int end, float dt) const
{
    // Needed before the unsigned conversion below: with first 5 and end 3, the difference of -2
    // would turn into an enormous byte count for memset.
    if (first >= end)
        return;
    const std::size_t count = static_cast<std::size_t>(end - first);
    // Clearing comes before the zero-gravity return, so it happens even without gravity. Whatever
    // was added to these two arrays for this range beforehand is lost, so contributions for the
    // step must follow this call.
    std::memset(static_cast<void*>(particles.animatedVelocity.data() + first), 0, count * sizeof(Vector3f));
    std::memset(static_cast<void*>(particles.angularVelocity.data() + first), 0, count * sizeof(float));
    const Vector3f deltaVelocity = GetGravityStep(settings, state, dt);
    if (deltaVelocity == Vector3f(0.0f, 0.0f, 0.0f))
        return;
    Vector3f* velocity = particles.velocity.data();
    for (int i = first; i < end; ++i)
        velocity[i] += deltaVelocity;
}
