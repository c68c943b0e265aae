/*
 * Changes particle velocities over the range [first, end) of one step. The velocity module adds to
 * animatedVelocity, the force module adds force times dt to the own velocity, and the clamp limits
 * the sum of the two but writes only the own velocity. The clamp therefore needs animatedVelocity
 * to be complete when it runs, since a later addition would not be limited. Where the three axis
 * curves are all constant, a shorter path reads them once for the whole range.
 */
#include "Runtime/Graphics/ParticleSystem/Modules/ClampVelocityModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ForceModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ModuleMath.h"
#include "Runtime/Graphics/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleRandom.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemState.h"

namespace
{
// Which inputs three curves read, decided once per module and step: a particle's random blend,
// its age, or neither (the value is the same for every particle).
struct AxisCurvesUse
{
    bool random;
    bool age;
};

// One axis is enough to set a flag: if only y reads the random blend, random is true and all three
// axes are evaluated per particle.
AxisCurvesUse UseOf(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z)
{
    return {x.UsesRandom() || y.UsesRandom() || z.UsesRandom(), x.UsesTime() || y.UsesTime() || z.UsesTime()};
}
} // namespace

void VelocityModule::Update(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                            ParticleSystemParticles& particles, int first, int end)
{
    Matrix4x4f matrix;
    // The matrix is filled only when this returns true, so it must not be read otherwise.
    const bool transform =
        SelectSpaceMatrix(!settings.moveWithTransform, m_InWorldSpace, state.localToWorld, matrix);
    const AxisCurvesUse use = UseOf(m_X, m_Y, m_Z);
    if (!use.random && !use.age)
    {
        Vector3f v(m_X.GetScalar(), m_Y.GetScalar(), m_Z.GetScalar());
        if (transform)
            v = matrix.MultiplyVector3(v);
        Vector3f* animated = particles.animatedVelocity.data();
        for (int i = first; i < end; ++i)
            animated[i] += v;
        return;
    }
    for (int i = first; i < end; ++i)
    {
        // The blend derives from the particle's stored random value, so a particle keeps its place
        // between the curves for as long as that value stands.
        const Vector3f r = use.random ? GetParticleRandom3(particles.randomValue[i]) : Vector3f();
        const float age = NormalizedAge(particles, i);
        Vector3f v(m_X.Evaluate(age, r.x), m_Y.Evaluate(age, r.y), m_Z.Evaluate(age, r.z));
        if (transform)
            v = matrix.MultiplyVector3(v);
        particles.animatedVelocity[i] += v;
    }
}

void ForceModule::Update(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                         ParticleSystemParticles& particles, int first, int end, float dt)
{
    Matrix4x4f matrix;
    const bool transform =
        SelectSpaceMatrix(!settings.moveWithTransform, m_InWorldSpace, state.localToWorld, matrix);
    const AxisCurvesUse use = UseOf(m_X, m_Y, m_Z);
    // A local copy keeps the generator in registers through the loop.
    RandomGenerator random = m_Random;
    Vector3f* velocity = particles.velocity.data();
    if (!use.random && !use.age)
    {
        // The same force for every particle; the draws still advance the generator, so that
        // its sequence does not depend on what the curves read.
        Vector3f f(m_X.GetScalar(), m_Y.GetScalar(), m_Z.GetScalar());
        if (transform)
            f = matrix.MultiplyVector3(f);
        const Vector3f step = dt * f;
        // Three draws per particle, as in the loop below: 10 particles skip 30. The guard also
        // stops a negative count from turning into a huge unsigned one.
        if (m_RandomizePerFrame && end > first)
            random.Skip(3 * static_cast<uint64_t>(end - first));
        for (int i = first; i < end; ++i)
            velocity[i] += step;
        // Both exits must store the generator back, or the next step would repeat the same draws.
        m_Random = random;
        return;
    }
    for (int i = first; i < end; ++i)
    {
        // Fresh draws every step keep the generator's sequence whatever the curves read.
        Vector3f r;
        if (m_RandomizePerFrame)
        {
            // Separate statements fix the draw order as x, y, z; as arguments of one call the
            // order would be unspecified.
            r.x = RandomFraction(random);
            r.y = RandomFraction(random);
            r.z = RandomFraction(random);
        }
        else if (use.random)
        {
            r = GetParticleRandom3(particles.randomValue[i]);
        }
        const float age = use.age ? NormalizedAge(particles, i) : 0.0f;
        Vector3f f(m_X.Evaluate(age, r.x), m_Y.Evaluate(age, r.y), m_Z.Evaluate(age, r.z));
        if (transform)
            f = matrix.MultiplyVector3(f);
        velocity[i] += dt * f;
    }
    m_Random = random;
}

