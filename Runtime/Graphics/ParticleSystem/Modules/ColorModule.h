#pragma once

#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;
struct ParticleRenderValues;

// Tints the drawn colour over the particle's life.
class ColorModule : public ParticleSystemModule
{
public:
    ColorModule() : ParticleSystemModule(false) {}

    const char* GetName() const override { return "ColorModule"; }

    void Apply(ParticleSystemParticles&, ParticleRenderValues&) {}
};
