#pragma once

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Vector3f.h"

// Pushes the game object's rigid body with four fixed vectors every fixed step while enabled.
class ConstantForce : public Behaviour
{
    DECLARE_OBJECT_CLASS(ConstantForce, Behaviour, 75)
    DECLARE_OBJECT_SERIALIZE()
public:
    ConstantForce(MemoryLabel label, ObjectCreationMode mode);
    ~ConstantForce() override;

    void ResetDefaults() override;
    void AddToUpdateLists() override;
    void RemoveFromUpdateLists() override;
    void FixedUpdate() override;

    Vector3f m_Force;
    Vector3f m_RelativeForce;
    Vector3f m_Torque;
    Vector3f m_RelativeTorque;

private:
    ListNode m_FixedUpdateNode;
};

void RegisterConstantForceCallbacks();
