#pragma once

#include "Runtime/Math/AABB.h"

namespace Tovak
{
class GameObject;
}

// The game object's bounds in its own space, from its enabled renderer, else from its mesh
// filter's mesh; false and a zero box when it has neither.
bool GetGameObjectLocalBounds(Tovak::GameObject& gameObject, AABB& out);
