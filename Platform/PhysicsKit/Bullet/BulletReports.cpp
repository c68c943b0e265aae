// Contact and trigger reports of the Bullet kit: touching pairs and trigger overlaps are compared
// with the previous report after every step and every zero-time collision pass, and delivered in
// fetchResults.
#include "Platform/PhysicsKit/Bullet/BulletPhysicsKit.h"

#include "Platform/PhysicsKit/Bullet/BulletActor.h"
#include "Platform/PhysicsKit/Bullet/BulletHeightField.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <set>

namespace
{
// A group pair with none of these bits is left out of contact reporting altogether, not only out
// of delivery.
constexpr uint32_t kReportEvents = NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_END_TOUCH | NX_NOTIFY_ON_TOUCH;

NxVec3 FromBt(const btVector3& v)
{
    return NxVec3(v.x(), v.y(), v.z());
}

// Relies on the user pointer of a collision object being either null or exactly a BulletActor
// pointer, since the cast from void* checks nothing. Callers must handle a null result.
BulletActor* ActorOf(const btCollisionObject* object)
{
    return object != nullptr ? static_cast<BulletActor*>(object->getUserPointer()) : nullptr;
}

// What one step found of a touching actor pair.
struct Touch
{
    // Points and forces add up over all manifolds of the pair, so one Touch can cover several
    // shape contacts.
    std::vector<NxContactPoint> points;
    btVector3 normalForce{0, 0, 0};
    btVector3 frictionForce{0, 0, 0};
};

// The trigger's overlaps with the shapes of other actors.
struct TriggerOverlapCallback : btCollisionWorld::ContactResultCallback
{
    TriggerOverlapCallback(BulletScene& owner, BulletActor& probeActor, NxShape& probeShape,
                           const btCollisionObject& probeObject)
        : scene(owner), actor(probeActor), trigger(probeShape), probe(probeObject)
    {
    }

    // Replaces Bullet's default group and mask test instead of adding to it, so these conditions
    // alone decide which objects reach the narrow phase. Two static actors are rejected here, as
    // are other shapes of the trigger's own actor.
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const BulletActor* other = ActorOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
        // A trigger pair needs a body on at least one side; actors that detect no collisions
        // meet no triggers either.
        return other != nullptr && other != &actor && (actor.isDynamic() || other->isDynamic()) &&
               !actor.readActorFlag(NX_AF_DISABLE_COLLISION) && !other->readActorFlag(NX_AF_DISABLE_COLLISION);
    }

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int index0,
                             const btCollisionObjectWrapper* wrap1, int, int index1) override
    {
        // A positive distance means the surfaces are still apart; only touching or penetrating
        // points count as an overlap.
        if (point.getDistance() > 0.0f)
            return 0.0f;
        // Bullet may pass the probe on either side, so the other wrapper and its index have to be
        // chosen together.
        const bool probeFirst = wrap0->getCollisionObject() == &probe;
        const btCollisionObjectWrapper* otherWrap = probeFirst ? wrap1 : wrap0;
        const BulletActor* other = ActorOf(otherWrap->getCollisionObject());
        NxShape* shape =
            other != nullptr ? other->ShapeOfChild(ContactChildIndex(otherWrap, probeFirst ? index1 : index0)) : nullptr;
        // A shape its body holds directly passed no compound callback: its trigger rules here.
        if (shape != nullptr && shape == other->GetDirectShape() && !scene.TriggerMayTouch(trigger, *shape))
            return 0.0f;
        // One shape can yield many contact points but is listed once.
        if (shape != nullptr && std::find(shapes.begin(), shapes.end(), shape) == shapes.end())
            shapes.push_back(shape);
        return 0.0f;
    }

    BulletScene& scene;
    BulletActor& actor;
    NxShape& trigger;
    const btCollisionObject& probe;
    std::vector<NxShape*> shapes;
};
} // namespace

