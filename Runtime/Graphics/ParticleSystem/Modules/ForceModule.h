#pragma once

#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;
struct ParticleSystemSettings;
struct ParticleSystemState;

// Accelerates the particle's own velocity.
class ForceModule : public ParticleSystemModule
{
public:
    ForceModule() : ParticleSystemModule(false) {}

    const char* GetName() const override { return "ForceModule"; }

    void Update(const ParticleSystemSettings&, const ParticleSystemState&, ParticleSystemParticles&, int, int,
                float) {}
};
