/*
 * Sorts a particle storage in place by one integer key per particle. SortParticlesByKey fills a
 * temporary array of index and key pairs, sorts those pairs, then applies the resulting order to
 * the storage by swapping whole particles. Depths and lifetimes both pass through
 * ParticleSortKeyFromScaled, so the comparison sees only integers and a NaN cannot upset the
 * ordering std::sort relies on.
 */
#include "Runtime/Graphics/ParticleSystem/ParticleSystemSort.h"

#include "Runtime/Allocator/MemoryLabel.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Math/Matrix4x4f.h"

#include <algorithm>
#include <cstdint>

namespace
{
struct SortPair
{
    std::int32_t index;
    std::int32_t key;
};
static_assert(sizeof(SortPair) == 8);

constexpr float kKeyScale = 40000.0f;
} // namespace

int ParticleSortKeyFromScaled(float scaled)
{
    // 2^31 itself is not an int; the largest float below it is.
    if (!(scaled == scaled))
        return 0;
    if (scaled >= 2147483648.0f)
        return 0x7FFFFFFF;
    if (scaled <= -2147483648.0f)
        return static_cast<int>(-2147483647 - 1);
    // The cast drops the fraction, so values closer than 1/40000 can share a key: 0.00001 scales
    // to 0.4 and gets key 0.
    return static_cast<int>(scaled);
}

void SortParticlesByKey(ParticleSystemParticles& particles, const Matrix4x4f& matrix, int keyMode)
{
    const int count = particles.GetCount();
    if (count < 2)
        return;
    auto* pairs = static_cast<SortPair*>(TOVAK_MALLOC_ALIGNED(kMemParticlesTemp, sizeof(SortPair) * count, 16));
    if (keyMode == 1)
    {
        // The translation column is left out because it would shift the depth of every particle
        // alike.
        const float rx = matrix.Get(2, 0), ry = matrix.Get(2, 1), rz = matrix.Get(2, 2);
        const Vector3f* position = particles.position.data();
        for (int i = 0; i < count; ++i)
        {
            const Vector3f& p = position[i];
            pairs[i] = {i, ParticleSortKeyFromScaled(kKeyScale * (rx * p.x + ry * p.y + rz * p.z))};
        }
    }
    else
    {
        // The negative scale puts long lifetimes first: 2 and 1 become -80000 and -40000.
        const float scale = keyMode == 2 ? -kKeyScale : kKeyScale;
        const float* lifetime = particles.lifetime.data();
        for (int i = 0; i < count; ++i)
            pairs[i] = {i, ParticleSortKeyFromScaled(scale * lifetime[i])};
    }
    std::sort(pairs, pairs + count, [](const SortPair& a, const SortPair& b) { return a.key < b.key; });

    // Position j is to hold particle pairs[j].index: follow each cycle, swapping whole
    // particles, and mark each placed position with its own index.
    for (int start = 0; start < count; ++start)
    {
        int j = start;
        // With indices {2, 0, 1}, start 0 swaps 0 with 2, then 2 with 1, and stops at position 1,
        // whose index is the start.
        while (pairs[j].index != start && pairs[j].index != j)
        {
            const int from = pairs[j].index;
            particles.SwapParticles(j, from);
            pairs[j].index = j;
            j = from;
        }
        pairs[j].index = j;
    }
    TOVAK_FREE(kMemParticlesTemp, pairs);
}
