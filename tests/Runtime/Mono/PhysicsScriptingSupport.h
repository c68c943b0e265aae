#pragma once

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Scripting/MonoBehaviour.h"

// After the scripts are loaded: the physics classes' start-up hooks (which the player runs at its
// graphics start-up), the message tables again with them, the kit, and a physics manager in the
// manager table.
inline PhysicsManager* StartPhysicsForScripts()
{
    Collider::InitializeClass();
    Rigidbody::InitializeClass();
    PhysicMaterial::InitializeClass();
    InitializeMonoBehaviourClass();
    InitializeMessageHandlers();
    InitializePhysics();
    auto* manager = static_cast<PhysicsManager*>(
        CreateObjectOfClass(PhysicsManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerInContext(kPhysicsManager, manager);
    return manager;
}

// A named game object with a transform at the position, not yet active.
inline Tovak::GameObject* NewGameObjectAt(const char* name, const Vector3f& position)
{
    auto* gameObject = static_cast<Tovak::GameObject*>(
        CreateObjectOfClass(Tovak::GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->ResetDefaults();
    gameObject->SetName(name);
    auto* transform = static_cast<Transform*>(
        CreateObjectOfClass(Transform::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->AddComponentInternal(*transform);
    transform->ResetDefaults();
    transform->SetPosition(position);
    return gameObject;
}
