#pragma once

#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;
struct ParticleSystemSettings;
struct ParticleSystemState;

// Adds a velocity over the particle's life for the current step only.
class VelocityModule : public ParticleSystemModule
{
public:
    VelocityModule() : ParticleSystemModule(false) {}

    const char* GetName() const override { return "VelocityModule"; }

    void Update(const ParticleSystemSettings&, const ParticleSystemState&, ParticleSystemParticles&, int, int) {}
};
