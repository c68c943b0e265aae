#pragma once

#include "Platform/PhysicsKit/NxCallbacks.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>
#include <vector>

class Collider;
class Rigidbody;

struct TriggerRecord
{
    // 1 enter, 2 leave, 4 stay.
    int32_t status = 0;
    Collider* trigger = nullptr;
    Collider* other = nullptr;
};

struct ContactPointRecord
{
    Collider* collider0 = nullptr;
    Collider* collider1 = nullptr;
    Vector3f point;
    Vector3f normal;
};

struct CollisionRecord
{
    // 2 start of touch, 4 end, 8 ongoing.
    uint32_t events = 0;
    uint8_t receivingSide = 0;
    Rigidbody* body0 = nullptr;
    Rigidbody* body1 = nullptr;
    Collider* collider0 = nullptr;
    Collider* collider1 = nullptr;
    Vector3f normalForceSum;
    Vector3f frictionForceSum;
    Vector3f relativeVelocity;
    std::vector<ContactPointRecord> contacts;
};

struct JointBreakRecord
{
    float breakingForce = 0.0f;
    // The joint component (the kit joint's user data is the joint as an Object).
    int jointInstanceID = 0;
};

// The kit's report callbacks: each only queues into the physics manager's lists, which the
// fixed step dispatches after the poses are written back.
class TriggerMessage : public NxUserTriggerReport
{
public:
    explicit TriggerMessage(std::vector<TriggerRecord>& queue) : m_Queue(queue) {}
    void onTrigger(NxShape& triggerShape, NxShape& otherShape, NxTriggerFlag status) override;

private:
    std::vector<TriggerRecord>& m_Queue;
};

class ContactMessage : public NxUserContactReport
{
public:
    explicit ContactMessage(std::vector<CollisionRecord>& queue) : m_Queue(queue) {}
    void onContactNotify(NxContactPair& pair, uint32_t events) override;

private:
    std::vector<CollisionRecord>& m_Queue;
};

class BrokenJointMessage : public NxUserNotify
{
public:
    explicit BrokenJointMessage(std::vector<JointBreakRecord>& queue) : m_Queue(queue) {}
    bool onJointBreak(float breakingForce, NxJoint& brokenJoint) override;
    void onWake(NxActor**, uint32_t) override {}
    void onSleep(NxActor**, uint32_t) override {}

private:
    std::vector<JointBreakRecord>& m_Queue;
};
