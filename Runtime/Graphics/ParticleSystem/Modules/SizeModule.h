/*
 * Keeps one size curve and passes it, with the enabled flag, through Transfer. The module starts
 * disabled, and Apply takes the render values apart from the particles.
 */
#pragma once

#include "Runtime/Graphics/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;
struct ParticleRenderValues;

// Scales the drawn size over the particle's life; the stored size is kept.
class SizeModule : public ParticleSystemModule
{
public:
    SizeModule() : ParticleSystemModule(false) {}

    const char* GetName() const override { return "SizeModule"; }

    void Apply(ParticleSystemParticles& particles, ParticleRenderValues& values);

    // Returns the member itself, so edits change the module's curve directly.
    MinMaxCurve& GetCurve() { return m_Curve; }

    static const char* GetTypeString() { return "SizeModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "enabled");
        transfer.Align();
        transfer.Transfer(m_Curve, "curve");
    }

private:
    MinMaxCurve m_Curve;
};
