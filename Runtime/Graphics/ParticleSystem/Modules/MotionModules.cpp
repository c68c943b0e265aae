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

AxisCurvesUse UseOf(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z)
{
    return {x.UsesRandom() || y.UsesRandom() || z.UsesRandom(), x.UsesTime() || y.UsesTime() || z.UsesTime()};
}
} // namespace

void VelocityModule::Update(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                            ParticleSystemParticles& particles, int first, int end)
{
    Matrix4x4f matrix;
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
    for (int i = first; i < end; ++i)
    {
        // Fresh draws every step keep the generator's sequence whatever the curves read.
        Vector3f r;
        if (m_RandomizePerFrame)
        {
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
        particles.velocity[i] += dt * f;
    }
    m_Random = random;
}

void ClampVelocityModule::Validate()
{
    m_Dampen = std::clamp(m_Dampen, 0.0f, 1.0f);
    for (MinMaxCurve* curve : {&m_X, &m_Y, &m_Z, &m_Magnitude})
    {
        curve->SetScalar(std::max(curve->GetScalar(), 0.0f));
        curve->BuildCurves();
    }
}

void ClampVelocityModule::Update(ParticleSystemParticles& particles, int first, int end)
{
    const AxisCurvesUse use = UseOf(m_X, m_Y, m_Z);
    const Vector3f constantLimit(m_X.GetScalar(), m_Y.GetScalar(), m_Z.GetScalar());
    for (int i = first; i < end; ++i)
    {
        const Vector3f animated = particles.animatedVelocity[i];
        const Vector3f v = particles.velocity[i] + animated;
        if (m_SeparateAxis)
        {
            Vector3f limit = constantLimit;
            if (use.random || use.age)
            {
                const Vector3f r = use.random ? GetParticleRandom3(particles.randomValue[i]) : Vector3f();
                const float age = use.age ? NormalizedAge(particles, i) : 0.0f;
                limit = Vector3f(m_X.Evaluate(age, r.x), m_Y.Evaluate(age, r.y), m_Z.Evaluate(age, r.z));
            }
            particles.velocity[i] = Vector3f(ApplyDampedLimit(v.x, limit.x, m_Dampen) - animated.x,
                                             ApplyDampedLimit(v.y, limit.y, m_Dampen) - animated.y,
                                             ApplyDampedLimit(v.z, limit.z, m_Dampen) - animated.z);
        }
        else
        {
            const float limit =
                m_Magnitude.EvaluateCurveForm(NormalizedAge(particles, i), RandomValueToFloat(particles.randomValue[i]));
            const float speed = Magnitude(v);
            const float limited = ApplyDampedLimit(speed, limit, m_Dampen);
            const Vector3f direction = speed > 0.00001f ? v / speed : Vector3f(0.0f, 0.0f, 0.0f);
            particles.velocity[i] = direction * limited - animated;
        }
    }
}
