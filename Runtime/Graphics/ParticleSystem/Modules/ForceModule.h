/*
 * Holds three force curves, one per axis, with a flag for the space they are given in and another
 * for drawing random values per frame. Update works on the particles in [first, end) for a step of
 * dt, reading the settings and state without changing them. The module owns the generator for the
 * per-frame draws, so its sequence carries on from one call to the next.
 */
#pragma once

#include "Runtime/Graphics/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Math/RandomGenerator.h"

class ParticleSystemParticles;
struct ParticleSystemSettings;
struct ParticleSystemState;

// Accelerates the particle's own velocity.
class ForceModule : public ParticleSystemModule
{
public:
    ForceModule() : ParticleSystemModule(false) {}

    const char* GetName() const override { return "ForceModule"; }

    void Update(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                ParticleSystemParticles& particles, int first, int end, float dt);

    MinMaxCurve& GetX() { return m_X; }
    MinMaxCurve& GetY() { return m_Y; }
    MinMaxCurve& GetZ() { return m_Z; }
    bool GetInWorldSpace() const { return m_InWorldSpace; }
    void SetInWorldSpace(bool value) { m_InWorldSpace = value; }
    bool GetRandomizePerFrame() const { return m_RandomizePerFrame; }
    void SetRandomizePerFrame(bool value) { m_RandomizePerFrame = value; }
    // The per-frame draws' generator.
    RandomGenerator& GetRandom() { return m_Random; }

    static const char* GetTypeString() { return "ForceModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "enabled");
        transfer.Align();
        transfer.Transfer(m_X, "x");
        transfer.Transfer(m_Y, "y");
        transfer.Transfer(m_Z, "z");
        // Both flags are written back to back and aligned once after the pair. The generator is
        // not transferred, so its position in the sequence is not part of the stored data.
        transfer.Transfer(m_InWorldSpace, "inWorldSpace");
        transfer.Transfer(m_RandomizePerFrame, "randomizePerFrame");
        transfer.Align();
    }

private:
    MinMaxCurve m_X;
    MinMaxCurve m_Y;
    MinMaxCurve m_Z;
    bool m_InWorldSpace = false;
    bool m_RandomizePerFrame = false;
    // Seeded with 0 and never reseeded.
    RandomGenerator m_Random{0};
};
