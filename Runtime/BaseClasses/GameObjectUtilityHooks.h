#pragma once

#include <string>

class MonoScript;
namespace Tovak
{
class GameObject;
class Component;
} // namespace Tovak

// The game-object utilities that the game object and the script entry points call: creating a
// game object with components by name, and adding components with or without the requirement
// rules. The engine's own utilities answer unless a stand-in is installed.
class GameObjectUtilityHooks
{
public:
    virtual ~GameObjectUtilityHooks() = default;

    // A new, active game object with the components named by the null-terminated list.
    virtual Tovak::GameObject* CreateGameObject(const std::string& name, const char* const* componentNames) = 0;
    // With the requirement and duplicate rules; failures write the error text when one is given.
    virtual Tovak::Component* AddComponent(Tovak::GameObject& gameObject, int classID, MonoScript* script,
                                           std::string* error) = 0;
    // Produces and attaches without any rule.
    virtual Tovak::Component* AddComponentUnchecked(Tovak::GameObject& gameObject, int classID, MonoScript* script,
                                                    std::string* error) = 0;
    // By class or script name.
    virtual Tovak::Component* AddComponentByName(Tovak::GameObject& gameObject, const std::string& name,
                                                 std::string* error) = 0;
};

// Never null.
GameObjectUtilityHooks* GetGameObjectUtilityHooks();
// Null restores the engine's own utilities.
void SetGameObjectUtilityHooks(GameObjectUtilityHooks* hooks);