void BulletScene::GenerateReports(float elapsedTime)
{
    // Returning here leaves the remembered pairs as they are, so the next enabled pass compares
    // against the last one that ran.
    if (!m_ReportsEnabled || m_World == nullptr)
        return;
    GenerateTriggerReports();
    GenerateContactReports(elapsedTime);
}

// Collects this pass's touching pairs, then compares them with m_Touching: pairs missing now have
// ended, pairs new to it have started. Ends are queued before starts and continuing touches.
void BulletScene::GenerateContactReports(float elapsedTime)
{
    const float skin = m_BulletSDK.getParameter(NX_SKIN_WIDTH);
    // The report flags of the engine's three groups, looked up once per report.
    uint32_t groupFlags[3][3];
    for (NxActorGroup i = 0; i < 3; ++i)
        for (NxActorGroup j = 0; j < 3; ++j)
            groupFlags[i][j] = getActorGroupPairFlags(i, j);
    // Groups 1 and 2 read groupFlags[1][2]; a pair involving group 5 falls back to the scene
    // lookup, as the table would be overrun.
    auto pairFlags = [&](NxActorGroup a, NxActorGroup b) {
        return a < 3 && b < 3 ? groupFlags[a][b] : getActorGroupPairFlags(a, b);
    };
    std::map<ActorPair, Touch> touching;
    btDispatcher& dispatcher = *m_World->getDispatcher();
    const int manifolds = dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m)
    {
        const btPersistentManifold& manifold = *dispatcher.getManifoldByIndexInternal(m);
        const int count = manifold.getNumContacts();
        if (count == 0)
            continue;
        BulletActor* a = ActorOf(manifold.getBody0());
        BulletActor* b = ActorOf(manifold.getBody1());
        if (a == nullptr || b == nullptr || a == b)
            continue;
        // A pair whose flags are cleared while it touches drops out of the touching map here. It
        // is then erased from m_Touching without an end event, and counts as a new start if the
        // flags return.
        if ((pairFlags(a->getGroup(), b->getGroup()) & kReportEvents) == 0)
            continue;
        // Actor 0 is the older one; the manifold's order may be the other.
        const bool swapped = b->GetSerial() < a->GetSerial();
        BulletActor* actor0 = swapped ? b : a;
        BulletActor* actor1 = swapped ? a : b;
        // Finds the smallest distance within the skin. With a skin of 0.02 and distances 0.03,
        // 0.01 and -0.002, the result is index 2, and point 0 is skipped in the second loop as
        // well.
        int deepest = -1;
        for (int i = 0; i < count; ++i)
        {
            const btManifoldPoint& point = manifold.getContactPoint(i);
            if (point.getDistance() <= skin && (deepest < 0 || point.getDistance() <
                                                                   manifold.getContactPoint(deepest).getDistance()))
                deepest = i;
        }
        // Must come before the map access below, which would create an entry and so mark the pair
        // as touching without any point.
        if (deepest < 0)
            continue;
        Touch& touch = touching[ActorPair(actor0, actor1)];
        // The patch normal points from actor 1's shape towards actor 0's.
        const btVector3 onB = manifold.getContactPoint(deepest).m_normalWorldOnB;
        // Bullet's normal points from body 1 to body 0, so it is negated when the actors were
        // swapped. All points reported from this manifold share it.
        const NxVec3 normal = FromBt(swapped ? -onB : onB);
        for (int i = 0; i < count; ++i)
        {
            const btManifoldPoint& point = manifold.getContactPoint(i);
            if (point.getDistance() > skin)
                continue;
            NxContactPoint contact;
            // Child indices follow the manifold's body order, so they swap together with the
            // actors.
            contact.shapes[0] = actor0->ShapeOfChild(swapped ? point.m_index1 : point.m_index0);
            contact.shapes[1] = actor1->ShapeOfChild(swapped ? point.m_index0 : point.m_index1);
            // Bullet keeps one point on each surface; their midpoint is reported, so x values of
            // 1.0 and 1.2 give 1.1.
            contact.point = FromBt((point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f);
            contact.normal = normal;
            touch.points.push_back(contact);
            // A zero-time pass would divide by zero here, so its forces stay zero while its points
            // are still reported.
            if (elapsedTime > 0.0f)
            {
                const btScalar sign = swapped ? -1.0f : 1.0f;
                // Impulse divided by time gives force: an impulse of 2 over 0.02 seconds adds 100.
                // Each point uses its own normal here, not the shared one.
                touch.normalForce += point.m_normalWorldOnB * (sign * point.getAppliedImpulse() / elapsedTime);
                touch.frictionForce += (point.m_lateralFrictionDir1 * point.m_appliedImpulseLateral1 +
                                        point.m_lateralFrictionDir2 * point.m_appliedImpulseLateral2) *
                                       (sign / elapsedTime);
            }
        }
    }

    // End events pass no touch and so carry no points. A null actor is marked as deleted in the
    // pair.
    auto queue = [&](BulletActor* actor0, BulletActor* actor1, uint32_t events, const Touch* touch) {
        PendingContact report;
        report.events = events;
        report.pair.actors[0] = actor0;
        report.pair.actors[1] = actor1;
        report.pair.isDeletedActor[0] = actor0 == nullptr;
        report.pair.isDeletedActor[1] = actor1 == nullptr;
        if (touch != nullptr)
        {
            report.points = touch->points;
            report.pair.sumNormalForce = FromBt(touch->normalForce);
            report.pair.sumFrictionForce = FromBt(touch->frictionForce);
        }
        m_PendingContacts.push_back(std::move(report));
    };

    // Either actor may be null here, so the flags come from the entry itself and not from the
    // actors' groups.
    for (const LostPair& lost : m_LostPairs)
        if (lost.flags & NX_NOTIFY_ON_END_TOUCH)
            queue(lost.actors[0], lost.actors[1], NX_NOTIFY_ON_END_TOUCH, nullptr);
    m_LostPairs.clear();

    // The groups are read through the stored actor pointers, so a pair must leave m_Touching
    // before either actor is destroyed.
    for (auto it = m_Touching.begin(); it != m_Touching.end();)
    {
        if (touching.count(it->first) == 0)
        {
            const uint32_t flags = pairFlags(it->first.first->getGroup(), it->first.second->getGroup());
            if (flags & NX_NOTIFY_ON_END_TOUCH)
                queue(it->first.first, it->first.second, NX_NOTIFY_ON_END_TOUCH, nullptr);
            it = m_Touching.erase(it);
        }
        else
        {
            ++it;
        }
    }
    for (const auto& [pair, touch] : touching)
    {
        const uint32_t flags = pairFlags(pair.first->getGroup(), pair.second->getGroup());
        uint32_t events = NX_NOTIFY_ON_TOUCH;
        // The pair is remembered whatever its flags say, so a start is recognised only once. A new
        // pair with only NX_NOTIFY_ON_TOUCH set gets a touch event and no start.
        if (m_Touching.emplace(pair, true).second)
            events |= NX_NOTIFY_ON_START_TOUCH;
        events &= flags;
        if (events != 0)
            queue(pair.first, pair.second, events, &touch);
    }
    // The points were copied; the pairs point into them at delivery.
    for (PendingContact& report : m_PendingContacts)
    {
        // Runs over all pending reports, including those of earlier passes not yet fetched,
        // because growing the vector may have relocated them. Pointers are set only once the list
        // is complete.
        report.pair.points = report.points.empty() ? nullptr : report.points.data();
        report.pair.pointCount = static_cast<uint32_t>(report.points.size());
    }
}

