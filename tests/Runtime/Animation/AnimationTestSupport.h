/*
 * Turns a name and an optional parent into a game object carrying a Transform, so a test can grow
 * a hierarchy from the root down.
 */
#pragma once

#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Graphics/Transform.h"

// Game-object fixture that builds transform hierarchies for animation tests.
class AnimationHierarchyTest : public GameObjectTest
{
protected:
    // A null parent leaves the transform at the top of its own hierarchy.
    Transform* MakeTransform(const char* name, Transform* parent = nullptr)
    {
        GameObject* gameObject = MakeGameObject(name);
        Transform* transform = Attach<Transform>(*gameObject);
        if (parent != nullptr)
            transform->SetParent(parent);
        return transform;
    }
};
