/*
 * Holds one velocity curve per axis and a flag for the space they are given in, all passed through
 * Transfer after the enabled flag. The module starts disabled. Update gets the settings and state
 * read-only and changes only the particles.
 */
#pragma once

#include "Runtime/Graphics/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;
struct ParticleSystemSettings;
struct ParticleSystemState;

// Adds a velocity over the particle's life for the current step only.
class VelocityModule : public ParticleSystemModule
{
public:
    VelocityModule() : ParticleSystemModule(false) {}

    const char* GetName() const override { return "VelocityModule"; }

    // first and end bound the particles to update, so a step can be worked through in separate
    // ranges.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                ParticleSystemParticles& particles, int first, int end);

    MinMaxCurve& GetX() { return m_X; }
    MinMaxCurve& GetY() { return m_Y; }
    MinMaxCurve& GetZ() { return m_Z; }
    bool GetInWorldSpace() const { return m_InWorldSpace; }
    void SetInWorldSpace(bool value) { m_InWorldSpace = value; }

    static const char* GetTypeString() { return "VelocityModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "enabled");
        transfer.Align();
        transfer.Transfer(m_X, "x");
        transfer.Transfer(m_Y, "y");
        transfer.Transfer(m_Z, "z");
        transfer.Transfer(m_InWorldSpace, "inWorldSpace");
        // Aligns again after the trailing bool, so that whatever is transferred next starts on a
        // boundary.
        transfer.Align();
    }

private:
    MinMaxCurve m_X;
    MinMaxCurve m_Y;
    MinMaxCurve m_Z;
    bool m_InWorldSpace = false;
};
