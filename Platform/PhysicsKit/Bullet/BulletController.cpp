// The capsule controller's queries over a Bullet scene.
#include "Platform/PhysicsKit/Bullet/BulletActor.h"
#include "Platform/PhysicsKit/Bullet/BulletHeightField.h"
#include "Platform/PhysicsKit/Bullet/BulletPhysicsKit.h"
#include "Platform/PhysicsKit/KitController.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
btVector3 ToBt(const NxVec3& v)
{
    return btVector3(v.x, v.y, v.z);
}

NxVec3 FromBt(const btVector3& v)
{
    return NxVec3(v.x(), v.y(), v.z());
}

// What a controller's queries may meet: not its own actor, not an actor with collision off,
// only shapes of the groups, never triggers.
struct ControllerFilter
{
    const BulletActor* own;
    // Bit n admits shape group n, so 0b101 admits groups 0 and 2.
    uint32_t groups;

    // The coarse test, made on the whole actor before any geometry. GetGroupMask covers every
    // shape the actor has, triggers included, so an accepted actor can still be hit on a shape of
    // the wrong group or on a trigger; ShapeOf settles that for each hit.
    const BulletActor* Accepts(const btCollisionObject* object) const
    {
        const auto* actor = object != nullptr ? static_cast<const BulletActor*>(object->getUserPointer()) : nullptr;
        if (actor == nullptr || actor == own || actor->readActorFlag(NX_AF_DISABLE_COLLISION) ||
            (actor->GetGroupMask() & groups) == 0)
            return nullptr;
        return actor;
    }
    // Whether the object's shape, at its place, reaches into the query's bounds. A compound
    // culls its children so before any test; a shape its body holds directly is culled here
    // alike, so that what lies just outside (within the broadphase's margin) is never tested.
    static bool Reaches(const btBroadphaseProxy* proxy, const btVector3& lo, const btVector3& hi)
    {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const btCollisionShape* shape = object->getCollisionShape();
        if (shape->isCompound())
            return true;
        btVector3 shapeLo, shapeHi;
        shape->getAabb(object->getWorldTransform(), shapeLo, shapeHi);
        return TestAabbAgainstAabb2(shapeLo, shapeHi, lo, hi);
    }
    // The hit's local shape part and index as a ray or sweep reports them (-1 and the child).
    NxShape* ShapeOf(const btCollisionObject* object, int shapePart, int index) const
    {
        // The group mask cannot tell which shape was struck, so the hit is traced back to its kit
        // shape and that shape's own group and trigger flag are tested.
        const BulletActor* actor = Accepts(object);
        NxShape* shape = actor != nullptr ? ShapeOfLocalHit(*actor, shapePart, index) : nullptr;
        // The mask has 32 bits: a group of 32 or more has no bit in it, and shifting 1u that far
        // is undefined, so the range test has to come before the shift.
        if (shape == nullptr || shape->getGroup() >= 32 || (groups & (1u << shape->getGroup())) == 0 ||
            shape->getFlag(NX_TRIGGER_ENABLE))
            return nullptr;
        return shape;
    }
};

// Keeps the nearest surface that opposes the motion. A refused hit returns the fraction unchanged,
// so it does not shorten the sweep and something behind it can still be found.
struct ControllerSweepCallback : btCollisionWorld::ConvexResultCallback
{
    ControllerSweepCallback(const ControllerFilter& f, const btVector3& m) : filter(f), motion(m) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        // Overriding this replaces Bullet's own filter group and mask test, so the kit's groups
        // alone decide.
        return filter.Accepts(static_cast<btCollisionObject*>(proxy->m_clientObject)) != nullptr &&
               ControllerFilter::Reaches(proxy, sweptLo, sweptHi);
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        const btCollisionWorld::LocalShapeInfo* info = result.m_localShapeInfo;
        // Bullet gives shape info for compound children and triangles. Without it the body holds
        // its one shape directly, and ShapeOfChild then answers for any index, so -1 and 0 will
        // do.
        NxShape* shape = info != nullptr ? filter.ShapeOf(result.m_hitCollisionObject, info->m_shapePart, info->m_triangleIndex)
                                         : filter.ShapeOf(result.m_hitCollisionObject, -1, 0);
        if (shape == nullptr)
            return m_closestHitFraction;
        // Normals may arrive in the hit object's frame. They are turned to world space first,
        // because the motion they are compared with is in world space.
        const btVector3 normal =
            (normalInWorldSpace ? result.m_hitNormalLocal
                                : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal)
                .normalized();
        // Surfaces the motion leaves or grazes do not stop it.
        if (normal.dot(motion) >= 0.0f)
            return m_closestHitFraction;
        // The second condition lets the first accepted hit in even when its fraction is not below
        // the starting value of 1, a touch at the very end of the motion.
        if (result.m_hitFraction < m_closestHitFraction || hit.shape == nullptr)
        {
            m_closestHitFraction = result.m_hitFraction;
            hit.t = result.m_hitFraction;
            hit.shape = shape;
            // Despite the field's name, Bullet's convex sweep reports this point in world space,
            // so it needs no transform.
            hit.point = FromBt(result.m_hitPointLocal);
            hit.normal = FromBt(normal);
        }
        return m_closestHitFraction;
    }

    ControllerFilter filter;
    // Only the sign of its product with a normal matters, so it need not be unit length. With zero
    // motion that product is 0 for every surface and no hit is kept.
    btVector3 motion;
    // The box around the capsule at both ends of the sweep. It must be filled in before the sweep
    // runs, since Reaches culls directly held shapes against it.
    btVector3 sweptLo{0, 0, 0};
    btVector3 sweptHi{0, 0, 0};
    KitController::SweepHit hit;
};

