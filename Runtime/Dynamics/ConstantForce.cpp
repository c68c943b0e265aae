/*
 * Applies four stored vectors to a rigid body on every fixed step. The update list drives it:
 * AddToUpdateLists links the node to the fixed manager, which leads to FixedUpdate until the node
 * is taken out again. The vectors are read afresh in each step, so a change to these public fields
 * needs no further call.
 */
#include "Runtime/Dynamics/ConstantForce.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"

ConstantForce::ConstantForce(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Force(0.0f, 0.0f, 0.0f), m_RelativeForce(0.0f, 0.0f, 0.0f),
      m_Torque(0.0f, 0.0f, 0.0f), m_RelativeTorque(0.0f, 0.0f, 0.0f), m_FixedUpdateNode(this)
{
}

// The node is a member, so it must leave the list before its memory goes. This also runs when the
// node was never added or is already out.
ConstantForce::~ConstantForce()
{
    m_FixedUpdateNode.RemoveFromList();
}

void ConstantForce::ResetDefaults()
{
    Super::ResetDefaults();
    m_Force = Vector3f(0.0f, 0.0f, 0.0f);
    m_RelativeForce = Vector3f(0.0f, 0.0f, 0.0f);
    m_Torque = Vector3f(0.0f, 0.0f, 0.0f);
    m_RelativeTorque = Vector3f(0.0f, 0.0f, 0.0f);
}

template <class TransferFunction>
void ConstantForce::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Force, "m_Force");
    transfer.Transfer(m_RelativeForce, "m_RelativeForce");
    transfer.Transfer(m_Torque, "m_Torque");
    transfer.Transfer(m_RelativeTorque, "m_RelativeTorque");
}

IMPLEMENT_OBJECT_SERIALIZE(ConstantForce)

void ConstantForce::AddToUpdateLists()
{
    // Tools that build levels run without update lists.
    if (FixedBehaviourManager* manager = GetFixedBehaviourManagerPtr())
        manager->AddBehaviour(m_FixedUpdateNode, -1);
}

void ConstantForce::RemoveFromUpdateLists()
{
    m_FixedUpdateNode.RemoveFromList();
}

void ConstantForce::FixedUpdate()
{
    // Looked up every step: the body may come and go; without one there is nothing to push.
    Tovak::GameObject* gameObject = GetGameObject();
    Rigidbody* body = gameObject != nullptr ? gameObject->QueryComponent<Rigidbody>() : nullptr;
    if (body == nullptr)
        return;
    // Force and torque are given in world axes, the relative pair in the body's own axes, so those
    // turn with the body. All four add up within the step.
    body->AddForce(m_Force, kForceModeForce);
    body->AddRelativeForce(m_RelativeForce, kForceModeForce);
    body->AddTorque(m_Torque, kForceModeForce);
    body->AddRelativeTorque(m_RelativeTorque, kForceModeForce);
}

namespace
{
void RegisterConstantForceClass()
{
    // Behaviour has to be registered before this class, hence its registration function is passed
    // along.
    RegisterClassAfterBase<ConstantForce>(&RegisterBehaviourClass, false);
}
} // namespace

void RegisterConstantForceCallbacks()
{
    RegisterClassCallbacks(ConstantForce::GetClassIDStatic(), &RegisterConstantForceClass, nullptr, nullptr);
}
