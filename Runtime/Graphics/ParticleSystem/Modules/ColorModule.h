/*
 * Keeps one gradient and stores it after the enabled flag; Apply takes the particles and the
 * render values as separate arguments.
 */
#pragma once

#include "Runtime/Graphics/ParticleSystem/MinMaxGradient.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;
struct ParticleRenderValues;

// Tints the drawn colour over the particle's life; the stored colour is kept.
class ColorModule : public ParticleSystemModule
{
public:
    ColorModule() : ParticleSystemModule(false) {}

    const char* GetName() const override { return "ColorModule"; }

    void Apply(ParticleSystemParticles& particles, ParticleRenderValues& values);

    // Mutable access: edits change the module's own gradient directly, and Validate is not
    // overridden here to correct them afterwards.
    MinMaxGradient& GetGradient() { return m_Gradient; }

    static const char* GetTypeString() { return "ColorModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "enabled");
        transfer.Align();
        transfer.Transfer(m_Gradient, "gradient");
    }

private:
    MinMaxGradient m_Gradient;
};