// Gathers one push per overlapped shape, the vector that moves the probe out of it along the
// contact normal.
struct PenetrationCallback : btCollisionWorld::ContactResultCallback
{
    PenetrationCallback(const ControllerFilter& f, const btCollisionObject& p) : filter(f), probe(p)
    {
        // The bounds are taken here once, so the probe needs its shape and transform before this
        // callback is constructed.
        probe.getCollisionShape()->getAabb(probe.getWorldTransform(), probeLo, probeHi);
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return filter.Accepts(static_cast<btCollisionObject*>(proxy->m_clientObject)) != nullptr &&
               ControllerFilter::Reaches(proxy, probeLo, probeHi);
    }

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int index0,
                             const btCollisionObjectWrapper* wrap1, int, int index1) override
    {
        // Touching is not penetrating.
        if (point.getDistance() > -1e-4f)
            return 0.0f;
        // Bullet may pass the probe as either object of the pair, so the other side, its index and
        // the normal's sign all follow from this test.
        const bool probeFirst = wrap0->getCollisionObject() == &probe;
        const btCollisionObjectWrapper* other = probeFirst ? wrap1 : wrap0;
        // For a contact on a triangle the reported index is the triangle's; ContactChildIndex
        // turns it into the index of the actor's child, which is what part -1 calls for.
        NxShape* shape = filter.ShapeOf(other->getCollisionObject(), -1, ContactChildIndex(other, probeFirst ? index1 : index0));
        if (shape == nullptr)
            return 0.0f;
        // The normal on B points from B towards A.
        btVector3 out = probeFirst ? point.m_normalWorldOnB : -point.m_normalWorldOnB;
        const btScalar depth = -point.getDistance();
        // A zero or non-finite normal would turn into NaN when normalised and spoil the
        // controller's position. The negated comparison also catches a NaN length.
        if (!(out.length2() > 0.0f) || !std::isfinite(out.length2()) || !std::isfinite(depth))
            return 0.0f;
        const btVector3 push = out.normalized() * std::min(depth, maxDepth);
        // btVector3's default constructor leaves it uninitialised.
        btVector3& deepest = pushes.try_emplace(shape, btVector3(0.0f, 0.0f, 0.0f)).first->second;
        if (push.length2() > deepest.length2())
            deepest = push;
        return 0.0f;
    }

    ControllerFilter filter;
    const btCollisionObject& probe;
    btVector3 probeLo{0, 0, 0};
    btVector3 probeHi{0, 0, 0};
    // Caps the length of a push. At the initial 0 every push would come out zero, so the caller
    // sets it before the contact test.
    btScalar maxDepth = 0.0f;
    // Ordered by shape address, so the order of the pushes carries no meaning.
    std::map<NxShape*, btVector3> pushes;
};

// The closest ray hit on an admitted shape, passing through the holes of a height field.
struct SurfaceRayCallback : btCollisionWorld::ClosestRayResultCallback
{
    SurfaceRayCallback(const ControllerFilter& f, const btVector3& from, const btVector3& to)
        : ClosestRayResultCallback(from, to), filter(f)
    {
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return filter.Accepts(static_cast<btCollisionObject*>(proxy->m_clientObject)) != nullptr;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        const btCollisionWorld::LocalShapeInfo* info = result.m_localShapeInfo;
        NxShape* shape = info != nullptr ? filter.ShapeOf(result.m_collisionObject, info->m_shapePart, info->m_triangleIndex)
                                         : filter.ShapeOf(result.m_collisionObject, -1, 0);
        // ResolveRayHitOn needs somewhere to write the face, but only its verdict is used here:
        // false means a hole, and the ray goes on to whatever lies beneath.
        uint32_t face = 0;
        if (shape == nullptr ||
            (info != nullptr &&
             !ResolveRayHitOn(*shape, info->m_shapePart, info->m_triangleIndex,
                              FromBt(m_rayFromWorld.lerp(m_rayToWorld, result.m_hitFraction)), face)))
            return m_closestHitFraction;
        return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
    }
    ControllerFilter filter;
};

