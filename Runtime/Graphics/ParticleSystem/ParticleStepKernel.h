#pragma once

#include "Runtime/Graphics/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>
#include <vector>

class ClampVelocityModule;
class Plane;
class ForceModule;
class InitialModule;
class ParticleSystemParticles;
class RandomGenerator;
class RotationBySpeedModule;
class RotationModule;
class VelocityModule;
struct ParticleSystemSettings;
struct ParticleSystemState;

// A curve as the step reads it: a constant, two constants blended by the particle's random, or
// the cached polynomials.
struct StepCurve
{
    enum Form : std::int32_t
    {
        Constant,
        TwoConstants,
        Polynomials,
    };
    std::int32_t form = Constant;
    float a = 0.0f;
    float b = 0.0f;
    MinMaxPolynomials polynomials;
};

// The three axes of a velocity, force or speed-limit module.
struct StepAxisCurves
{
    StepCurve x, y, z;
    bool random = false;
    bool age = false;
    bool transform = false;
    Matrix4x4f matrix;
    // Without random and age: the one value for every particle (transformed when it is a vector).
    Vector3f constant;
};

// The initial module's clearing and gravity, the movement modules and the integration of one
// step in one pass, four particles at a time. Each module's arithmetic is done as its own loop
// does it, in the same order and with the same roundings, so the particles come out bit for bit
// as the module loops leave them; only the loads and stores between the modules are saved.
// Prepare refuses a module form the pass does not take (a keyed curve, or a platform without the
// vector unit), and the caller then runs the module loops.
class ParticleStepKernel
{
public:
    struct Modules
    {
        const InitialModule* initial = nullptr;
        // Null when off.
        RotationModule* rotation = nullptr;
        VelocityModule* velocity = nullptr;
        ForceModule* force = nullptr;
        ClampVelocityModule* clamp = nullptr;
        RotationBySpeedModule* rotationBySpeed = nullptr;
    };

    bool Prepare(const Modules& modules, const ParticleSystemSettings& settings, const ParticleSystemState& state,
                 float dt);
    // Also mark each particle's crossings of the planes as it moves (bit k of flags[i] for
    // plane k, by particle index); the box then takes only the particles that cross none.
    void MarkCrossings(const Plane* planes, int planeCount, std::uint8_t* flags)
    {
        m_Planes = planes;
        m_PlaneCount = planeCount;
        m_Flags = flags;
    }
    // Particles [first, end), a multiple of four of them. The dead (lifetime below 0 after the
    // step) are appended to dead in index order, keep their position and rotation and stay out
    // of the box; the others are moved. The force module's generator advances as its loop would.
    void Run(ParticleSystemParticles& p, int first, int end, std::vector<int>& dead, bool gather, Vector3f& low,
             Vector3f& high) const;

private:
    float m_Dt = 0.0f;
    bool m_Gravity = false;
    Vector3f m_GravityStep;
    bool m_NeedAge = false;

    bool m_Rotation = false;
    MinMaxPolynomials m_RotationCurve;

    bool m_Velocity = false;
    StepAxisCurves m_VelocityCurves;

    bool m_Force = false;
    bool m_ForcePerFrame = false;
    StepAxisCurves m_ForceCurves;
    RandomGenerator* m_ForceRandom = nullptr;

    bool m_Clamp = false;
    bool m_ClampSeparate = false;
    float m_Dampen = 0.0f;
    StepAxisCurves m_ClampCurves;
    MinMaxPolynomials m_MagnitudeCurve;

    const Plane* m_Planes = nullptr;
    int m_PlaneCount = 0;
    std::uint8_t* m_Flags = nullptr;

    bool m_RotationBySpeed = false;
    float m_RangeLow = 0.0f;
    float m_RangeHigh = 1.0f;
    MinMaxPolynomials m_RotationBySpeedCurve;
};
