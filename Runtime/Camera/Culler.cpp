#include "Runtime/Camera/Culler.h"

#include "Runtime/Camera/RenderPipelineHooks.h"

namespace
{
int s_CullingDepth = 0;
} // namespace

void Culler::Flush()
{
    if (GetRenderPipelineHooks().flushCuller)
        GetRenderPipelineHooks().flushCuller(*this);
}

int GetCullingDepth()
{
    return s_CullingDepth;
}

void SetCullingOrRenderingActive(bool active)
{
    s_CullingDepth += active ? 1 : -1;
}