void ClampVelocityModule::Validate()
{
    m_Dampen = std::clamp(m_Dampen, 0.0f, 1.0f);
    for (MinMaxCurve* curve : {&m_X, &m_Y, &m_Z, &m_Magnitude})
    {
        // A negative limit would push a particle instead of slowing it: limit −1 with dampen 1
        // gives −1 for a speed of 0.5, and copysign turns that into 1.
        curve->SetScalar(std::max(curve->GetScalar(), 0.0f));
        curve->BuildCurves();
    }
}

namespace
{
// Each axis of v + animated limited, less the animated velocity: only the own velocity changes.
inline Vector3f LimitPerAxis(const Vector3f& velocity, const Vector3f& animated, const Vector3f& limit, float dampen)
{
    // Own 3 plus animated 4 with limit 5 and dampen 0.5 gives 7, limited to 5 + 2 × 0.5 = 6; less
    // the animated 4, the own velocity becomes 2.
    const Vector3f v = velocity + animated;
    return Vector3f(ApplyDampedLimit(v.x, limit.x, dampen) - animated.x,
                    ApplyDampedLimit(v.y, limit.y, dampen) - animated.y,
                    ApplyDampedLimit(v.z, limit.z, dampen) - animated.z);
}
} // namespace

void ClampVelocityModule::Update(ParticleSystemParticles& particles, int first, int end)
{
    Vector3f* velocity = particles.velocity.data();
    const Vector3f* animatedVelocity = particles.animatedVelocity.data();
    const float dampen = m_Dampen;
    if (m_SeparateAxis)
    {
        const AxisCurvesUse use = UseOf(m_X, m_Y, m_Z);
        if (!use.random && !use.age)
        {
            // One limit for every particle: the loop reads nothing else.
            const Vector3f limit(m_X.GetScalar(), m_Y.GetScalar(), m_Z.GetScalar());
            for (int i = first; i < end; ++i)
                velocity[i] = LimitPerAxis(velocity[i], animatedVelocity[i], limit, dampen);
            return;
        }
        for (int i = first; i < end; ++i)
        {
            const Vector3f r = use.random ? GetParticleRandom3(particles.randomValue[i]) : Vector3f();
            const float age = use.age ? NormalizedAge(particles, i) : 0.0f;
            const Vector3f limit(m_X.Evaluate(age, r.x), m_Y.Evaluate(age, r.y), m_Z.Evaluate(age, r.z));
            velocity[i] = LimitPerAxis(velocity[i], animatedVelocity[i], limit, dampen);
        }
        return;
    }
    for (int i = first; i < end; ++i)
    {
        const Vector3f animated = animatedVelocity[i];
        const Vector3f v = velocity[i] + animated;
        const float limit =
            m_Magnitude.EvaluateCurveForm(NormalizedAge(particles, i), RandomValueToFloat(particles.randomValue[i]));
        const float speed = Magnitude(v);
        const float limited = ApplyDampedLimit(speed, limit, dampen);
        // Close to zero speed the division is avoided: the direction becomes zero, and the own
        // velocity then just cancels the animated one.
        const Vector3f direction = speed > 0.00001f ? v / speed : Vector3f(0.0f, 0.0f, 0.0f);
        // A total of (6, 8, 0) has speed 10; limit 5 with dampen 1 scales it to (3, 4, 0) before
        // the animated part is taken off.
        velocity[i] = direction * limited - animated;
    }
}
