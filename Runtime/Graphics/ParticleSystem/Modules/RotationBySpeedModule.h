/*
 * Holds a curve read by speed and the speed range that maps onto it; Update adds the curve's value
 * to the particles' angular velocity. GetRange hands out the range itself, so Validate must run
 * again after a change through it.
 */
#pragma once

#include "Runtime/Graphics/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Math/Vector2f.h"

class ParticleSystemParticles;
struct ParticleRenderValues;

// Spins particles with their speed.
class RotationBySpeedModule : public ParticleSystemModule
{
public:
    RotationBySpeedModule() : ParticleSystemModule(false) {}

    const char* GetName() const override { return "RotationBySpeedModule"; }
    // "range" y raised to x + 0.001.
    void Validate() override;

    void Update(ParticleSystemParticles& particles, int first, int end);

    MinMaxCurve& GetCurve() { return m_Curve; }
    Vector2f& GetRange() { return m_Range; }

    static const char* GetTypeString() { return "RotationBySpeedModule"; }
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
    // With the default range a speed of 0.25 reads the curve at 0.25, and speeds above 1 stay at
    // its end.
    Vector2f m_Range{0.0f, 1.0f};
};
