#pragma once

#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"

class Matrix4x4f;
class ParticleSystemParticles;
struct ParticleSystemSettings;
struct ParticleSystemState;

// Places new particles on a sphere, hemisphere, cone, box or mesh and aims them.
class ShapeModule : public ParticleSystemModule
{
public:
    ShapeModule() : ParticleSystemModule(true) {}

    const char* GetName() const override { return "ShapeModule"; }

    void Start(const ParticleSystemSettings&, const ParticleSystemState&, ParticleSystemParticles&,
               const Matrix4x4f&, int) {}
};
