#include "Runtime/BaseClasses/GameObjectUtilityHooks.h"

namespace
{
GameObjectUtilityHooks* s_Hooks = nullptr;
} // namespace

GameObjectUtilityHooks* GetGameObjectUtilityHooks()
{
    return s_Hooks;
}

void SetGameObjectUtilityHooks(GameObjectUtilityHooks* hooks)
{
    s_Hooks = hooks;
}
