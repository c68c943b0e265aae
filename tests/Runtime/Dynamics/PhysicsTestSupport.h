#pragma once

#include "Platform/PhysicsKit/Fake/FakeJoints.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/RaycastCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Heightmap/TerrainCollider.h"
#include "Runtime/Graphics/Transform/TransformTestSupport.h"

#include <functional>
#include <string>
#include <vector>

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
                                             &kOnCollisionExit, &kOnCollisionStay, &kOnJointBreak,
                                             &kOnControllerColliderHit})
        RegisterMessageCallback(217, *message, &RecordingComponent::RecordMessage, 0);
    Collider::InitializeClass();
    MeshCollider::InitializeClass();
    RaycastCollider::InitializeClass();
    TerrainCollider::InitializeClass();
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

    // A game object with a recorder that writes "name.Message" into the trace (with the receiving
    // side after collision messages when m_TraceSides is set; its supported messages choose the
    // report group), a box collider and, when asked, a rigid body; active.
    struct Party
    {
        Transform* transform;
        TestComponent* recorder;
        BoxCollider* box;
        Rigidbody* body;
    };
    Party MakeParty(const char* name, bool withBody, int supported, Transform* parent, const Vector3f& position,
                    const Vector3f& scale, bool trigger)
    {
        Transform* transform = MakeTransform(name, parent);
        transform->SetPosition(position);
        transform->SetLocalScale(scale);
        TestComponent* recorder = Attach<TestComponent>(*transform->GetGameObject());
        recorder->supportedMessages = supported;
        recorder->onMessage = [this, name](RecordingComponent& self, int id) {
            const std::string message = PhysicsMessageName(id);
            if (message.empty())
                return;
            std::string entry = std::string(name) + "." + message;
            const MessageData& data = self.receivedData.back();
            if (m_TraceSides && data.type == kMessageDataCollision)
                entry += std::to_string(static_cast<const CollisionRecord*>(data.GetPointer())->receivingSide);
            m_Trace.push_back(entry);
            if (onMessage)
                onMessage(self, id);
        };
        Rigidbody* body = nullptr;
        if (withBody)
        {
            body = Attach<Rigidbody>(*transform->GetGameObject());
            body->ResetDefaults();
        }
        BoxCollider* box = Attach<BoxCollider>(*transform->GetGameObject());
        box->ResetDefaults();
        box->SetIsTrigger(trigger);
        transform->GetGameObject()->Activate();
        return Party{transform, recorder, box, body};
    }
    // A component attached to the party's inactive game object and reset, set up, then the game
    // object activated (a joint's first application sees every field).
    template <class T>
    T* AddToInactive(Party& party, const std::function<void(T&)>& setup = {})
    {
        GameObject& gameObject = *party.transform->GetGameObject();
        gameObject.Deactivate(0);
        T* component = Attach<T>(gameObject);
        component->ResetDefaults();
        if (setup)
            setup(*component);
        gameObject.Activate();
        return component;
    }
    // The trace so far, joined, and emptied.
    std::string TakeTrace()
    {
        std::string joined;
        for (const std::string& entry : m_Trace)
            joined += entry + ";";
        m_Trace.clear();
        return joined;
    }

    FakePhysicsKit m_Kit;
    PhysicsManager* m_Manager = nullptr;
    std::vector<std::string> m_Trace;
    bool m_TraceSides = false;
    // Called after each traced message.
    std::function<void(RecordingComponent&, int)> onMessage;

private:
    bool m_OverBullet;
};
