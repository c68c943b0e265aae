/*
 * Turns the kit's trigger, contact and joint-break callbacks into records that name engine objects
 * by instance ID, and appends them to queues the message objects hold by reference. Shapes and
 * actors are looked up through their user data, with 0 standing for whatever is absent or deleted.
 * While the shared merge flag is on, a repeated trigger record is dropped, and a contact record
 * replaces the queued one of its pair but keeps that one's event bits. Joint breaks are queued
 * without merging, and the joint component is told at once.
 */
#include "Runtime/Dynamics/PhysicsReports.h"

#include "Runtime/Dynamics/Joint.h"

#include "Platform/PhysicsKit/NxActor.h"
#include "Platform/PhysicsKit/NxConversions.h"
#include "Platform/PhysicsKit/NxJoint.h"
#include "Platform/PhysicsKit/NxShape.h"
#include "Runtime/BaseClasses/Object.h"

#include <algorithm>

namespace
{
constexpr uint32_t kDeletedShape0 = 8;
constexpr uint32_t kDeletedShape1 = 16;

int IDOf(void* userData)
{
    return userData != nullptr ? static_cast<Object*>(userData)->GetInstanceID() : 0;
}

int ShapeID(NxShape* shape)
{
    return shape != nullptr ? IDOf(shape->getUserData()) : 0;
}

int FirstColliderID(NxActor* actor)
{
    // An actor without shapes has to leave here, since the next line reads element 0 of its shape
    // array.
    if (actor == nullptr || actor->getNbShapes() == 0)
        return 0;
    return ShapeID(actor->getShapes()[0]);
}

Vector3f VelocityOf(NxActor* actor)
{
    return actor != nullptr && actor->isDynamic() ? FromNx(actor->getLinearVelocity()) : Vector3f();
}

// A static actor's receiver is its collider, a body's the body: that names the actor.
bool SamePair(const CollisionRecord& a, const CollisionRecord& b)
{
    // The negation keeps the two kinds of ID apart: body 12 yields 12, while a static side touched
    // at collider 12 yields -12.
    auto side = [](int body, int collider) { return body != 0 ? body : -collider; };
    return side(a.body0ID, a.collider0ID) == side(b.body0ID, b.collider0ID) &&
           side(a.body1ID, a.collider1ID) == side(b.body1ID, b.collider1ID);
}
} // namespace

void TriggerMessage::onTrigger(NxShape& triggerShape, NxShape& otherShape, NxTriggerFlag status)
{
    TriggerRecord record;
    record.status = status;
    record.triggerID = ShapeID(&triggerShape);
    record.otherID = ShapeID(&otherShape);
    if (m_Merge)
    {
        // Status belongs to the comparison, so an enter (1) and a stay (4) of the same two shapes
        // remain separate records, and only an exact repeat is dropped.
        auto same = [&](const TriggerRecord& queued) {
            return queued.status == record.status && queued.triggerID == record.triggerID &&
                   queued.otherID == record.otherID;
        };
        if (std::any_of(m_Queue.begin(), m_Queue.end(), same))
            return;
    }
    m_Queue.push_back(record);
}

void ContactMessage::onContactNotify(NxContactPair& pair, uint32_t events)
{
    CollisionRecord record;
    record.events = events;
    NxActor* actors[2];
    for (int side = 0; side < 2; ++side)
    {
        // The deleted mark is tested before the pointer is used. A side nulled here ends up with
        // body ID 0, zero velocity and no first shape to fall back on.
        actors[side] = pair.isDeletedActor[side] ? nullptr : pair.actors[side];
        const int body = actors[side] != nullptr && actors[side]->isDynamic() ? IDOf(actors[side]->getUserData()) : 0;
        (side == 0 ? record.body0ID : record.body1ID) = body;
    }
    record.normalForceSum = FromNx(pair.sumNormalForce);
    record.frictionForceSum = FromNx(pair.sumFrictionForce);
    record.relativeVelocity = VelocityOf(actors[0]) - VelocityOf(actors[1]);
    record.contacts.reserve(pair.pointCount);
    for (uint32_t i = 0; i < pair.pointCount; ++i)
    {
        const NxContactPoint& point = pair.points[i];
        ContactPointRecord contact;
        // The two bits are independent: flags of 24 leave both collider IDs at 0, and flags of 8
        // still let the second shape be read.
        if (!(point.flags & kDeletedShape0))
            contact.collider0ID = ShapeID(point.shapes[0]);
        if (!(point.flags & kDeletedShape1))
            contact.collider1ID = ShapeID(point.shapes[1]);
        contact.point = FromNx(point.point);
        contact.normal = FromNx(point.normal);
        record.contacts.push_back(contact);
    }
    // The colliders that touched (an actor's first shape need not be one of them); the first
    // shape stands in without points or for a deleted shape.
    const int touched0 = record.contacts.empty() ? 0 : record.contacts[0].collider0ID;
    const int touched1 = record.contacts.empty() ? 0 : record.contacts[0].collider1ID;
    record.collider0ID = touched0 != 0 ? touched0 : FirstColliderID(actors[0]);
    record.collider1ID = touched1 != 0 ? touched1 : FirstColliderID(actors[1]);
    if (m_Merge)
    {
        auto queued = std::find_if(m_Queue.begin(), m_Queue.end(),
                                   [&](const CollisionRecord& other) { return SamePair(other, record); });
        if (queued != m_Queue.end())
        {
            // The old bits must be taken over before the move overwrites them. A queued start of
            // touch (2) followed by an ongoing contact (8) gives 10, so the start is still
            // reported, while forces, velocity and contact points come from the newest callback.
            record.events |= queued->events;
            *queued = std::move(record);
            return;
        }
    }
    m_Queue.push_back(std::move(record));
}

bool BrokenJointMessage::onJointBreak(float breakingForce, NxJoint& brokenJoint)
{
    JointBreakRecord record;
    record.breakingForce = breakingForce;
    record.jointInstanceID = IDOf(brokenJoint.getUserData());
    m_Queue.push_back(record);
    // The kit releases the broken joint itself: the component only forgets it.
    auto* object = static_cast<Object*>(brokenJoint.getUserData());
    if (object != nullptr && object->IsDerivedFrom(Tovak::Joint::GetClassIDStatic()))
        static_cast<Tovak::Joint*>(object)->ForgetBrokenKitJoint();
    return true;
}
