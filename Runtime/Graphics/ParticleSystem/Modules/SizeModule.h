#pragma once

#include "Runtime/Graphics/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;
struct ParticleRenderValues;

// Scales the drawn size over the particle's life.
class SizeModule : public ParticleSystemModule
{
public:
    SizeModule() : ParticleSystemModule(false) {}

    const char* GetName() const override { return "SizeModule"; }

    void Apply(ParticleSystemParticles&, ParticleRenderValues&) {}

    MinMaxCurve& GetCurve() { return m_Curve; }

private:
    MinMaxCurve m_Curve;
};
