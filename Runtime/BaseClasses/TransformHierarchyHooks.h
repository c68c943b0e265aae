#pragma once

#include <vector>

namespace Tovak
{
class Component;
}

// What game-object activation needs of the transform hierarchy: the children of a game
// object's Transform (class 4). The Transform installs its implementation; without one a game
// object has no children.
class TransformHierarchyHooks
{
public:
    virtual ~TransformHierarchyHooks() = default;

    // Appends the child transforms in child order.
    virtual void GetChildren(Tovak::Component& transform, std::vector<Tovak::Component*>& children) = 0;
};

// Null when no implementation is installed.
TransformHierarchyHooks* GetTransformHierarchyHooks();
void SetTransformHierarchyHooks(TransformHierarchyHooks* hooks);
