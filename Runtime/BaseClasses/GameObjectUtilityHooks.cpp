/*
 * Holds an unowned pointer to the installed utilities, which must outlive its installation; while
 * null, the engine's own answer.
 */
#include "Runtime/BaseClasses/GameObjectUtilityHooks.h"

#include "Runtime/Misc/GameObjectUtility.h"

namespace
{
GameObjectUtilityHooks* s_Hooks = nullptr;
} // namespace

GameObjectUtilityHooks* GetGameObjectUtilityHooks()
{
    return s_Hooks != nullptr ? s_Hooks : &GetEngineGameObjectUtilities();
}

void SetGameObjectUtilityHooks(GameObjectUtilityHooks* hooks)
{
    s_Hooks = hooks;
}
