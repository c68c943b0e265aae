/*
 * Advances particles by one time step in groups of four SSE lanes. Prepare copies what the step
 * needs from the modules that are on into plain members, and returns false when a curve has no
 * form it can take. Run may follow only a Prepare that returned true. It widens those members into
 * vectors once, then carries each group's velocity, animated velocity and spin in registers
 * through gravity, rotation, velocity, force, speed limit and rotation by speed, and integrates at
 * the end. Deaths are only listed, so the storage keeps its order and size until the caller
 * removes them.
 */
#include "Runtime/Graphics/ParticleSystem/ParticleStepKernel.h"

#include "Runtime/Graphics/ParticleSystem/Modules/ClampVelocityModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ForceModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ModuleMath.h"
#include "Runtime/Graphics/ParticleSystem/Modules/RotationBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/RotationModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleRandom.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Graphics/ParticleSystem/ParticleVectors.h"
#include "Runtime/Math/Plane.h"

#include <algorithm>
#include <limits>

namespace
{
// MinMaxCurve::Evaluate's forms; false for a keyed curve.
bool PrepareCurve(MinMaxCurve& curve, StepCurve& out)
{
    // The form is settled here once per step, so Run branches on a plain integer instead of asking
    // the curve again for each group.
    switch (curve.GetMinMaxState())
    {
    case MinMaxCurveState::Scalar:
        out.form = StepCurve::Constant;
        out.a = curve.GetScalar();
        return true;
    case MinMaxCurveState::RandomBetweenTwoConstants:
        out.form = StepCurve::TwoConstants;
        // The scalar is multiplied in here, so the blend is just r * a + (1 - r) * b. With scalar
        // 2, first values 1 (max) and 0.5 (min), a is 2 and b is 1; a weight r of 0.25 then gives
        // 0.5 + 0.75 = 1.25.
        out.a = curve.GetScalar() * MinMaxCurve::FirstValue(curve.GetMaxCurve());
        out.b = curve.GetScalar() * MinMaxCurve::FirstValue(curve.GetMinCurve());
        return true;
    default:
        // Every other state must have valid cached polynomials; without them the whole step is
        // refused, not just this curve.
        if (!curve.ArePolynomialsValid())
            return false;
        out.form = StepCurve::Polynomials;
        out.polynomials = curve.GetPolynomials();
        return true;
    }
}

// The three axes as the velocity, force and speed-limit loops read them.
bool PrepareAxes(MinMaxCurve& x, MinMaxCurve& y, MinMaxCurve& z, StepAxisCurves& out)
{
    // Stops at the first axis that does not fit and leaves out partly filled, which is harmless
    // only because the callers give up on the kernel as well.
    if (!PrepareCurve(x, out.x) || !PrepareCurve(y, out.y) || !PrepareCurve(z, out.z))
        return false;
    // One axis that uses random or time sets the flag for all three, since Run takes the constant
    // path for the whole vector or not at all.
    out.random = x.UsesRandom() || y.UsesRandom() || z.UsesRandom();
    out.age = x.UsesTime() || y.UsesTime() || z.UsesTime();
    // Meaningful only while random and age are both false; otherwise Run evaluates the curves and
    // ignores this value.
    out.constant = Vector3f(x.GetScalar(), y.GetScalar(), z.GetScalar());
    return true;
}

// Must follow PrepareAxes, because it rotates the constant which that call has just written.
void PrepareSpace(const ParticleSystemSettings& settings, const ParticleSystemState& state, bool moduleInWorldSpace,
                  StepAxisCurves& curves)
{
    curves.transform =
        SelectSpaceMatrix(!settings.moveWithTransform, moduleInWorldSpace, state.localToWorld, curves.matrix);
    // The constant is transformed once here, so Run's constant paths must not apply the matrix
    // again; only the evaluated paths look at the transform flag.
    if (curves.transform)
        curves.constant = curves.matrix.MultiplyVector3(curves.constant);
}
} // namespace

