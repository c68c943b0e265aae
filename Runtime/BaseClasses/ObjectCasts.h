#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"

// Null-safe downcasts by class derivation; null when the object is of another class.
inline Tovak::GameObject* CastToGameObject(Object* object)
{
    if (object == nullptr || !Object::IsDerivedFromClass(*object, Tovak::GameObject::GetClassIDStatic()))
        return nullptr;
    return static_cast<Tovak::GameObject*>(object);
}

inline Tovak::Component* CastToComponent(Object* object)
{
    if (object == nullptr || !Object::IsDerivedFromClass(*object, Tovak::Component::GetClassIDStatic()))
        return nullptr;
    return static_cast<Tovak::Component*>(object);
}

// Script components (class 114) are components whose class lives with the scripting host.
inline Tovak::Component* CastToMonoBehaviour(Object* object)
{
    constexpr int kMonoBehaviourClassID = 114;
    if (object == nullptr || !Object::IsDerivedFromClass(*object, kMonoBehaviourClassID))
        return nullptr;
    return static_cast<Tovak::Component*>(object);
}
