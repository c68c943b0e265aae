#include "Runtime/Graphics/RenderBufferManager.h"

namespace
{
RenderBufferManager* s_Manager = nullptr;
} // namespace

RenderTexture* RenderBufferManager::GetTempBuffer(int, int, int, int, int, int, int)
{
    return nullptr;
}

void RenderBufferManager::ReleaseTempBuffer(RenderTexture*)
{
}

RenderBufferManager& GetRenderBufferManager()
{
    static RenderBufferManager builtin;
    return s_Manager != nullptr ? *s_Manager : builtin;
}

void SetRenderBufferManager(RenderBufferManager* manager)
{
    s_Manager = manager;
}
