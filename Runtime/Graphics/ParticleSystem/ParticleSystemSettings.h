#pragma once

#include <cstdint>

// The particle system's own serialized settings.
struct ParticleSystemSettings
{
    float lengthInSec = 5.0f;
    float startDelay = 0.0f;
    float speed = 1.0f;
    std::uint32_t randomSeed = 0;
    bool looping = true;
    bool prewarm = false;
    bool playOnAwake = true;
    // Particles live in the transform's space and move with it.
    bool moveWithTransform = true;
};
