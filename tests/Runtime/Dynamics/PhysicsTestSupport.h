#pragma once

#include "Platform/PhysicsKit/Fake/FakePhysicsKit.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform/TransformTestSupport.h"

#include <string>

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

// The name of a physics message ("OnCollisionEnter" and the like); empty for any other.
inline std::string PhysicsMessageName(int messageID)
{
    const std::string name = GetMessageHandler().GetMessageIdentifier(messageID).messageName;
    const bool physics = name.rfind("OnCollision", 0) == 0 || name.rfind("OnTrigger", 0) == 0 ||
                         name.rfind("OnJoint", 0) == 0;
    return physics ? name : std::string();
}

// Physics components over the recording kit, or over Bullet when the fixture asks for it: the
// kit and its scenes, a physics manager in the manager table.
class PhysicsComponentTest : public TransformTest
{
protected:
    explicit PhysicsComponentTest(bool overBullet = false) : m_OverBullet(overBullet) {}
    void SetUp() override
    {
        EnsurePhysicsMessagesRegistered();
        TransformTest::SetUp();
        if (!m_OverBullet)
            m_Kit.Install();
        InitializePhysics();
        m_Manager = NewTestObject<PhysicsManager>();
        SetManagerInContext(kPhysicsManager, m_Manager);
        m_Kit.ClearCalls();
    }
    void TearDown() override
    {
        // Components hold kit objects: they go before the kit.
        TransformTest::TearDown();
        SetManagerInContext(kPhysicsManager, nullptr);
        DestroySingleObject(m_Manager);
        CleanupPhysics();
        if (!m_OverBullet)
            SetPhysicsKitFactory(nullptr);
    }

    FakePhysicsKit m_Kit;
    PhysicsManager* m_Manager = nullptr;

private:
    bool m_OverBullet;
};
