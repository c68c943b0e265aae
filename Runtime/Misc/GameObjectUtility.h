#pragma once

#include "Runtime/Scripting/ScriptingHost.h"

#include <string>
#include <vector>

class Object;
class MonoScript;
class GameObjectUtilityHooks;
struct MessageData;
struct MessageIdentifier;
namespace Tovak
{
class GameObject;
class Component;
} // namespace Tovak

// Error texts are written only when the caller passes one; logged failures go out as errors
// with this file as their source.

// Requirement tables, built on the first query from the classes registered at that moment.
const std::vector<int>& FindRequiredComponentClasses(int classID);
bool AllowsMultipleComponents(int classID);
bool CheckRequiredComponentIsConcrete(Tovak::GameObject& gameObject, int classID, std::string* error);

// Adding components. AddComponent applies the duplicate, requirement and script rules and adds
// missing required components first (they stay when the add fails later on).
Tovak::Component* AddComponent(Tovak::GameObject& gameObject, int classID, MonoScript* script, std::string* error);
Tovak::Component* AddComponentUnchecked(Tovak::GameObject& gameObject, int classID, MonoScript* script,
                                        std::string* error);
// A class name (with or without the managed namespace) or a script name.
Tovak::Component* AddComponentByName(Tovak::GameObject& gameObject, const std::string& name, std::string* error);
// Null-terminated; failures are logged and the next name is tried.
void AddComponentsByName(Tovak::GameObject& gameObject, const char* const* names);

// A new, active game object; the components are added after activation.
Tovak::GameObject* CreateGameObject(const std::string& name, const char* const* componentNames);
Tovak::GameObject* CreateGameObject(const std::string& name, const char* firstComponent, ...)
    __attribute__((sentinel));
Tovak::GameObject* CreateGameObjectWithHideFlags(const std::string& name, bool active, int hideFlags,
                                                 const char* firstComponent, ...) __attribute__((sentinel));

bool IsComponentOfScriptingClass(Tovak::Component& component, ScriptingClassPtr klass);
Tovak::Component* GetComponentOfClassOrScript(Tovak::GameObject& gameObject, int classID, MonoScript* script);

// Removing and destroying.
bool CanRemoveComponent(Tovak::Component& component, std::string* error);
void DestroyObjectImmediate(Object* object, bool force = false);
void ScheduleDelayedDestroy(Object* object, float delay);
void DestroyGameObjectHierarchy(Tovak::GameObject& gameObject);
// No hooks run; for the unused-asset collection.
void DeleteGameObjectAndComponents(Tovak::GameObject* gameObject);
// Unloading a whole world or level: the hierarchies are destroyed from their roots.
void DestroyGameObjectsFromRoots(const std::vector<int>& gameObjectIDs, bool force);

// Runs on every game object of a hierarchy being destroyed, before its own preparation.
using GameObjectDestroyHook = void (*)(Tovak::GameObject& gameObject);
void SetGameObjectDestroyHook(GameObjectDestroyHook hook);

void ResetObject(Object& object);

Tovak::GameObject* FindGameObjectWithTag(int tag);
void FindGameObjectsWithTag(int tag, std::vector<Tovak::GameObject*>& out);
// The camera component, or null.
Tovak::Component* FindMainCamera();
void SendMessageToEveryActiveGameObject(const MessageIdentifier& message, MessageData& data);

std::string GetComponentTypeName(Tovak::Component& component);
std::string ObjectToDebugString(Object* object);

// The engine's own implementation of the game-object utility seam.
GameObjectUtilityHooks& GetEngineGameObjectUtilities();
