#pragma once

#include "Runtime/Graphics/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;
struct ParticleRenderValues;

// Scales the drawn size with the particle's speed.
class SizeBySpeedModule : public ParticleSystemModule
{
public:
    SizeBySpeedModule() : ParticleSystemModule(false) {}

    const char* GetName() const override { return "SizeBySpeedModule"; }

    void Apply(ParticleSystemParticles&, ParticleRenderValues&) {}

    MinMaxCurve& GetCurve() { return m_Curve; }

private:
    MinMaxCurve m_Curve;
};
