/*
 * Keeps the curve and the speed range that scale drawn size, and passes both, with the enabled
 * flag, through Transfer. The module starts disabled.
 */
#pragma once

#include "Runtime/Graphics/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Math/Vector2f.h"

class ParticleSystemParticles;
struct ParticleRenderValues;

// Scales the drawn size with the particle's speed.
class SizeBySpeedModule : public ParticleSystemModule
{
public:
    SizeBySpeedModule() : ParticleSystemModule(false) {}

    const char* GetName() const override { return "SizeBySpeedModule"; }
    // "range" x lowered to y − 0.001.
    void Validate() override;

    void Apply(ParticleSystemParticles& particles, ParticleRenderValues& values);

    // Both getters hand out the member itself, so a write through them is not clamped until
    // Validate runs.
    MinMaxCurve& GetCurve() { return m_Curve; }
    Vector2f& GetRange() { return m_Range; }

    static const char* GetTypeString() { return "SizeBySpeedModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "enabled");
        transfer.Align();
        transfer.Transfer(m_Curve, "curve");
        transfer.Transfer(m_Range, "range");
    }

private:
    MinMaxCurve m_Curve;
    // x is the low end and y the high end; the default of 0 to 1 already keeps the gap of 0.001
    // that Validate enforces.
    Vector2f m_Range{0.0f, 1.0f};
};
