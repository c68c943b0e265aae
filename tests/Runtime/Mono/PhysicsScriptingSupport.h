#pragma once

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/RaycastCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Scripting/MonoBehaviour.h"

#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <string>

// After the scripts are loaded: the physics classes' start-up hooks (which the player runs at its
// graphics start-up), the message tables again with them, the kit, and a physics manager in the
// manager table.
inline PhysicsManager* StartPhysicsForScripts()
{
    Collider::InitializeClass();
    MeshCollider::InitializeClass();
    RaycastCollider::InitializeClass();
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

// A managed string as UTF-8; "(null)" for none.
inline std::string ManagedString(MonoObject* string)
{
    if (string == nullptr)
        return "(null)";
    char* utf8 = mono_string_to_utf8(reinterpret_cast<MonoString*>(string));
    std::string result(utf8);
    mono_free(utf8);
    return result;
}

// What a string method of the behaviour's script (no arguments) returns; an exception it throws
// is printed and fails the test.
inline std::string InvokeForString(MonoBehaviour& behaviour, const char* method)
{
    MonoObject* instance = behaviour.GetInstance();
    MonoMethod* found = mono_class_get_method_from_name(mono_object_get_class(instance), method, 0);
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(found, instance, nullptr, &exception);
    if (exception != nullptr)
        mono_print_unhandled_exception(exception);
    EXPECT_EQ(exception, nullptr);
    return ManagedString(result);
}

// A new component of the class on the game object, reset.
template <class T>
T* AddResetComponent(Tovak::GameObject& gameObject)
{
    auto* component = static_cast<T*>(CreateObjectOfClass(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    gameObject.AddComponentInternal(*component);
    component->ResetDefaults();
    return component;
}
