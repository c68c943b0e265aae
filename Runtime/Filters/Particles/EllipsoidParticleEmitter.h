#pragma once

#include "Runtime/Filters/Particles/ParticleEmitter.h"

// Emits in an ellipsoid shell around the emitter: "m_Ellipsoid" gives the radii and
// "m_MinEmitterRange" the inner share of the volume left empty.
class EllipsoidParticleEmitter : public ParticleEmitter
{
    DECLARE_OBJECT_CLASS(EllipsoidParticleEmitter, ParticleEmitter, 15)
    DECLARE_OBJECT_SERIALIZE()
public:
    EllipsoidParticleEmitter(MemoryLabel label, ObjectCreationMode mode);
    ~EllipsoidParticleEmitter() override;

    static void ReseedRandomGenerator(std::uint32_t seed);

    Vector3f m_Ellipsoid{1.0f, 1.0f, 1.0f};
    float m_MinEmitterRange = 0.0f;

protected:
    void InitParticles(LegacyParticleArray& particles, const Vector3f& velocityOffset, const Matrix3x3f& rotation,
                       int first) override;

private:
    void InitParticle(Particle& particle, const Vector3f& velocityOffset, const Matrix3x3f& rotation, float deltaTime);
};

void RegisterEllipsoidParticleEmitterCallbacks();
