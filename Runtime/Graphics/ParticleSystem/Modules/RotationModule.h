#pragma once

#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;

// Spins particles over their life.
class RotationModule : public ParticleSystemModule
{
public:
    RotationModule() : ParticleSystemModule(false) {}

    const char* GetName() const override { return "RotationModule"; }

    void Update(ParticleSystemParticles&, int, int) {}
};
