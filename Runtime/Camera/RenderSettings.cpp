#include "Runtime/Camera/RenderSettings.h"

namespace
{
int s_SceneFogMode = 0;
} // namespace

int GetSceneFogMode()
{
    return s_SceneFogMode;
}

void SetSceneFogMode(int mode)
{
    s_SceneFogMode = mode;
}
