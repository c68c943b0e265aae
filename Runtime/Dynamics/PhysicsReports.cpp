#include "Runtime/Dynamics/PhysicsReports.h"

#include "Platform/PhysicsKit/NxActor.h"
#include "Platform/PhysicsKit/NxConversions.h"
#include "Platform/PhysicsKit/NxJoint.h"
#include "Platform/PhysicsKit/NxShape.h"
#include "Runtime/BaseClasses/Object.h"

namespace
{
Collider* FirstCollider(NxActor* actor)
{
    if (actor == nullptr || actor->getNbShapes() == 0)
        return nullptr;
    return static_cast<Collider*>(actor->getShapes()[0]->getUserData());
}

Vector3f VelocityOf(NxActor* actor)
{
    return actor != nullptr && actor->isDynamic() ? FromNx(actor->getLinearVelocity()) : Vector3f();
}
} // namespace

void TriggerMessage::onTrigger(NxShape& triggerShape, NxShape& otherShape, NxTriggerFlag status)
{
    TriggerRecord record;
    record.status = status;
    record.trigger = static_cast<Collider*>(triggerShape.getUserData());
    record.other = static_cast<Collider*>(otherShape.getUserData());
    m_Queue.push_back(record);
}

void ContactMessage::onContactNotify(NxContactPair& pair, uint32_t events)
{
    CollisionRecord record;
    record.events = events;
    for (int side = 0; side < 2; ++side)
    {
        NxActor* actor = pair.isDeletedActor[side] ? nullptr : pair.actors[side];
        Rigidbody* body = actor != nullptr && actor->isDynamic() ? static_cast<Rigidbody*>(actor->getUserData()) : nullptr;
        (side == 0 ? record.body0 : record.body1) = body;
        (side == 0 ? record.collider0 : record.collider1) = FirstCollider(actor);
    }
    record.normalForceSum = FromNx(pair.sumNormalForce);
    record.frictionForceSum = FromNx(pair.sumFrictionForce);
    record.relativeVelocity = VelocityOf(pair.isDeletedActor[0] ? nullptr : pair.actors[0]) -
                              VelocityOf(pair.isDeletedActor[1] ? nullptr : pair.actors[1]);
    for (uint32_t i = 0; i < pair.pointCount; ++i)
    {
        const NxContactPoint& point = pair.points[i];
        ContactPointRecord contact;
        if (!(point.flags & 8) && point.shapes[0] != nullptr)
            contact.collider0 = static_cast<Collider*>(point.shapes[0]->getUserData());
        if (!(point.flags & 16) && point.shapes[1] != nullptr)
            contact.collider1 = static_cast<Collider*>(point.shapes[1]->getUserData());
        contact.point = FromNx(point.point);
        contact.normal = FromNx(point.normal);
        record.contacts.push_back(contact);
    }
    m_Queue.push_back(std::move(record));
}

bool BrokenJointMessage::onJointBreak(float breakingForce, NxJoint& brokenJoint)
{
    JointBreakRecord record;
    record.breakingForce = breakingForce;
    if (auto* joint = static_cast<Object*>(brokenJoint.getUserData()))
        record.jointInstanceID = joint->GetInstanceID();
    m_Queue.push_back(record);
    // The joint component releases its kit joint itself.
    return false;
}
