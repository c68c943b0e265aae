#pragma once

#include "Runtime/Scripting/ScriptingHost.h"

namespace Tovak
{
class GameObject;
}

// The native side of the game-object creation and component adding that scripts call.

// A null name gives "New Game Object"; the game object gets a Transform.
Tovak::GameObject* ScriptingCreateGameObject(ScriptingStringPtr name);
// The new component's wrapper, or null (the failure is logged).
ScriptingObjectPtr ScriptingAddComponentWithType(Tovak::GameObject& gameObject, ScriptingTypePtr type);
ScriptingObjectPtr ScriptingAddComponentByName(Tovak::GameObject& gameObject, ScriptingStringPtr name);
