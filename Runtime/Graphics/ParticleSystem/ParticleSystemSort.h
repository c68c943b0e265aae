#pragma once

class Matrix4x4f;
class ParticleSystemParticles;

namespace ParticleSortKey
{
enum : int
{
    ViewDepth = 1,           // farthest first along the matrix's third row
    YoungestFirst = 2,       // most remaining lifetime first
    OldestFirst = 3,         // least remaining lifetime first
};
}

// Orders every array of the storage by the key (ascending, unstable). Keys are the whole part
// of 40000 times the depth or the signed lifetime, limited to the 32-bit range; NaN keys are 0.
void SortParticlesByKey(ParticleSystemParticles& particles, const Matrix4x4f& matrix, int keyMode);

// The key of one value already scaled by ±40000.
int ParticleSortKeyFromScaled(float scaled);