// A false return can leave members half updated, so the kernel must not be run after it. The
// planes and flags from MarkCrossings are not touched here. Without SSE2 it refuses every step,
// which keeps the empty form of Run from being used.
bool ParticleStepKernel::Prepare(const Modules& modules, const ParticleSystemSettings& settings,
                                 const ParticleSystemState& state, float dt)
{
#if defined(__SSE2__)
    m_Dt = dt;
    m_GravityStep = modules.initial->GetGravityStep(settings, state, dt);
    m_Gravity = m_GravityStep != Vector3f(0.0f, 0.0f, 0.0f);
    // Cleared first and then raised by each module that reads the age, so that Run pays for the
    // division only when some curve needs it.
    m_NeedAge = false;

    m_Rotation = modules.rotation != nullptr;
    if (m_Rotation)
    {
        MinMaxCurve& curve = modules.rotation->GetCurve();
        // Rotation has no constant form in the kernel: its curve is read through the polynomials
        // or the step is refused.
        if (!curve.ArePolynomialsValid())
            return false;
        m_RotationCurve = curve.GetPolynomials();
        m_NeedAge = true;
    }

    m_Velocity = modules.velocity != nullptr;
    if (m_Velocity)
    {
        VelocityModule& m = *modules.velocity;
        if (!PrepareAxes(m.GetX(), m.GetY(), m.GetZ(), m_VelocityCurves))
            return false;
        PrepareSpace(settings, state, m.GetInWorldSpace(), m_VelocityCurves);
        // Random alone also asks for the age here, because Run passes the age unconditionally to
        // the velocity curves once they are not constant. The force and separate-axis limit loops
        // pass zero instead when their age flag is off.
        m_NeedAge |= m_VelocityCurves.random || m_VelocityCurves.age;
    }

    m_Force = modules.force != nullptr;
    if (m_Force)
    {
        ForceModule& m = *modules.force;
        if (!PrepareAxes(m.GetX(), m.GetY(), m.GetZ(), m_ForceCurves))
            return false;
        PrepareSpace(settings, state, m.GetInWorldSpace(), m_ForceCurves);
        m_ForcePerFrame = m.GetRandomizePerFrame();
        // Only the address is kept, so the force module has to outlive Run, which reads the
        // generator through it and writes the advanced state back.
        m_ForceRandom = &m.GetRandom();
        m_NeedAge |= m_ForceCurves.age;
    }

    m_Clamp = modules.clamp != nullptr;
    if (m_Clamp)
    {
        ClampVelocityModule& m = *modules.clamp;
        m_ClampSeparate = m.GetSeparateAxis();
        m_Dampen = m.GetDampen();
        if (m_ClampSeparate)
        {
            // No space matrix is chosen for speed limits: they are compared with the velocity axis
            // by axis as they stand.
            if (!PrepareAxes(m.GetX(), m.GetY(), m.GetZ(), m_ClampCurves))
                return false;
            m_NeedAge |= m_ClampCurves.age;
        }
        else
        {
            if (!m.GetMagnitude().ArePolynomialsValid())
                return false;
            m_MagnitudeCurve = m.GetMagnitude().GetPolynomials();
            m_NeedAge = true;
        }
    }

    m_RotationBySpeed = modules.rotationBySpeed != nullptr;
    if (m_RotationBySpeed)
    {
        MinMaxCurve& curve = modules.rotationBySpeed->GetCurve();
        if (!curve.ArePolynomialsValid())
            return false;
        m_RotationBySpeedCurve = curve.GetPolynomials();
        // The range is kept as two ends; Run maps a speed between them to a curve position from 0
        // to 1.
        m_RangeLow = modules.rotationBySpeed->GetRange().x;
        m_RangeHigh = modules.rotationBySpeed->GetRange().y;
    }
    return true;
#else
    (void)modules;
    (void)settings;
    (void)state;
    (void)dt;
    return false;
#endif
}

#if defined(__SSE2__)
namespace
{
using namespace ParticleVectors;

// PolynomialCurve::Evaluate: the segment chosen per particle by a mask, not by a branch.
struct VectorPolynomial
{
    // c0 and c1 hold the two segments' coefficients, highest power first, each repeated across the
    // four lanes.
    V split, start1;
    V c0[4], c1[4];

