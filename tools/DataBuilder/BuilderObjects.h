#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Math/FloatMath.h"
#include "Runtime/Math/Quaternionf.h"

#include <utility>
#include <vector>

// Helpers the builder's levels share for making their objects.

// A fresh object of the class with its defaults, or null.
template <class T>
T* CreateAsset()
{
    Object* object = CreateObjectOfClass(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    object->ResetDefaults();
    return static_cast<T*>(object);
}

inline Quaternionf EulerDegrees(float x, float y, float z)
{
    const float toRadians = kPI / 180.0f;
    return Normalize(EulerToQuaternion(Vector3f(x * toRadians, y * toRadians, z * toRadians)));
}

// Level 0's scene objects numbered from firstLocalID: each game object followed by its
// components, in scene order, then the level's other objects.
inline std::vector<std::pair<int, Object*>> NumberSceneObjects(const std::vector<Tovak::GameObject*>& gameObjects,
                                                               const std::vector<Object*>& levelObjects, int firstLocalID)
{
    std::vector<std::pair<int, Object*>> numbered;
    int localID = firstLocalID;
    for (Tovak::GameObject* gameObject : gameObjects)
    {
        numbered.emplace_back(localID++, gameObject);
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            if (Tovak::Component* part = gameObject->GetComponentPtrAtIndex(i))
                numbered.emplace_back(localID++, part);
    }
    for (Object* object : levelObjects)
        if (object != nullptr)
            numbered.emplace_back(localID++, object);
    return numbered;
}
