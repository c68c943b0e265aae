#pragma once

#include "Runtime/Graphics/ParticleSystem/ParticleArray.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticle.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Vector3f.h"

#include <cstddef>
#include <cstdint>

// The particles of one system as a structure of arrays, so that each module's loop walks only
// what it reads. Every array has the particle count's length; the two optional ones exist only
// once created. Killing moves the last particle into the hole, so order is not stable.
class ParticleSystemParticles
{
public:
    // Large enough for any real system, small enough that each array's byte size fits the
    // arrays' 32-bit byte counts.
    static constexpr int kMaxCount = 0x7FFFFFFF / static_cast<int>(sizeof(ParticleSystemParticle));

    ParticleSystemParticles() = default;
    ParticleSystemParticles(const ParticleSystemParticles&) = delete;
    ParticleSystemParticles& operator=(const ParticleSystemParticles&) = delete;

    int GetCount() const { return static_cast<int>(position.size()); }
    // Every array to count (clamped to 0 … kMaxCount), the optional ones only when present.
    void Resize(int count);
    // Particle from over particle to, in every array.
    void MoveParticle(int to, int from);
    void SwapParticles(int a, int b);
    // Both optional arrays must exist.
    void CopyFromRecords(const ParticleSystemParticle* records, int count);
    void CopyToRecords(ParticleSystemParticle* records, int count) const;
    // All of other's particles over this storage's particles from index on (already sized).
    // An optional array this storage has and other lacks gets its creation value.
    void CopyFrom(const ParticleSystemParticles& other, int index);

    // Bytes MakeViews lays out for count particles with the optional arrays now in use.
    std::size_t GetViewBufferSize(int count) const;
    // Every array becomes a view of count elements into buffer, array after array: position,
    // velocity, animatedVelocity, rotation, angularVelocity, size, color, randomValue, lifetime,
    // startLifetime, then axisOfRotation and emitAccumulator when in use.
    void MakeViews(void* buffer, int count);

    // Sized to the count and filled with (0, 1, 0), respectively 0.
    void CreateAxisOfRotation();
    void CreateEmitAccumulator();

    ParticleArray<Vector3f> position;
    ParticleArray<Vector3f> velocity;
    ParticleArray<Vector3f> animatedVelocity;
    ParticleArray<Vector3f> axisOfRotation;
    ParticleArray<float> rotation;
    ParticleArray<float> angularVelocity;
    ParticleArray<float> size;
    ParticleArray<ColorRGBA32> color;
    ParticleArray<std::uint32_t> randomValue;
    ParticleArray<float> lifetime;
    ParticleArray<float> startLifetime;
    ParticleArray<float> emitAccumulator;
    bool usesAxisOfRotation = false;
    bool usesEmitAccumulator = false;
};