    explicit VectorPolynomial(const PolynomialCurve& p)
        : split(Splat(p.split)), start1(Splat(p.start[1]))
    {
        for (int k = 0; k < 4; ++k)
        {
            c0[k] = Splat(p.segments[0][k]);
            c1[k] = Splat(p.segments[1][k]);
        }
    }
    V Evaluate(V t) const
    {
        // A strict comparison, so a t equal to the split still belongs to the first segment.
        const V second = _mm_cmpgt_ps(t, split);
        // The second segment is measured from its own start, the first from 0. With split and
        // start both 0.5, t = 0.75 gives u = 0.25, while t = 0.25 is used unchanged.
        const V u = _mm_sub_ps(t, _mm_and_ps(second, start1));
        // Horner's scheme, ((c[0] * u + c[1]) * u + c[2]) * u + c[3]. Regrouping the terms would
        // change the rounding and part from the scalar result.
        V v = _mm_add_ps(_mm_mul_ps(Select(second, c1[0], c0[0]), u), Select(second, c1[1], c0[1]));
        v = _mm_add_ps(_mm_mul_ps(v, u), Select(second, c1[2], c0[2]));
        return _mm_add_ps(_mm_mul_ps(v, u), Select(second, c1[3], c0[3]));
    }
};

// MinMaxPolynomials::Evaluate.
struct VectorPolynomials
{
    VectorPolynomial max, min;
    bool random;

    explicit VectorPolynomials(const MinMaxPolynomials& p) : max(p.max), min(p.min), random(p.random) {}
    V Evaluate(V t, V r) const
    {
        if (!random)
            return max.Evaluate(t);
        // r weighs the max curve and 1 - r the min curve: r = 1 gives max alone, r = 0 min alone.
        return _mm_add_ps(_mm_mul_ps(r, max.Evaluate(t)), _mm_mul_ps(_mm_sub_ps(Splat(1.0f), r), min.Evaluate(t)));
    }
};

// MinMaxCurve::Evaluate in the forms the kernel takes.
struct VectorCurve
{
    // One form serves all four lanes, so the branches in Evaluate depend on the curve and not on
    // the particle.
    std::int32_t form;
    V a, b;
    VectorPolynomials polynomials;

    explicit VectorCurve(const StepCurve& c) : form(c.form), a(Splat(c.a)), b(Splat(c.b)), polynomials(c.polynomials)
    {
    }
    V Evaluate(V t, V r) const
    {
        if (form == StepCurve::Constant)
            return a;
        if (form == StepCurve::TwoConstants)
            return _mm_add_ps(_mm_mul_ps(r, a), _mm_mul_ps(_mm_sub_ps(Splat(1.0f), r), b));
        return polynomials.Evaluate(t, r);
    }
};

// Three curves and the 3x3 part of their space matrix, widened once per Run.
struct VectorAxes
{
    VectorCurve x, y, z;
    V m[9];

    explicit VectorAxes(const StepAxisCurves& c) : x(c.x), y(c.y), z(c.z)
    {
        // The matrix is stored by columns, so entries 0, 4 and 8 form the x row. These indices
        // gather m row by row and leave out the translation, which must not affect a direction.
        const int at[9] = {0, 4, 8, 1, 5, 9, 2, 6, 10};
        for (int k = 0; k < 9; ++k)
            m[k] = Splat(c.matrix.m_Data[at[k]]);
    }
    // Matrix4x4f::MultiplyVector3.
    void Transform(V& vx, V& vy, V& vz) const
    {
        // All three results are formed before any is written back, since the arguments are both
        // input and output.
        const V ox = _mm_add_ps(_mm_add_ps(_mm_mul_ps(m[0], vx), _mm_mul_ps(m[1], vy)), _mm_mul_ps(m[2], vz));
        const V oy = _mm_add_ps(_mm_add_ps(_mm_mul_ps(m[3], vx), _mm_mul_ps(m[4], vy)), _mm_mul_ps(m[5], vz));
        const V oz = _mm_add_ps(_mm_add_ps(_mm_mul_ps(m[6], vx), _mm_mul_ps(m[7], vy)), _mm_mul_ps(m[8], vz));
        vx = ox;
        vy = oy;
        vz = oz;
    }
};

// ApplyDampedLimit.
inline V DampedLimit(V v, V limit, V keep)
{
    const V absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const V magnitude = _mm_and_ps(v, absMask);
    // Keeps the share keep of the excess over the limit. For v = -10, limit 4 and keep 0.5 this is
    // 4 + 6 * 0.5 = 7, and the sign put back below makes it -7. The minimum protects values under
    // the limit: magnitude 2 would otherwise be raised to 4 - 2 * 0.5 = 3.
    const V limited = _mm_min_ps(_mm_add_ps(limit, _mm_mul_ps(_mm_sub_ps(magnitude, limit), keep)), magnitude);
    return _mm_or_ps(_mm_and_ps(limited, absMask), _mm_andnot_ps(absMask, v));
}

// Magnitude of (x, y, z).
inline V Length(V x, V y, V z)
{
    return _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)));
}

