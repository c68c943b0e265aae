#pragma once

#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;

// Spins particles with their speed.
class RotationBySpeedModule : public ParticleSystemModule
{
public:
    RotationBySpeedModule() : ParticleSystemModule(false) {}

    const char* GetName() const override { return "RotationBySpeedModule"; }

    void Update(ParticleSystemParticles&, int, int) {}
};
