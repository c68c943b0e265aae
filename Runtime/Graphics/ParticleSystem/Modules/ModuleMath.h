#pragma once

#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector2f.h"

#include <algorithm>
#include <cmath>

// Shared pieces of the modules' per-particle loops.

// (startLifetime − lifetime) ÷ startLifetime.
inline float NormalizedAge(const ParticleSystemParticles& p, int i)
{
    return (p.startLifetime[i] - p.lifetime[i]) / p.startLifetime[i];
}

// clamp01((|velocity + animatedVelocity| − range.x) ÷ (range.y − range.x)).
inline float SpeedFraction(const ParticleSystemParticles& p, int i, const Vector2f& range)
{
    const float speed = Magnitude(p.velocity[i] + p.animatedVelocity[i]);
    return std::clamp((speed - range.x) / (range.y - range.x), 0.0f, 1.0f);
}

// The matrix that takes a module's vectors into the system's space; false when both are in the
// same space and none is needed.
bool SelectSpaceMatrix(bool systemInWorldSpace, bool moduleInWorldSpace, const Matrix4x4f& localToWorld,
                       Matrix4x4f& matrix);

// sign(v) × (|v| > limit ? limit + (|v| − limit) × (1 − dampen) : |v|) for dampen in [0, 1].
// Written without branches: speeds fall on either side of the limit and of 0 at random, and
// mispredicted branches cost more than the arithmetic. The minimum picks the limited form
// exactly when |v| exceeds the limit, since it never exceeds |v| then and never falls below
// |v| otherwise.
inline float ApplyDampedLimit(float v, float limit, float dampen)
{
    const float magnitude = std::fabs(v);
    const float limited = std::min(magnitude, limit + (magnitude - limit) * (1.0f - dampen));
    return std::copysign(limited, v);
}