// Tests every trigger probe against the world and compares the overlaps with m_TriggerPairs. An
// overlap lasting three passes yields enter, stay, stay, and then leave on the fourth.
void BulletScene::GenerateTriggerReports()
{
    std::set<ShapePair> overlapping;
    std::vector<PendingTrigger> found;
    for (const auto& actor : m_Actors)
    {
        for (BulletActor::TriggerProbe& probe : actor->GetTriggerProbes())
        {
            // Places the probe at the body's transform times the child's local one: an unrotated
            // body at x = 10 with a child offset of 2 puts it at 12. A shape that is not among the
            // children is tested at the body's own transform.
            probe.object->setWorldTransform(actor->GetBody().getWorldTransform() * [&] {
                for (int i = 0; i < actor->GetChildCount(); ++i)
                    if (actor->ShapeOfChild(i) == probe.shape)
                        return actor->GetChildTransform(i);
                return btTransform::getIdentity();
            }());
            TriggerOverlapCallback callback(*this, *actor, *probe.shape, *probe.object);
            // The callback is filled before contactTest returns, so its shapes can be read
            // straight away.
            m_World->contactTest(probe.object.get(), callback);
            for (NxShape* other : callback.shapes)
                overlapping.insert(ShapePair(probe.shape, other));
        }
    }
    for (auto it = m_TriggerPairs.begin(); it != m_TriggerPairs.end();)
    {
        if (overlapping.count(it->first) == 0)
        {
            // The pair keys hold const pointers, while the user report takes mutable shapes.
            m_PendingTriggers.push_back(PendingTrigger{const_cast<NxShape*>(it->first.first),
                                                       const_cast<NxShape*>(it->first.second), NX_TRIGGER_ON_LEAVE});
            it = m_TriggerPairs.erase(it);
        }
        else
        {
            ++it;
        }
    }
    for (const ShapePair& pair : overlapping)
    {
        const bool entered = m_TriggerPairs.emplace(pair, true).second;
        m_PendingTriggers.push_back(PendingTrigger{const_cast<NxShape*>(pair.first), const_cast<NxShape*>(pair.second),
                                                   entered ? NX_TRIGGER_ON_ENTER : NX_TRIGGER_ON_STAY});
    }
}

