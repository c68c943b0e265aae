#pragma once

#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"

struct ParticleSystemSettings;
struct ParticleSystemState;
class ParticleSystem;

// Bounces particles off up to six planes.
class CollisionModule : public ParticleSystemModule
{
public:
    CollisionModule() : ParticleSystemModule(false) {}

    const char* GetName() const override { return "CollisionModule"; }

    // Main thread, before the jobs.
    void UpdatePlanes(const ParticleSystemSettings&, ParticleSystemState&) {}
    // end shrinks when particles die.
    void Update(ParticleSystem&, int, int&, float) {}
};
