#pragma once

#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystem;

// Names the systems that emit from living, dying and colliding particles.
class SubModule : public ParticleSystemModule
{
public:
    SubModule() : ParticleSystemModule(false) {}

    const char* GetName() const override { return "SubModule"; }

    void UpdateBirth(ParticleSystem&, int, int, float) {}
};
