#pragma once

#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"

class Object;
class TempRemapTable;
class Transform;
namespace Tovak
{
class GameObject;
}

// Instantiation: a deep copy made through the serialization passes in memory. An asset is
// copied alone; a game object or any of its components brings the whole Transform hierarchy
// below that game object.

// Clone named with "(Clone)" and awakened; null when the source's clone cannot be resolved.
Object* CloneObject(Object& source);
// As CloneObject, with the root placed at a world position and rotation before it wakes.
Object* CloneObjectAt(Object& source, const Vector3f& position, const Quaternionf& rotation);

// Copy, rename and place without awakening; the table collects every source -> clone pair.
Object* CloneAndPlace(Object& source, const Vector3f& position, const Quaternionf& rotation, TempRemapTable& table);
// Produce and copy every object of the set; no renaming, placement or awakening.
Object* CloneObjectImpl(Object* source, TempRemapTable& table);
// Clears hide flags and runs the awake hooks of every clone in the table.
void AwakeClones(TempRemapTable& table);

// A new object of the source's class; a script component gets its script before any field.
Object* ProduceClone(Object& source);
// Produces the clone of gameObject with all its components and, below transform, all children;
// the clone's Transform (null when transform is null). The top clone has no parent.
Transform* CloneGameObjectHierarchy(Tovak::GameObject& gameObject, Transform* transform, TempRemapTable& table);

// The game object cloning starts from: a component's game object, a game object itself, else
// null.
Tovak::GameObject* GetGameObjectOfObject(Object* object);
