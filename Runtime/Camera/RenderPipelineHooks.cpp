/*
 * Keeps one table of pipeline callbacks; setting replaces it whole, so change a copy to keep other
 * entries.
 */
#include "Runtime/Camera/RenderPipelineHooks.h"

namespace
{
RenderPipelineHooks s_RenderPipelineHooks;
} // namespace

void SetRenderPipelineHooks(const RenderPipelineHooks& hooks)
{
    s_RenderPipelineHooks = hooks;
}

const RenderPipelineHooks& GetRenderPipelineHooks()
{
    return s_RenderPipelineHooks;
}
