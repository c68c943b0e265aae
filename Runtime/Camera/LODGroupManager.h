#pragma once

#include <cstdint>
#include <vector>

struct CullingParameters;

// The level-of-detail selection state that the applied quality level sets; the per-camera level
// selection reads both fields.
class LODGroupManager
{
public:
    // Larger values keep finer levels longer.
    float lodBias = 1.0f;
    // The highest-detail level allowed; finer levels are never chosen.
    int maximumLODLevel = 0;

    // One mask byte per group record (record 0 stands for "no group" and stays 0); valid until
    // the next call.
    const std::uint8_t* ComputeLODMasks(const CullingParameters& parameters);
    // 0.999 means not fading.
    float GetLODFade(int lodGroupIndex, std::uint32_t lodMask) const;

private:
    std::vector<std::uint8_t> m_LODMasks;
};

// Null while no manager exists.
LODGroupManager* GetLODGroupManager();
// Not owned; null removes it.
void SetLODGroupManager(LODGroupManager* manager);