// Answers KitController's geometric questions from the Bullet scene's query world. Each query
// builds a temporary upright capsule or ray with its own filter and leaves nothing behind in the
// world.
class BulletController : public KitController
{
public:
    BulletController(BulletScene& scene, const NxCapsuleControllerDesc& desc) : KitController(scene, desc), m_Bullet(scene) {}

protected:
    // Returns the first blocking hit, its t being the fraction of the motion travelled. On false,
    // hit is left as it was.
    bool SweepCapsule(const NxVec3& center, float radius, float halfHeight, const NxVec3& motion, uint32_t groups,
                      SweepHit& hit) override
    {
        // Bullet measures a capsule's height between the centres of its end spheres, along Y. A
        // radius of 0.4 and a half height of 0.5 give a height of 1.0 here and 1.8 from tip to
        // tip.
        btCapsuleShape capsule(radius, halfHeight * 2.0f);
        const btTransform from(btQuaternion::getIdentity(), ToBt(center));
        const btTransform to(btQuaternion::getIdentity(), ToBt(center) + ToBt(motion));
        ControllerSweepCallback sweep(Filter(groups), ToBt(motion));
        btVector3 lo, hi;
        capsule.getAabb(from, sweep.sweptLo, sweep.sweptHi);
        capsule.getAabb(to, lo, hi);
        // Joining the start and end boxes covers the whole path, because the capsule moves in a
        // straight line without turning.
        sweep.sweptLo.setMin(lo);
        sweep.sweptHi.setMax(hi);
        m_Bullet.GetQueryWorld().convexSweepTest(&capsule, from, to, sweep);
        if (sweep.hit.shape == nullptr)
            return false;
        hit = sweep.hit;
        return true;
    }

    // Appends one push per overlapped shape and leaves earlier entries of pushes in place.
    void Penetrations(const NxVec3& center, float radius, float halfHeight, uint32_t groups,
                      std::vector<NxVec3>& pushes) override
    {
        btCapsuleShape capsule(radius, halfHeight * 2.0f);
        btCollisionObject probe;
        probe.setCollisionShape(&capsule);
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
        PenetrationCallback contacts(Filter(groups), probe);
        // The capsule's full length from tip to tip, 1.8 for a radius of 0.4 and a half height of
        // 0.5; no push is longer than that.
        contacts.maxDepth = 2.0f * radius + 2.0f * halfHeight;
        m_Bullet.GetQueryWorld().contactTest(&probe, contacts);
        for (const auto& [shape, push] : contacts.pushes)
            pushes.push_back(FromBt(push));
    }

    bool SurfaceBelow(const NxVec3& point, uint32_t groups, NxVec3& normal) override
    {
        // Starting a little above the point keeps a surface exactly at it, or slightly over it,
        // from being missed. For a point at y = 2 the ray runs from 2.05 down to 1.9.
        const btVector3 from = ToBt(point) + btVector3(0.0f, 0.05f, 0.0f);
        const btVector3 to = ToBt(point) - btVector3(0.0f, 0.1f, 0.0f);
        SurfaceRayCallback ray(Filter(groups), from, to);
        m_Bullet.GetQueryWorld().rayTest(from, to, ray);
        if (!ray.hasHit())
            return false;
        normal = FromBt(ray.m_hitNormalWorld.normalized());
        return true;
    }

private:
    // Built anew for each query, so it takes the controller's current actor, which must not block
    // its own capsule.
    ControllerFilter Filter(uint32_t groups) const
    {
        return ControllerFilter{static_cast<const BulletActor*>(getActor()), groups};
    }

    BulletScene& m_Bullet;
};
} // namespace

NxControllerManager* BulletPhysicsKit::CreateControllerManager(NxUserAllocator*)
{
    return new KitControllerManager(
        [](NxScene& scene, const NxCapsuleControllerDesc& desc) -> std::unique_ptr<KitController> {
            // The controller needs the Bullet scene's query world, so a scene of another kind
            // yields null and no controller.
            auto* bullet = dynamic_cast<BulletScene*>(&scene);
            if (bullet == nullptr)
                return nullptr;
            return std::make_unique<BulletController>(*bullet, desc);
        });
}
