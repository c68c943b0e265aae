#include "Runtime/Camera/LODGroupManager.h"

namespace
{
LODGroupManager* s_LODGroupManager = nullptr;
} // namespace

LODGroupManager* GetLODGroupManager()
{
    return s_LODGroupManager;
}

void SetLODGroupManager(LODGroupManager* manager)
{
    s_LODGroupManager = manager;
}

const std::uint8_t* LODGroupManager::ComputeLODMasks(const CullingParameters& /*parameters*/)
{
    // No groups are recorded yet: only the "no group" record, whose mask is 0.
    m_LODMasks.assign(1, 0);
    return m_LODMasks.data();
}

float LODGroupManager::GetLODFade(int /*lodGroupIndex*/, std::uint32_t /*lodMask*/) const
{
    return 0.999f;
}