// GetParticleRandom3's second and third blends of four particles.
inline void Random3Lanes(const std::uint32_t* words, V& y, V& z)
{
    // Done one particle at a time through the scalar function, so the blends match the module
    // loops. The first component is dropped, as the callers have their own value for x.
    alignas(16) float ys[4], zs[4];
    for (int k = 0; k < 4; ++k)
    {
        const Vector3f r = GetParticleRandom3(words[k]);
        ys[k] = r.y;
        zs[k] = r.z;
    }
    y = _mm_load_ps(ys);
    z = _mm_load_ps(zs);
}
} // namespace
#endif

// Const for the kernel's own members, yet it changes the particle arrays, the crossing flags and
// the force module's generator.
void ParticleStepKernel::Run(ParticleSystemParticles& p, int first, int end, std::vector<int>& dead, bool gather,
                             Vector3f& low, Vector3f& high) const
{
#if defined(__SSE2__)
    const V dt = Splat(m_Dt);
    const V zero = _mm_setzero_ps();
    const V one = Splat(1.0f);
    const V gx = Splat(m_GravityStep.x), gy = Splat(m_GravityStep.y), gz = Splat(m_GravityStep.z);
    // These are built even for modules that are off, from default or stale members; each is read
    // only behind its module's switch.
    const VectorPolynomials rotation(m_RotationCurve);
    const VectorPolynomials rotationBySpeed(m_RotationBySpeedCurve);
    const VectorPolynomials magnitude(m_MagnitudeCurve);
    const VectorAxes velocityCurves(m_VelocityCurves);
    const VectorAxes forceCurves(m_ForceCurves);
    const VectorAxes clampCurves(m_ClampCurves);
    const bool velocityConstant = !m_VelocityCurves.random && !m_VelocityCurves.age;
    const bool forceConstant = !m_ForceCurves.random && !m_ForceCurves.age;
    const bool clampConstant = !m_ClampCurves.random && !m_ClampCurves.age;
    const V velocityStep[3] = {Splat(m_VelocityCurves.constant.x), Splat(m_VelocityCurves.constant.y),
                               Splat(m_VelocityCurves.constant.z)};
    // The step length is already multiplied in, so the constant force path only adds.
    const Vector3f forceStep = m_Dt * m_ForceCurves.constant;
    const V forceStepV[3] = {Splat(forceStep.x), Splat(forceStep.y), Splat(forceStep.z)};
    const V clampLimit[3] = {Splat(m_ClampCurves.constant.x), Splat(m_ClampCurves.constant.y),
                             Splat(m_ClampCurves.constant.z)};
    // A dampen of 1 gives keep 0 and cuts straight to the limit; a dampen of 0 leaves the speed as
    // it was.
    const V keep = Splat(1.0f - m_Dampen);
    const V rangeLow = Splat(m_RangeLow);
    const V rangeWidth = Splat(m_RangeHigh - m_RangeLow);
    const V stillSpeed = Splat(0.00001f);
    LaneBox box(low, high);
    RandomGenerator random;
    // Works on a local copy, which is written back after the loop.
    if (m_Force)
        random = *m_ForceRandom;

    float* lifetime = p.lifetime.data();
    const float* startLifetime = p.startLifetime.data();
    const std::uint32_t* randomValue = p.randomValue.data();
    Vector3f* position = p.position.data();
    Vector3f* velocity = p.velocity.data();
    Vector3f* animatedVelocity = p.animatedVelocity.data();
    float* rotationAngle = p.rotation.data();
    float* angularVelocity = p.angularVelocity.data();

    // Each pass reads and writes four whole particles, so a count that is not a multiple of four
    // would reach past end. The loads are unaligned because first can be any index.
    for (int i = first; i < end; i += 4)
    {
        V life = _mm_loadu_ps(lifetime + i);
        const V r = _mm_loadu_ps(reinterpret_cast<const float*>(randomValue + i));
        V age = zero;
        if (m_NeedAge)
        {
            const V start = _mm_loadu_ps(startLifetime + i);
            // The share of life already spent, taken before this step's dt is subtracted: a start
            // lifetime of 4 with 3 left gives 0.25.
            age = _mm_div_ps(_mm_sub_ps(start, life), start);
        }
        V vx, vy, vz;
        Load3(velocity + i, vx, vy, vz);
        // The initial module: the step's animated velocity and spin start at 0, gravity adds.
        V ax = zero, ay = zero, az = zero, spin = zero;
        if (m_Gravity)
        {
            vx = _mm_add_ps(vx, gx);
            vy = _mm_add_ps(vy, gy);
            vz = _mm_add_ps(vz, gz);
        }
        if (m_Rotation)
            spin = _mm_add_ps(spin, rotation.Evaluate(age, r));
        if (m_Velocity)
        {
            V ex, ey, ez;
            if (velocityConstant)
            {
                // Already in simulation space from Prepare, so no transform follows.
                ex = velocityStep[0], ey = velocityStep[1], ez = velocityStep[2];
            }
            else
            {
                V ry = zero, rz = zero;
                if (m_VelocityCurves.random)
                    Random3Lanes(randomValue + i, ry, rz);
                const V rx = m_VelocityCurves.random ? r : zero;
                ex = velocityCurves.x.Evaluate(age, rx);
                ey = velocityCurves.y.Evaluate(age, ry);
                ez = velocityCurves.z.Evaluate(age, rz);
                if (m_VelocityCurves.transform)
                    velocityCurves.Transform(ex, ey, ez);
            }
            ax = _mm_add_ps(ax, ex);
            ay = _mm_add_ps(ay, ey);
            az = _mm_add_ps(az, ez);
        }
        if (m_Force)
        {
            if (forceConstant)
            {
                vx = _mm_add_ps(vx, forceStepV[0]);
                vy = _mm_add_ps(vy, forceStepV[1]);
                vz = _mm_add_ps(vz, forceStepV[2]);
            }
            else
            {
                V rx = zero, ry = zero, rz = zero;
                if (m_ForcePerFrame)
                {
                    alignas(16) float xs[4], ys[4], zs[4];
                    for (int k = 0; k < 4; ++k)
                    {
                        // The generator is sequential, so the draws go x, y, z for one particle
                        // and then the next; drawing axis by axis would hand the particles
                        // different numbers.
                        xs[k] = RandomFraction(random);
                        ys[k] = RandomFraction(random);
                        zs[k] = RandomFraction(random);
                    }
                    rx = _mm_load_ps(xs), ry = _mm_load_ps(ys), rz = _mm_load_ps(zs);
                }
                else if (m_ForceCurves.random)
                {
                    rx = r;
                    Random3Lanes(randomValue + i, ry, rz);
                }
                const V a = m_ForceCurves.age ? age : zero;
                V fx = forceCurves.x.Evaluate(a, rx);
                V fy = forceCurves.y.Evaluate(a, ry);
                V fz = forceCurves.z.Evaluate(a, rz);
                if (m_ForceCurves.transform)
                    forceCurves.Transform(fx, fy, fz);
                vx = _mm_add_ps(vx, _mm_mul_ps(fx, dt));
                vy = _mm_add_ps(vy, _mm_mul_ps(fy, dt));
                vz = _mm_add_ps(vz, _mm_mul_ps(fz, dt));
            }
        }
        if (m_Clamp)
        {
            // The limit applies to the total of own and animated velocity, and the animated part
            // is taken off again afterwards. With v = 10, a = 2, limit 6 and keep 0, the total 12
            // becomes 6 and the stored velocity 4, so the total used for moving is exactly the
            // limit.
            const V wx = _mm_add_ps(vx, ax), wy = _mm_add_ps(vy, ay), wz = _mm_add_ps(vz, az);
            if (m_ClampSeparate)
            {
                V lx = clampLimit[0], ly = clampLimit[1], lz = clampLimit[2];
                if (!clampConstant)
                {
                    V ry = zero, rz = zero;
                    if (m_ClampCurves.random)
                        Random3Lanes(randomValue + i, ry, rz);
                    const V rx = m_ClampCurves.random ? r : zero;
                    const V a = m_ClampCurves.age ? age : zero;
                    lx = clampCurves.x.Evaluate(a, rx);
                    ly = clampCurves.y.Evaluate(a, ry);
                    lz = clampCurves.z.Evaluate(a, rz);
                }
                vx = _mm_sub_ps(DampedLimit(wx, lx, keep), ax);
                vy = _mm_sub_ps(DampedLimit(wy, ly, keep), ay);
                vz = _mm_sub_ps(DampedLimit(wz, lz, keep), az);
            }
            else
            {
                const V limit = magnitude.Evaluate(age, r);
                const V speed = Length(wx, wy, wz);
                const V limited = DampedLimit(speed, limit, keep);
                const V moving = _mm_cmpgt_ps(speed, stillSpeed);
                // Lanes at or below the still speed get direction 0 through the mask, which also
                // discards the NaN of 0 / 0. Their velocity becomes the negated animated part, so
                // the total is zero.
                vx = _mm_sub_ps(_mm_mul_ps(_mm_and_ps(moving, _mm_div_ps(wx, speed)), limited), ax);
                vy = _mm_sub_ps(_mm_mul_ps(_mm_and_ps(moving, _mm_div_ps(wy, speed)), limited), ay);
                vz = _mm_sub_ps(_mm_mul_ps(_mm_and_ps(moving, _mm_div_ps(wz, speed)), limited), az);
            }
        }
        if (m_RotationBySpeed)
        {
            // Uses the velocity after the limit, so this block has to stay behind the clamp. With
            // a range of 2 to 6, a speed of 5 reads the curve at 0.75.
            const V speed = Length(_mm_add_ps(vx, ax), _mm_add_ps(vy, ay), _mm_add_ps(vz, az));
            // std::clamp to [0, 1], NaN kept.
            const V f = _mm_max_ps(zero, _mm_min_ps(one, _mm_div_ps(_mm_sub_ps(speed, rangeLow), rangeWidth)));
            spin = _mm_add_ps(spin, rotationBySpeed.Evaluate(f, r));
        }
        Store3(velocity + i, vx, vy, vz);
        Store3(animatedVelocity + i, ax, ay, az);
        _mm_storeu_ps(angularVelocity + i, spin);

        // The integration: the dead keep their position and rotation.
        life = _mm_sub_ps(life, dt);
        // Stored for dying lanes too: the caller finds the particles to remove by their negative
        // lifetime.
        _mm_storeu_ps(lifetime + i, life);
        // Strictly below zero, so a particle whose lifetime lands exactly on 0 is still moved and
        // lives through this step.
        const V dying = _mm_cmplt_ps(life, zero);
        V px, py, pz;
        Load3(position + i, px, py, pz);
        px = Select(dying, px, _mm_add_ps(px, _mm_mul_ps(_mm_add_ps(vx, ax), dt)));
        py = Select(dying, py, _mm_add_ps(py, _mm_mul_ps(_mm_add_ps(vy, ay), dt)));
        pz = Select(dying, pz, _mm_add_ps(pz, _mm_mul_ps(_mm_add_ps(vz, az), dt)));
        Store3(position + i, px, py, pz);
        const V angle = _mm_loadu_ps(rotationAngle + i);
        _mm_storeu_ps(rotationAngle + i, Select(dying, angle, _mm_add_ps(angle, _mm_mul_ps(dt, spin))));
        // Starts as the dying lanes; the crossing test adds those that cross a plane, so the box
        // below covers only the rest.
        V leftOut = dying;
        if (m_Flags != nullptr)
        {
            // CollisionModule::MarkCrossings on the moved particles.
            const V qx = _mm_sub_ps(px, _mm_mul_ps(_mm_add_ps(vx, ax), dt));
            // The earlier position is worked back from the moved one instead of being saved, as
            // the caller's scalar loop does, so that both round alike and mark the same crossings.
            const V qy = _mm_sub_ps(py, _mm_mul_ps(_mm_add_ps(vy, ay), dt));
            const V qz = _mm_sub_ps(pz, _mm_mul_ps(_mm_add_ps(vz, az), dt));
            MarkCrossingLanes(m_Planes, m_PlaneCount, px, py, pz, qx, qy, qz, m_Flags + i, leftOut);
        }
        if (gather)
            box.Include(leftOut, px, py, pz);
        // Bit k stands for lane k: at i = 8 a mask of binary 0101 lists 8 and 10. Removing them
        // here would move the last particle, perhaps not yet stepped, into the hole.
        const int deaths = _mm_movemask_ps(dying);
        if (deaths != 0)
            for (int k = 0; k < 4; ++k)
                if (deaths & (1 << k))
                    dead.push_back(i + k);
    }
    if (m_Force)
    {
        // A constant force reads none of its draws: only the count matters.
        if (forceConstant && m_ForcePerFrame && end > first)
            random.Skip(3 * static_cast<std::uint64_t>(end - first));
        *m_ForceRandom = random;
    }
    // Folds the lanes into low and high, which the caller goes on extending with the particles
    // left over from the groups of four.
    if (gather)
        box.Reduce(low, high);
#else
    (void)p;
    (void)first;
    (void)end;
    (void)dead;
    (void)gather;
    (void)low;
    (void)high;
#endif
}
