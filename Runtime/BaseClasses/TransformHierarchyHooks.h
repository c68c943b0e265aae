#pragma once

#include <vector>

namespace Tovak
{
class Component;
}

// What game-object activation needs of the transform hierarchy: the children of a game
// object's Transform (class 4). The Transform installs its implementation; without one a game
// object has no children.
// Walks down a hierarchy stop at this depth: no real hierarchy comes near it, and a cycle that
// slipped past the checks on reading ends there instead of overflowing the stack.
constexpr int kMaxHierarchyWalkDepth = 2000;
// And visit at most this many transforms: a cycle with a repeated child would otherwise branch
// into exponential work within the depth.
constexpr int kMaxHierarchyWalkVisits = 1 << 20;

// What one walk down a hierarchy may still spend.
struct HierarchyWalkBudget
{
    int visitsLeft = kMaxHierarchyWalkVisits;
    // False once the depth or the visits are spent; counts the visit otherwise.
    bool Enter(int depth) { return depth < kMaxHierarchyWalkDepth && visitsLeft-- > 0; }
};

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
