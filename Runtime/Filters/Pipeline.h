#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/AABB.h"

// A component without fields or behaviour, kept so that scenes holding it still load.
class Pipeline : public Tovak::Component
{
    DECLARE_OBJECT_CLASS(Pipeline, Tovak::Component, 17)
    DECLARE_OBJECT_SERIALIZE()
public:
    Pipeline(MemoryLabel label, ObjectCreationMode mode);
    ~Pipeline() override;
};

// The game object's bounds in world space, from its enabled renderer on an active object, else
// from its mesh filter's mesh; false and a zero box when it has neither.
bool GetGameObjectWorldBounds(Tovak::GameObject& gameObject, AABB& out);
AABB GetGameObjectWorldBounds(Tovak::GameObject& gameObject);
// The same bounds in the game object's own space.
bool GetGameObjectLocalBounds(Tovak::GameObject& gameObject, AABB& out);

void RegisterPipelineClass();
void RegisterPipelineCallbacks();