// Drops the shape in both roles, as trigger and as other, without queuing a leave event. Pending
// entries must go too, since fetchResults dereferences their shape pointers.
void BulletScene::ForgetShape(const NxShape& shape)
{
    for (auto it = m_TriggerPairs.begin(); it != m_TriggerPairs.end();)
        it = (it->first.first == &shape || it->first.second == &shape) ? m_TriggerPairs.erase(it) : std::next(it);
    for (auto it = m_PendingTriggers.begin(); it != m_PendingTriggers.end();)
        it = (it->trigger == &shape || it->other == &shape) ? m_PendingTriggers.erase(it) : std::next(it);
    ForgetWheelGround(shape);
}

// Delivers triggers first, then contacts, then joint breaks and cloth results. Both arguments are
// ignored and the result is always true.
bool BulletScene::fetchResults(NxSimulationStatus /*status*/, bool /*block*/)
{
    std::vector<PendingTrigger> triggers;
    // Swapping empties the member list before user code runs, so events queued during a callback
    // wait for the next fetch and cannot disturb this loop. Without a registered report the events
    // are discarded.
    triggers.swap(m_PendingTriggers);
    std::vector<PendingContact> contacts;
    // A swap leaves the elements where they are, so the point pointers set in
    // GenerateContactReports stay valid.
    contacts.swap(m_PendingContacts);
    if (NxUserTriggerReport* report = getUserTriggerReport())
        for (const PendingTrigger& trigger : triggers)
            report->onTrigger(*trigger.trigger, *trigger.other, trigger.status);
    if (NxUserContactReport* report = getUserContactReport())
        for (PendingContact& contact : contacts)
            report->onContactNotify(contact.pair, contact.events);
    ReportJointBreaks();
    WriteClothResults();
    return true;
}
