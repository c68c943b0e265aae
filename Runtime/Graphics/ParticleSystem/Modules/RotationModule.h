/*
 * Holds one curve read by normalised age, which Update adds to the angular velocity of particles
 * [first, end); the module starts disabled.
 */
#pragma once

#include "Runtime/Graphics/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;

// Spins particles over their life: adds the curve to the step's angular velocity.
class RotationModule : public ParticleSystemModule
{
public:
    RotationModule() : ParticleSystemModule(false) {}

    const char* GetName() const override { return "RotationModule"; }

    void Update(ParticleSystemParticles& particles, int first, int end);

    MinMaxCurve& GetCurve() { return m_Curve; }

    static const char* GetTypeString() { return "RotationModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "enabled");
        // Pads after the flag, so that the curve begins at an aligned offset; the order of these
        // calls is the stored layout.
        transfer.Align();
        transfer.Transfer(m_Curve, "curve");
    }

private:
    MinMaxCurve m_Curve;
};
