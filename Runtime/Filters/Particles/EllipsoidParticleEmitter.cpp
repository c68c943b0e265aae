/*
 * Gives each new particle a random start inside an ellipsoid shell, plus a velocity built from the
 * emitter's motion, a random part and directions derived from the start point. The base emitter
 * grows the array and passes the index of the first new particle; InitParticles walks from there
 * to the end and widens the shared bounds. The draws come from one generator shared by the
 * emitters of this class, so the order of the draws decides what a given seed produces.
 */
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/ParticleSystem/ParticleRandom.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLevelLoading.h"
#include "Runtime/Serialize/ObjectTransfer.h"

#include <cmath>

namespace
{
RandomGenerator& EllipsoidRandom()
{
    static RandomGenerator s_Random(3);
    return s_Random;
}

} // namespace

EllipsoidParticleEmitter::EllipsoidParticleEmitter(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
}

EllipsoidParticleEmitter::~EllipsoidParticleEmitter() = default;

template <class TransferFunction>
void EllipsoidParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Ellipsoid, "m_Ellipsoid");
    transfer.Transfer(m_MinEmitterRange, "m_MinEmitterRange");
}

IMPLEMENT_OBJECT_SERIALIZE(EllipsoidParticleEmitter)

void EllipsoidParticleEmitter::ReseedRandomGenerator(std::uint32_t seed)
{
    EllipsoidRandom().SetSeed(seed);
}

void EllipsoidParticleEmitter::InitParticles(LegacyParticleArray& particles, const Vector3f& velocityOffset,
                                             const Matrix3x3f& rotation, int first)
{
    const float deltaTime = GetTimeManager().GetDeltaTime();
    for (int i = first; i < particles.size(); ++i)
    {
        InitParticle(particles[i], velocityOffset, rotation, deltaTime);
        GetInfo().bounds.Encapsulate(particles[i].position);
    }
}

void EllipsoidParticleEmitter::InitParticle(Particle& particle, const Vector3f& velocityOffset,
                                            const Matrix3x3f& rotation, float deltaTime)
{
    RandomGenerator& random = EllipsoidRandom();
    InitParticleEnergy(random, particle, deltaTime);

    // Two separate draws spread the start: one along the distance the particle could have flown in
    // this frame, one along the path from the previous to the current emitter position. Without
    // them a fast emitter would leave a clump per frame.
    particle.position = m_PreviousEmitterPosition + velocityOffset * RandomRangeFloat(random, 0.0f, deltaTime);
    particle.position += (m_EmitterPosition - m_PreviousEmitterPosition) * RandomFraction(random);
    const Vector3f onSphere = RandomPointOnUnitSphere(random);
    // Volume grows with the cube of the radius, so the cube root of a uniform draw fills the shell
    // evenly. With m_MinEmitterRange at 0.125 the smallest factor is 0.5, which keeps the inner
    // half of the radius empty.
    const float shell = std::cbrt(RandomRangeFloat(random, m_MinEmitterRange, 1.0f));
    const Vector3f e = Scale(onSphere, m_Ellipsoid) * shell;
    particle.position += rotation.MultiplyVector3(e);

    particle.velocity = velocityOffset + rotation.MultiplyVector3(Scale(m_RndVelocity, RandomPointInsideUnitSphere(random)));
    InitParticleLook(random, particle);
    // The second tangent is x and −y of the point, not a tangent of it; files rely on the look.
    const Vector3f t1 = NormalizeVector3OrFallback(Vector3f(e.z, 0.0f, -e.x));
    const Vector3f t2 = NormalizeVector3OrFallback(Vector3f(e.x, 0.0f, -e.y));
    const Vector3f n = NormalizeVector3OrFallback(e);
    particle.velocity += rotation.MultiplyVector3(t1 * m_TangentVelocity.x);
    particle.velocity += rotation.MultiplyVector3(t2 * m_TangentVelocity.y);
    particle.velocity += rotation.MultiplyVector3(n * m_TangentVelocity.z);
}

namespace
{
void RegisterEllipsoidParticleEmitterClass()
{
    RegisterClassAfterBase<EllipsoidParticleEmitter>(&RegisterParticleEmitterClass, false);
}

void InitializeEllipsoidParticleEmitterClass()
{
    EllipsoidParticleEmitter::ReseedRandomGenerator(3);
    // The current hooks are fetched, changed in one member and set again, so entries installed by
    // other classes survive.
    LevelLoadingHooks loading = GetLevelLoadingHooks();
    loading.reseedEllipsoidParticleEmitter = &EllipsoidParticleEmitter::ReseedRandomGenerator;
    SetLevelLoadingHooks(loading);
}
} // namespace

void RegisterEllipsoidParticleEmitterCallbacks()
{
    RegisterClassCallbacks(EllipsoidParticleEmitter::GetClassIDStatic(), &RegisterEllipsoidParticleEmitterClass,
                           &InitializeEllipsoidParticleEmitterClass, nullptr);
}
