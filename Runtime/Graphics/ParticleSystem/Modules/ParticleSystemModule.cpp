/*
 * Picks a module's generator seed and the matrix between the system's space and the module's.
 */
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"

#include "Runtime/Graphics/ParticleSystem/Modules/ModuleMath.h"

std::uint32_t NextParticleSeed(std::uint32_t& counter, std::uint32_t randomSeed)
{
    return randomSeed != 0 ? randomSeed : ++counter;
}

bool SelectSpaceMatrix(bool systemInWorldSpace, bool moduleInWorldSpace, const Matrix4x4f& localToWorld,
                       Matrix4x4f& matrix)
{
    if (systemInWorldSpace == moduleInWorldSpace)
        return false;
    // A world-space module in a local-space system needs the inverse, world to local.
    if (systemInWorldSpace)
        matrix = localToWorld;
    else
        InvertMatrix3x4(localToWorld, matrix);
    return true;
}
