#pragma once

#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;
struct ParticleRenderValues;

// Tints the drawn colour with the particle's speed.
class ColorBySpeedModule : public ParticleSystemModule
{
public:
    ColorBySpeedModule() : ParticleSystemModule(false) {}

    const char* GetName() const override { return "ColorBySpeedModule"; }

    void Apply(ParticleSystemParticles&, ParticleRenderValues&) {}
};
