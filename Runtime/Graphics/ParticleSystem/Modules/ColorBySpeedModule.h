/*
 * Pairs a colour gradient with a speed range, and stores both behind the enabled flag. Apply
 * receives the particles and the render values separately.
 */
#pragma once

#include "Runtime/Graphics/ParticleSystem/MinMaxGradient.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Math/Vector2f.h"

class ParticleSystemParticles;
struct ParticleRenderValues;

// Tints the drawn colour with the particle's speed.
class ColorBySpeedModule : public ParticleSystemModule
{
public:
    ColorBySpeedModule() : ParticleSystemModule(false) {}

    const char* GetName() const override { return "ColorBySpeedModule"; }
    // "range" x lowered to y − 0.001.
    void Validate() override;

    void Apply(ParticleSystemParticles& particles, ParticleRenderValues& values);

    MinMaxGradient& GetGradient() { return m_Gradient; }
    // Hands out a mutable reference, so a write through it skips Validate until that next runs. A
    // range of (5, 5) then becomes (4.999, 5), which keeps its width above zero.
    Vector2f& GetRange() { return m_Range; }

    static const char* GetTypeString() { return "ColorBySpeedModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "enabled");
        transfer.Align();
        transfer.Transfer(m_Gradient, "gradient");
        transfer.Transfer(m_Range, "range");
    }

private:
    MinMaxGradient m_Gradient;
    Vector2f m_Range{0.0f, 1.0f};
};
