#pragma once

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform/TransformTestSupport.h"

// The physics classes' message handlers, and the test component (217) receiving the physics
// messages, once per process.
inline void EnsurePhysicsMessagesRegistered()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    EnsureGameObjectTestsInitialized();
    // The handler tables are rebuilt from scratch: the test callbacks go in again.
    RegisterTestMessageCallbacks();
    for (const MessageIdentifier* message : {&kOnTriggerEnter, &kOnTriggerExit, &kOnTriggerStay, &kOnCollisionEnter,
                                             &kOnCollisionExit, &kOnCollisionStay, &kOnJointBreak})
        RegisterMessageCallback(217, *message, &RecordingComponent::RecordMessage, 0);
    Collider::InitializeClass();
    Rigidbody::InitializeClass();
    PhysicMaterial::InitializeClass();
    InitializeMessageHandlers();
}
