#pragma once

#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;

// Limits the particle's speed, per axis or as a magnitude.
class ClampVelocityModule : public ParticleSystemModule
{
public:
    ClampVelocityModule() : ParticleSystemModule(false) {}

    const char* GetName() const override { return "ClampVelocityModule"; }

    void Update(ParticleSystemParticles&, int, int) {}
};
