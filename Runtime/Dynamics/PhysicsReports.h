#pragma once

#include "Platform/PhysicsKit/NxCallbacks.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>
#include <vector>

class Collider;
class Rigidbody;

// The records name engine objects by instance ID: records queued by a zero-time step wait for the
// next fixed step, and the scripts of the frames in between may destroy what they name.
struct TriggerRecord
{
    // 1 enter, 2 leave, 4 stay.
    int32_t status = 0;
    int triggerID = 0;
    int otherID = 0;
};

struct ContactPointRecord
{
    // 0 where the stream marked the shape deleted.
    int collider0ID = 0;
    int collider1ID = 0;
    Vector3f point;
    Vector3f normal;
};

struct CollisionRecord
{
    // 2 start of touch, 4 end, 8 ongoing.
    uint32_t events = 0;
    // Written just before each send: the side whose receiver gets the message.
    uint8_t receivingSide = 0;
    // 0 for a static actor.
    int body0ID = 0;
    int body1ID = 0;
    // The colliders of the pair's first contact point; each actor's first shape without points
    // (or for a shape the stream marks deleted).
    int collider0ID = 0;
    int collider1ID = 0;
    Vector3f normalForceSum;
    Vector3f frictionForceSum;
    // Actor 0's velocity minus actor 1's; a static actor counts as still.
    Vector3f relativeVelocity;
    std::vector<ContactPointRecord> contacts;
};

struct JointBreakRecord
{
    float breakingForce = 0.0f;
    // The joint component (the kit joint's user data).
    int jointInstanceID = 0;
};

// The kit's report callbacks: each only queues into the physics manager's lists, which the fixed
// step dispatches after the poses are written back. While merging is on (zero-time steps queue
// for a fixed step that has not run), a record joins the queued one of the same pair, so a long
// pause keeps one record per touching pair.
class TriggerMessage : public NxUserTriggerReport
{
public:
    TriggerMessage(std::vector<TriggerRecord>& queue, const bool& merge) : m_Queue(queue), m_Merge(merge) {}
    void onTrigger(NxShape& triggerShape, NxShape& otherShape, NxTriggerFlag status) override;

private:
    std::vector<TriggerRecord>& m_Queue;
    const bool& m_Merge;
};

class ContactMessage : public NxUserContactReport
{
public:
    ContactMessage(std::vector<CollisionRecord>& queue, const bool& merge) : m_Queue(queue), m_Merge(merge) {}
    void onContactNotify(NxContactPair& pair, uint32_t events) override;

private:
    std::vector<CollisionRecord>& m_Queue;
    const bool& m_Merge;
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
