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
