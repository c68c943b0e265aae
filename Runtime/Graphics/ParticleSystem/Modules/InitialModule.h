#pragma once

#include "Runtime/Graphics/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Graphics/ParticleSystem/MinMaxGradient.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Math/RandomGenerator.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>

class Matrix4x4f;
class ParticleSystemParticles;
struct ParticleSystemSettings;
struct ParticleSystemState;

// Start values of new particles, gravity, and the particle limit. Always runs, whatever its
// enabled flag says.
class InitialModule : public ParticleSystemModule
{
public:
    // The most particles one system may hold: a limit a device can keep (about 8 MB of storage
    // and as much again of vertices), whatever a file or a caller asks for.
    static constexpr int kMaxParticleLimit = 100000;

    InitialModule();

    const char* GetName() const override { return "InitialModule"; }
    // Start lifetime scalar at least 0.05, start size scalar at least 0, the particle limit in
    // 0 … kMaxParticleLimit.
    void Validate() override;
    // The seed, or for 0 the next value of the initial modules' shared counter.
    void SeedGenerator(std::uint32_t randomSeed);

    static const char* GetTypeString() { return "InitialModule"; }
    // The module always runs: its flag is stored as true whatever it was.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        m_Enabled = true;
        transfer.Transfer(m_Enabled, "enabled");
        transfer.Align();
        transfer.Transfer(m_Lifetime, "startLifetime");
        transfer.Transfer(m_Speed, "startSpeed");
        transfer.Transfer(m_Color, "startColor");
        transfer.Transfer(m_Size, "startSize");
        transfer.Transfer(m_Rotation, "startRotation");
        transfer.Transfer(m_GravityModifier, "gravityModifier");
        transfer.Transfer(m_InheritVelocity, "inheritVelocity");
        transfer.Transfer(m_MaxNumParticles, "maxNumParticles");
    }

    // Start values for particles [first, count) born at cycle time t1.
    void Start(const ParticleSystemSettings& settings, ParticleSystemParticles& particles, const Matrix4x4f& matrix,
               int first, float t1);
    // Gravity into the velocity; the per-step velocity and spin cleared.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                ParticleSystemParticles& particles, int first, int end, float dt) const;
    // What Update adds to every velocity for a step of dt, in the system's space.
    Vector3f GetGravityStep(const ParticleSystemSettings& settings, const ParticleSystemState& state, float dt) const;
    // The gravity GetGravityStep multiplies by the step.
    Vector3f GetGravity(const ParticleSystemSettings& settings, const ParticleSystemState& state) const;

    MinMaxCurve& GetLifeTimeCurve() { return m_Lifetime; }
    MinMaxCurve& GetSpeedCurve() { return m_Speed; }
    MinMaxGradient& GetColor() { return m_Color; }
    MinMaxCurve& GetSizeCurve() { return m_Size; }
    MinMaxCurve& GetRotationCurve() { return m_Rotation; }
    float GetGravityModifier() const { return m_GravityModifier; }
    void SetGravityModifier(float value) { m_GravityModifier = value; }
    float GetInheritVelocity() const { return m_InheritVelocity; }
    void SetInheritVelocity(float value) { m_InheritVelocity = value; }
    int GetMaxNumParticles() const { return m_MaxNumParticles; }
    // Bounded above like a loaded limit; a negative one is kept until the next load (it allows none).
    void SetMaxNumParticles(int value) { m_MaxNumParticles = value < kMaxParticleLimit ? value : kMaxParticleLimit; }
    RandomGenerator& GetRandom() { return m_Random; }

private:
    MinMaxCurve m_Lifetime;
    MinMaxCurve m_Speed;
    MinMaxGradient m_Color;
    MinMaxCurve m_Size;
    MinMaxCurve m_Rotation;
    float m_GravityModifier = 0.0f;
    float m_InheritVelocity = 0.0f;
    std::int32_t m_MaxNumParticles = 1000;
    RandomGenerator m_Random{0};
};
