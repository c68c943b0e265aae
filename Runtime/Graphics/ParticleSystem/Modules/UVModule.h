#pragma once

#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;
struct ParticleRenderValues;

// Animates particles through the tiles of a texture sheet.
class UVModule : public ParticleSystemModule
{
public:
    UVModule() : ParticleSystemModule(false) {}

    const char* GetName() const override { return "UVModule"; }

    void Apply(ParticleSystemParticles&, ParticleRenderValues&) {}

    int GetTilesX() const { return m_TilesX; }
    int GetTilesY() const { return m_TilesY; }

private:
    int m_TilesX = 1;
    int m_TilesY = 1;
};
