#include "Runtime/Camera/RenderManager.h"

RenderManager& GetRenderManager()
{
    static RenderManager manager;
    return manager;
}
