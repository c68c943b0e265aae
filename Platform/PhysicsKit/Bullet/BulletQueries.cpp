// Scene queries of the Bullet kit: rays, capsule and actor sweeps, sphere and capsule overlaps.
#include "Platform/PhysicsKit/Bullet/BulletPhysicsKit.h"

#include "Platform/PhysicsKit/Bullet/BulletActor.h"
#include "Platform/PhysicsKit/Bullet/BulletHeightField.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <limits>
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

// The user pointer is read as the owning BulletActor. An object that was never given one, such as
// the bare probe objects built in this code, yields null, and the needsCollision filters below
// refuse it.
BulletActor* ActorOf(const btCollisionObject* object)
{
    return object != nullptr ? static_cast<BulletActor*>(object->getUserPointer()) : nullptr;
}

// Groups of 32 and above have no bit in the mask, and shifting by them would be undefined, so a
// shape in such a group matches no mask, not even one with all bits set.
bool InGroups(const NxShape& shape, uint32_t groups)
{
    return shape.getGroup() < 32 && (groups & (1u << shape.getGroup())) != 0;
}

// The type is a bit mask, so a query can ask for static shapes, dynamic shapes or both. The answer
// is given per actor, hence all shapes of one actor are accepted or refused together.
bool TypeAccepts(const BulletActor& actor, uint32_t type)
{
    return (type & (actor.isDynamic() ? NX_DYNAMIC_SHAPES : NX_STATIC_SHAPES)) != 0;
}

// The kit shape of a hit reported with a compound's child index; a triangle of a concave child
// comes with its own part (0 or more) and index instead (then also given in triangle, else -1),
// and belongs to the actor's shape of triangles at the point.
NxShape* HitShape(const btCollisionObject* object, const btCollisionWorld::LocalShapeInfo* info, const btVector3& point,
                  int* triangle = nullptr)
{
    BulletActor* actor = ActorOf(object);
    if (actor == nullptr)
        return nullptr;
    // Without shape info the body holds its shape directly or the hit came from the box shortcut
    // in RayTestObject. Part -1 with index 0 then stands for child 0.
    const int part = info != nullptr ? info->m_shapePart : -1;
    const int index = info != nullptr ? info->m_triangleIndex : 0;
    if (triangle != nullptr)
        *triangle = part >= 0 ? index : -1;
    return actor->ShapeOfHit(part, index, FromBt(point));
}

enum class RayMode
{
    kAny,
    kClosest,
    kAll,
};

// Our own filter and collection: one hit per shape, distances from the origin, hits beyond the
// requested distance dropped.
struct KitRayCallback : btCollisionWorld::RayResultCallback
{
    KitRayCallback(RayMode rayMode, const NxRay& worldRay, const btVector3& rayTo, uint32_t shapeType,
                   uint32_t groupMask, float limit)
        : mode(rayMode), ray(worldRay), to(rayTo), type(shapeType), groups(groupMask), maxDist(limit)
    {
    }

    // Takes the place of Bullet's own group and mask test and runs before any exact cast. It is
    // only a coarse test per actor: an actor can mix shapes of several groups, so addSingleResult
    // tests the group of the shape hit again.
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const BulletActor* actor = ActorOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
        return actor != nullptr && TypeAccepts(*actor, type) && !actor->readActorFlag(NX_AF_DISABLE_COLLISION) &&
               (actor->GetGroupMask() & groups) != 0;
    }

    // Every refusal returns the closest fraction unchanged. The cast then goes on as if the shape
    // were not there, so a disabled shape, a hole or a wrong group does not hide what lies behind
    // it.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        const btVector3 from = ToBt(ray.orig);
        // The hit fraction runs over the whole cast segment from the origin to this callback's end
        // point, not over the ray's direction vector.
        const btVector3 point = from.lerp(to, result.m_hitFraction);
        int triangle = -1;
        NxShape* shape = HitShape(result.m_collisionObject, result.m_localShapeInfo, point, &triangle);
        if (shape == nullptr || !InGroups(*shape, groups) || shape->getFlag(NX_SF_DISABLE_RAYCASTING))
            return m_closestHitFraction;
        // Primitives have one face; a shape of triangles names the triangle hit, or passes a hole.
        uint32_t face = 0;
        // A hit without shape info skips the triangle and hole test and keeps face 0.
        const btCollisionWorld::LocalShapeInfo* info = result.m_localShapeInfo;
        if (info != nullptr && !ResolveRayHitOn(*shape, info->m_shapePart, info->m_triangleIndex, FromBt(point), face))
            return m_closestHitFraction;
        // The reach is counted in lengths of the ray's direction, while this limit is a true
        // distance. With a direction of length 2 and a maxDist of 10, the segment can be 20 long,
        // and a hit at 15 is dropped here.
        const float distance = (point - from).length();
        if (distance > maxDist)
            return m_closestHitFraction;
        // Bullet hands over the normal in the object's frame for some shapes and in world space
        // for others. Only the former is turned by the object's rotation, and the box shortcut
        // passes a world normal.
        const btVector3 normal = normalInWorldSpace
                                     ? result.m_hitNormalLocal
                                     : result.m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        NxRaycastHit hit;
        hit.shape = shape;
        hit.worldImpact = FromBt(point);
        hit.worldNormal = FromBt(normal.normalized());
        hit.distance = distance;
        hit.faceID = face;
        // A triangle mesh also says where on its triangle.
        NxVec3 corners[3];
        // When the hit is not on a triangle, or the actor has no world triangle for it, u and v
        // stay as the hit was constructed.
        if (triangle >= 0 && ActorOf(result.m_collisionObject)->GetWorldTriangle(*shape, triangle, corners))
            BarycentricOnTriangle(corners, hit.worldImpact, hit.u, hit.v);
        switch (mode)
        {
        // One hit is enough. A closest fraction of 0 makes the tree walks skip every node that
        // starts beyond the origin, so little more than the boxes around the origin is still
        // visited.
        case RayMode::kAny:
            hits.assign(1, hit);
            m_closestHitFraction = 0.0f;
            break;
        // The fraction shrinks to the accepted hit, which lets the walks prune whatever starts
        // farther away. The distance check keeps the nearest hit if another one arrives out of
        // order.
        case RayMode::kClosest:
            if (hits.empty() || distance < hits[0].distance)
                hits.assign(1, hit);
            m_closestHitFraction = result.m_hitFraction;
            break;
        // The fraction is left alone, so the whole segment is walked. An actor or a mesh can
        // report several hits for one shape, of which the nearest is kept. The list is in order of
        // discovery, not sorted by distance.
        case RayMode::kAll:
        {
            auto found = std::find_if(hits.begin(), hits.end(), [&](const NxRaycastHit& h) { return h.shape == shape; });
            if (found == hits.end())
                hits.push_back(hit);
            else if (distance < found->distance)
                *found = hit;
            break;
        }
        }
        m_collisionObject = result.m_collisionObject;
        return m_closestHitFraction;
    }

    RayMode mode;
    NxRay ray;
    // End of the cast segment. Fractions are turned back into points between the ray's origin and
    // this point, so it must be the same end that is given to the tree walk.
    btVector3 to;
    uint32_t type;
    uint32_t groups;
    float maxDist;
    std::vector<NxRaycastHit> hits;
};

// Per hit shape, the earliest fraction; the closest fraction shrinks only for one-hit sweeps.
struct KitSweepCallback : btCollisionWorld::ConvexResultCallback
{
    KitSweepCallback(const BulletActor* skipActor, uint32_t shapeType, uint32_t groupMask, bool allHits)
        : skip(skipActor), type(shapeType), groups(groupMask), all(allHits)
    {
    }

    // The skipped actor is the one being swept, which would otherwise hit itself at once. A
    // capsule sweep passes null and skips nobody.
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const BulletActor* actor = ActorOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
        return actor != nullptr && actor != skip && TypeAccepts(*actor, type) &&
               !actor->readActorFlag(NX_AF_DISABLE_COLLISION) && (actor->GetGroupMask() & groups) != 0;
    }

    // The hit point is taken as a world position although its name says local: it goes to HitShape
    // and into the hit without passing through the object's pose. The normal, in contrast, may
    // still need the object's rotation.
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        int triangle = -1;
        NxShape* shape = HitShape(result.m_hitCollisionObject, result.m_localShapeInfo, result.m_hitPointLocal, &triangle);
        // Triggers are not swept.
        if (shape == nullptr || !InGroups(*shape, groups) || shape->getFlag(NX_TRIGGER_ENABLE))
            return m_closestHitFraction;
        const btVector3 normal =
            normalInWorldSpace ? result.m_hitNormalLocal
                               : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        NxSweepQueryHit hit;
        hit.t = result.m_hitFraction;
        hit.hitShape = shape;
        hit.point = FromBt(result.m_hitPointLocal);
        hit.normal = FromBt(normal.normalized());
        // A triangle mesh reports its triangle (no barycentric pair for sweeps).
        if (triangle >= 0)
            hit.faceID = hit.internalFaceID = static_cast<uint32_t>(triangle);
        // One sweep can meet the same shape several times, for instance on several triangles. The
        // earliest fraction wins.
        auto found = hits.find(shape);
        if (found == hits.end() || hit.t < found->second.t)
            hits[shape] = hit;
        // Once a hit at 0.4 has been accepted, the shrunken fraction keeps Bullet from going after
        // one at 0.6. In the opposite order both land in the map, and SortAndCopy later cuts the
        // list to the earlier one.
        if (!all)
            m_closestHitFraction = std::min(m_closestHitFraction, result.m_hitFraction);
        return m_closestHitFraction;
    }

    const BulletActor* skip;
    uint32_t type;
    uint32_t groups;
    bool all;
    // Keyed by shape address, so walking the map does not give the hits in order of time. The sort
    // in SortAndCopy does that.
    std::map<NxShape*, NxSweepQueryHit> hits;
};

// The shapes a probe overlaps at its start pose: contacts at distance <= 0.
struct OverlapCallback : btCollisionWorld::ContactResultCallback
{
    // The probe is kept by reference, because its address tells the two sides of a contact apart.
    // It must outlive the callback.
    OverlapCallback(const btCollisionObject& probeObject, const BulletActor* skipActor, uint32_t shapeType,
                    uint32_t groupMask)
        : probe(probeObject), skip(skipActor), type(shapeType), groups(groupMask)
    {
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const BulletActor* actor = ActorOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
        return actor != nullptr && actor != skip && TypeAccepts(*actor, type) &&
               !actor->readActorFlag(NX_AF_DISABLE_COLLISION) && (actor->GetGroupMask() & groups) != 0;
    }

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int index0,
                             const btCollisionObjectWrapper* wrap1, int, int index1) override
    {
        // Bullet can also report points across a small gap. Those are no overlap, while surfaces
        // that just touch, at distance 0, count as one.
        if (point.getDistance() > 0.0f)
            return 0.0f;
        // Bullet may hand the pair over in either order, so the probe's side is found by comparing
        // objects. The child index must then be taken from the other side.
        const bool probeFirst = wrap0->getCollisionObject() == &probe;
        const btCollisionObjectWrapper* other = probeFirst ? wrap1 : wrap0;
        const BulletActor* actor = ActorOf(other->getCollisionObject());
        NxShape* shape = actor != nullptr ? actor->ShapeOfChild(ContactChildIndex(other, probeFirst ? index1 : index0))
                                          : nullptr;
        if (shape == nullptr || !InGroups(*shape, groups) || shape->getFlag(NX_TRIGGER_ENABLE))
            return 0.0f;
        // A shape is listed once, with the first contact point found on it. The two vectors are
        // parallel, since Sweep reads both with one index, so they must grow together.
        if (std::find(shapes.begin(), shapes.end(), shape) == shapes.end())
        {
            shapes.push_back(shape);
            // Halfway between the two surfaces, as they can lie apart when the shapes penetrate.
            points.push_back(FromBt((point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f));
        }
        return 0.0f;
    }

    const btCollisionObject& probe;
    const BulletActor* skip;
    uint32_t type;
    uint32_t groups;
    std::vector<NxShape*> shapes;
    std::vector<NxVec3> points;
};

// The flag is only ever set, not cleared, so each test needs a fresh callback. One point at
// distance 0 or below is enough.
struct PairOverlapCallback : btCollisionWorld::ContactResultCallback
{
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override
    {
        if (point.getDistance() <= 0.0f)
            overlap = true;
        return 0.0f;
    }
    bool overlap = false;
};

// Only gathers the actors whose broadphase bounds meet the box; types and groups are left to
// ForEachShapeNear. The exact tests thus start after Bullet has finished walking its trees.
struct CandidateCallback : btBroadphaseAabbCallback
{
    bool process(const btBroadphaseProxy* proxy) override
    {
        if (BulletActor* actor = ActorOf(static_cast<btCollisionObject*>(proxy->m_clientObject)))
            actors.push_back(actor);
        // True asks for the next proxy, so no candidate is left out.
        return true;
    }
    std::vector<BulletActor*> actors;
};

// An infinite maxDist is accepted, since RayReach caps it by the bounds of the scene. A negative
// one passes too, and RayReach then answers that nothing can be hit, without a report.
bool ValidRay(const NxRay& ray, float maxDist)
{
    return ray.orig.isFinite() && ray.dir.isFinite() && !std::isnan(maxDist);
}

// A capsule's Bullet shape along p1 - p0 centred at the midpoint; a sphere when p0 = p1.
struct CapsuleProbe
{
    // Bullet's capsule lies along its local y axis, and its height is the distance between the cap
    // centres, which is exactly the length of p1 - p0. The rotation turns y onto that direction.
    // For p0 = (0,0,0) and p1 = (2,0,0) the cosine is 0, the turn is 90 degrees about (0,0,-1),
    // and the pose is centred at (1,0,0).
    explicit CapsuleProbe(const NxCapsule& capsule)
    {
        const btVector3 p0 = ToBt(capsule.p0);
        const btVector3 p1 = ToBt(capsule.p1);
        const btVector3 axis = p1 - p0;
        const btScalar length = axis.length();
        btQuaternion rotation = btQuaternion::getIdentity();
        if (length > 0.0f)
        {
            shape = std::make_unique<btCapsuleShape>(capsule.radius, length);
            const btVector3 up(0, 1, 0);
            const btVector3 direction = axis / length;
            const btScalar cosine = up.dot(direction);
            // Close to straight down the cross product nearly vanishes and cannot be normalised,
            // so a half turn about x is used instead. Close to straight up, neither branch runs
            // and the identity stays, for the same reason.
            if (cosine < -0.999999f)
                rotation = btQuaternion(btVector3(1, 0, 0), SIMD_PI);
            else if (cosine < 0.999999f)
                rotation = btQuaternion(up.cross(direction).normalized(), std::acos(std::clamp(cosine, -1.0f, 1.0f)));
        }
        else
        {
            // Equal end points give no direction to divide by. A sphere needs none, and the pose
            // keeps the identity rotation.
            shape = std::make_unique<btSphereShape>(capsule.radius);
        }
        pose = btTransform(rotation, (p0 + p1) * 0.5f);
    }
    // Bullet's collision objects only point at their shape, so this probe must stay alive as long
    // as any object or callback that uses it.
    std::unique_ptr<btConvexShape> shape;
    btTransform pose;
};

// Borders count: boxes that share just a face, an edge or a corner overlap.
bool BoundsOverlap(const btVector3& loA, const btVector3& hiA, const btVector3& loB, const btVector3& hiB)
{
    return loA.x() <= hiB.x() && hiA.x() >= loB.x() && loA.y() <= hiB.y() && hiA.y() >= loB.y() &&
           loA.z() <= hiB.z() && hiA.z() >= loB.z();
}
} // namespace

// Finds how far along the direction a cast is worth making, in multiples of the ray's direction.
// For an origin at 0, a direction of (1,0,0), bounds from 10 to 20 in x and around the ray in y
// and z, and a maxDist of 1000, enter is 10, leave is 20 and the reach is 21. The shorter segment
// also leaves the float hit fractions a finer resolution.
bool BulletScene::RayReach(const NxRay& ray, float maxDist, float& reach)
{
    // CastRay goes to the trees without preparing them itself, so on the way of a ray this call is
    // the one that does it. RayReach therefore has to run before CastRay.
    PrepareQueries();
    btVector3 lo, hi;
    GetWorld().getBroadphase()->getBroadphaseAabb(lo, hi);
    // Where the ray leaves the box of every actor; no box or a box behind: nothing to hit.
    double enter = 0.0;
    double leave = std::numeric_limits<double>::max();
    const float origin[3] = {ray.orig.x, ray.orig.y, ray.orig.z};
    const float direction[3] = {ray.dir.x, ray.dir.y, ray.dir.z};
    for (int i = 0; i < 3; ++i)
    {
        // Written as a negation so that a NaN bound ends the query as well.
        if (!(lo[i] <= hi[i]))
            return false;
        // Parallel to this pair of faces there is nothing to divide by: the origin lies either
        // between them for the whole ray or outside for good.
        if (direction[i] == 0.0f)
        {
            if (origin[i] < lo[i] || origin[i] > hi[i])
                return false;
            continue;
        }
        // Done in double, so that large coordinates and small direction components lose less than
        // they would in float.
        double t0 = (static_cast<double>(lo[i]) - origin[i]) / direction[i];
        double t1 = (static_cast<double>(hi[i]) - origin[i]) / direction[i];
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
    }
    // Since enter starts at 0, a box wholly behind the origin has a negative leave and fails here.
    // The negated comparison refuses a negative maxDist, while 0 is let through.
    if (enter > leave || !(maxDist >= 0.0f))
        return false;
    // The extra 1 keeps a surface on the far border of the bounds from falling on the very end of
    // the segment, where rounding could lose it.
    reach = static_cast<float>(std::min(static_cast<double>(maxDist), leave + 1.0));
    return true;
}

namespace
{
// The entry fraction of the segment into the box; false when it misses within maxFraction. The
// origin is premultiplied by the inverse direction.
inline bool SegmentThroughBox(const btVector3& scaledFrom, const btVector3& inverse, const btVector3& lo,
                              const btVector3& hi, btScalar maxFraction, btScalar& entry)
{
    // Each value is the fraction of the segment at which it crosses one face plane: (lo - from) /
    // direction, with the division already multiplied out. With from 2, direction 8 and a box from
    // 4 to 6, the inverse is 0.125 and the scaled origin 0.25, which gives 0.25 and 0.5.
    const btScalar ax = lo.x() * inverse.x() - scaledFrom.x();
    const btScalar bx = hi.x() * inverse.x() - scaledFrom.x();
    const btScalar ay = lo.y() * inverse.y() - scaledFrom.y();
    const btScalar by = hi.y() * inverse.y() - scaledFrom.y();
    const btScalar az = lo.z() * inverse.z() - scaledFrom.z();
    const btScalar bz = hi.z() * inverse.z() - scaledFrom.z();
    // The segment is inside the box only while it is between both faces on all three axes: from
    // the latest entry to the earliest exit. The 0 makes a segment that starts inside enter at
    // once, and maxFraction cuts off boxes beyond the best hit so far.
    const btScalar enter = std::max({std::min(ax, bx), std::min(ay, by), std::min(az, bz), btScalar(0)});
    const btScalar leave = std::min({std::max(ax, bx), std::max(ay, by), std::max(az, bz), maxFraction});
    entry = enter;
    return enter <= leave;
}

// A box its body holds directly, met by a ray from outside it: the exact entry through the
// slabs in the box's frame instead of Bullet's iterative convex cast (which finds the same face
// of the same box). Rays that start inside or on the box keep Bullet's answer.
void RayTestObject(const btTransform& fromPose, const btTransform& toPose, const btCollisionObject& object,
                   btCollisionWorld::RayResultCallback& callback)
{
    const btCollisionShape* shape = object.getCollisionShape();
    // Also serves the unwrapped compound below, because a child at the identity has the same world
    // pose as its parent.
    btTransform pose = object.getWorldTransform();
    // A compound of one box at its origin (a static box collider) is that box.
    if (shape->isCompound())
    {
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        // The comparison with the identity is exact. A box with any offset or turn stays a
        // compound and takes Bullet's general path.
        if (compound->getNumChildShapes() == 1 && compound->getChildTransform(0) == btTransform::getIdentity())
            shape = compound->getChildShape(0);
    }
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE && shape->getUserPointer() != nullptr)
    {
        // Bullet stores a box shrunk by its collision margin, and this accessor adds the margin
        // back, so the faces are those of the full box.
        const btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
        // Both ends move into the box's frame. The pose is rigid, so a fraction found there holds
        // unchanged for the world segment.
        const btVector3 from = pose.invXform(fromPose.getOrigin());
        const btVector3 delta = pose.invXform(toPose.getOrigin()) - from;
        btScalar enter = -BT_LARGE_FLOAT;
        btScalar leave = BT_LARGE_FLOAT;
        int axis = -1;
        bool inside = true;
        for (int i = 0; i < 3; ++i)
        {
            // The comparison is strict, so an origin on a face is not inside. Its entry of 0 still
            // sends it to Bullet through the test on enter below.
            inside = inside && from[i] > -half[i] && from[i] < half[i];
            if (delta[i] == 0.0f)
            {
                if (from[i] < -half[i] || from[i] > half[i])
                    return;
                continue;
            }
            // With half extents of 1, from (-5,0,0) and delta (10,0,0), x gives 0.4 and 0.6, while
            // y and z are parallel and within their faces. The ray enters at 0.4 through axis 0,
            // the hit lies at x = -1 and the normal is (-1,0,0).
            btScalar t0 = (-half[i] - from[i]) / delta[i];
            btScalar t1 = (half[i] - from[i]) / delta[i];
            if (t0 > t1)
                std::swap(t0, t1);
            // The face entered last is the one that is hit, so its axis is remembered for the
            // normal.
            if (t0 > enter)
                enter = t0, axis = i;
            leave = std::min(leave, t1);
        }
        // An axis of -1 means that the segment has no length. An entry of 0 or less means that the
        // box is touched at the start or left behind. Both go on to Bullet's own test.
        if (!inside && axis >= 0 && enter > 0.0f)
        {
            // Missed, past the end of the segment, or no nearer than the best hit. Returning here,
            // instead of falling through, spares a cast that could add nothing.
            if (enter > leave || enter > 1.0f || enter >= callback.m_closestHitFraction)
                return;
            btVector3 normal(0, 0, 0);
            // The face entered is the one that looks against the ray: moving along +x it is the -x
            // face.
            normal[axis] = delta[axis] > 0.0f ? -1.0f : 1.0f;
            // The null shape info leads HitShape to child 0, which is right for a single box, and
            // gives face 0. The normal is already turned to world space, hence the true in the
            // call.
            btCollisionWorld::LocalRayResult result(&object, nullptr, pose.getBasis() * normal, enter);
            callback.addSingleResult(result, true);
            return;
        }
    }
    // The object's own shape is passed, not the unwrapped child, so that Bullet adds the child
    // index which HitShape needs for compounds.
    btCollisionWorld::rayTestSingle(fromPose, toPose, const_cast<btCollisionObject*>(&object),
                                    object.getCollisionShape(), object.getWorldTransform(), callback);
}

// Bullet's broadphase walked front to back: the trees of the dynamic and the fixed proxies, nearer
// children first, every node skipped once it starts beyond the callback's closest fraction. Each
// object reached is cast alone (rayTestSingle) with our callback, which alone shrinks the fraction.
void CastRayThroughTrees(btCollisionWorld& world, const btVector3& from, const btVector3& to,
                         btCollisionWorld::RayResultCallback& callback)
{
    // The cast is unchecked: both walks and the flat copy depend on the world's broadphase being a
    // btDbvtBroadphase.
    auto& broadphase = *static_cast<btDbvtBroadphase*>(world.getBroadphase());
    const btVector3 direction = to - from;
    // Axis-parallel rays get a huge but finite inverse, so that no product is NaN.
    btVector3 inverse;
    // With an infinite inverse, 0 times infinity would be NaN. With 1e30 a face below the origin
    // gives a huge negative fraction and one above a huge positive one, so the axis limits nothing
    // inside the slab and rules the box out outside it.
    for (int i = 0; i < 3; ++i)
        inverse[i] = direction[i] != 0.0f ? 1.0f / direction[i] : 1e30f;
    const btVector3 scaledFrom = from * inverse;
    const btTransform fromPose(btQuaternion::getIdentity(), from);
    const btTransform toPose(btQuaternion::getIdentity(), to);
    struct Entry
    {
        const btDbvtNode* node;
        btScalar entry;
    };
    // Reused: a query allocates nothing here once warm.
    thread_local std::vector<Entry> stack;
    // The vector outlives the call on its thread, so entries left by an earlier walk must not be
    // seen here.
    stack.clear();
    // The closest fraction carries over from one tree to the next, so a hit in the first prunes
    // the second.
    for (const btDbvt& tree : broadphase.m_sets)
    {
        btScalar entry = 0.0f;
        if (tree.m_root == nullptr || !SegmentThroughBox(scaledFrom, inverse, tree.m_root->volume.Mins(),
                                                         tree.m_root->volume.Maxs(), callback.m_closestHitFraction, entry))
            continue;
        stack.push_back(Entry{tree.m_root, entry});
        while (!stack.empty())
        {
            const Entry top = stack.back();
            stack.pop_back();
            // The fraction may have shrunk while this entry waited on the stack, so it is checked
            // again. An entry equal to the fraction is still looked at.
            if (top.entry > callback.m_closestHitFraction)
                continue;
            if (top.node->isleaf())
            {
                // A leaf carries the broadphase proxy, whose client object is the collision
                // object. The filter takes the proxy and runs first, as the cast is the expensive
                // part.
                auto* proxy = static_cast<btBroadphaseProxy*>(top.node->data);
                auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
                if (callback.needsCollision(proxy))
                    RayTestObject(fromPose, toPose, *object, callback);
                continue;
            }
            // Sorts the children that the segment meets by entry. The comparison below is strict,
            // so on a tie the first child stays the nearer one, an order that CastRayThroughCopy
            // repeats.
            Entry near{nullptr, 0.0f};
            Entry far{nullptr, 0.0f};
            for (const btDbvtNode* child : top.node->childs)
            {
                btScalar childEntry = 0.0f;
                if (!SegmentThroughBox(scaledFrom, inverse, child->volume.Mins(), child->volume.Maxs(),
                                       callback.m_closestHitFraction, childEntry))
                    continue;
                const Entry found{child, childEntry};
                if (near.node == nullptr)
                    near = found;
                else if (childEntry < near.entry)
                    far = near, near = found;
                else
                    far = found;
            }
            // The farther child goes on first, so the nearer one is popped next and can shrink the
            // fraction before the farther one is reached.
            if (far.node != nullptr)
                stack.push_back(far);
            if (near.node != nullptr)
                stack.push_back(near);
        }
    }
}

// The entry of the segment into bounds of three floats, computed as SegmentThroughBox does.
inline bool SegmentThroughBounds(const float* scaledFrom, const float* inverse, const float* lo, const float* hi,
                                 float maxFraction, float& entry)
{
    // Starting at 0 and maxFraction folds the ends of the segment into the comparisons, in place
    // of the extra terms in SegmentThroughBox.
    float enter = 0.0f;
    float leave = maxFraction;
    for (int i = 0; i < 3; ++i)
    {
        const float a = lo[i] * inverse[i] - scaledFrom[i];
        const float b = hi[i] * inverse[i] - scaledFrom[i];
        enter = std::max(enter, std::min(a, b));
        leave = std::min(leave, std::max(a, b));
    }
    entry = enter;
    return enter <= leave;
}
// SegmentThroughBounds for a node's two children at once, lanes (0, 1, 0, 1) after the halves
// are folded; bit c of the answer says the segment passes child c, entries[c] where it enters.
using Lanes = float __attribute__((vector_size(16)));

// Each row holds the lows of children 0 and 1, then their highs. With scaledFrom 0.25, inverse
// 0.125 and boxes 4 to 6 and 12 to 14, t is (0.25, 1.25, 0.5, 1.5). On this axis child 0 spans
// 0.25 to 0.5 and child 1 spans 1.25 to 1.5, so with a maxFraction of 1 only child 0 passes and
// the answer is 1.
inline int SegmentThroughChildren(const float* scaledFrom, const float* inverse, const float (&bounds)[3][4],
                                  float maxFraction, float* entries)
{
    Lanes enter = {0.0f, 0.0f, 0.0f, 0.0f};
    Lanes leave = {maxFraction, maxFraction, maxFraction, maxFraction};
    for (int axis = 0; axis < 3; ++axis)
    {
        Lanes b;
        __builtin_memcpy(&b, bounds[axis], sizeof(b));
        const Lanes t = b * inverse[axis] - scaledFrom[axis];
        // Swapping the halves puts each child's high next to its low, so one comparison sorts both
        // pairs, whichever way the ray runs along the axis.
        const Lanes swapped = __builtin_shufflevector(t, t, 2, 3, 0, 1);
        const Lanes low = t < swapped ? t : swapped;
        const Lanes high = t < swapped ? swapped : t;
        enter = enter > low ? enter : low;
        leave = leave < high ? leave : high;
    }
    // Written for both children, also for one that is missed. An entry means something only when
    // its bit is set in the answer.
    entries[0] = enter[0];
    entries[1] = enter[1];
    return (enter[0] <= leave[0] ? 1 : 0) | (enter[1] <= leave[1] ? 2 : 0);
}
} // namespace

// A changed version starts the count again. With 320 actors the threshold is 8 + 10 = 18: the
// first 17 rays over unchanged trees walk Bullet's own nodes, and the 18th builds the copy and
// already uses it.
bool BulletScene::UseQueryTree()
{
    if (m_QueryTreeVersion == m_BroadphaseVersion)
        return true;
    if (m_CountedVersion != m_BroadphaseVersion)
    {
        m_CountedVersion = m_BroadphaseVersion;
        m_QueriesSinceChange = 0;
    }
    // The copy costs about what a few rays save per actor: worth it once the same trees have
    // answered that many rays (a scene that steps between a few rays never pays for it).
    if (++m_QueriesSinceChange < 8 + m_Actors.size() / 32)
        return false;
    BuildQueryTree();
    return true;
}

// Copies the trees without recursion: reference() reserves a place for a node and queues it, and
// the loop fills in its bounds and children later. Roots are kept apart, because a tree of a
// single leaf has no internal node to hold its bounds.
void BulletScene::BuildQueryTree()
{
    m_QueryNodes.clear();
    m_QueryRoots.clear();
    m_QueryLeaves.clear();
    auto& broadphase = *static_cast<btDbvtBroadphase*>(GetWorld().getBroadphase());
    auto copyBounds = [](const btDbvtNode& node, float* lo, float* hi) {
        for (int i = 0; i < 3; ++i)
        {
            lo[i] = node.volume.Mins()[i];
            hi[i] = node.volume.Maxs()[i];
        }
    };
    std::vector<std::pair<const btDbvtNode*, int32_t>> pending;
    // Leaves and nodes share one signed number: leaf 0 becomes -1 and leaf 3 becomes -4, while
    // nodes count up from 0. The sign alone tells the walk which array to read.
    auto reference = [&](const btDbvtNode* node) {
        if (node->isleaf())
        {
            m_QueryLeaves.push_back(node->data);
            return ~static_cast<int32_t>(m_QueryLeaves.size() - 1);
        }
        m_QueryNodes.emplace_back();
        const auto index = static_cast<int32_t>(m_QueryNodes.size() - 1);
        pending.emplace_back(node, index);
        return index;
    };
    for (const btDbvt& tree : broadphase.m_sets)
    {
        if (tree.m_root == nullptr)
            continue;
        QueryTreeRoot root{};
        copyBounds(*tree.m_root, root.lo, root.hi);
        root.ref = reference(tree.m_root);
        m_QueryRoots.push_back(root);
    }
    while (!pending.empty())
    {
        const auto [node, index] = pending.back();
        pending.pop_back();
        for (int c = 0; c < 2; ++c)
        {
            float lo[3];
            float hi[3];
            copyBounds(*node->childs[c], lo, hi);
            for (int axis = 0; axis < 3; ++axis)
            {
                // This layout, lows in lanes 0 and 1 and highs in lanes 2 and 3, is what
                // SegmentThroughChildren folds. The two have to change together.
                m_QueryNodes[index].bounds[axis][c] = lo[axis];
                m_QueryNodes[index].bounds[axis][2 + c] = hi[axis];
            }
            // reference() can grow m_QueryNodes and move its elements, so the node is looked up by
            // index again afterwards and no reference to it is held across the call.
            const int32_t child = reference(node->childs[c]);
            m_QueryNodes[index].child[c] = child;
        }
    }
    // Stamped last, once the copy is complete. UseQueryTree compares exactly this value before it
    // lets a ray use the copy.
    m_QueryTreeVersion = m_BroadphaseVersion;
}

namespace
{
// CastRayThroughTrees over the scene's flat copy of the trees: the same walk, node for node
// (nearer child first, ties to child 0), without branches on the order.
template <class Scene>
void CastRayThroughCopy(const Scene& scene, const btVector3& from, const btVector3& to,
                        btCollisionWorld::RayResultCallback& callback)
{
    const btVector3 direction = to - from;
    float inverse[3];
    float scaledFrom[3];
    for (int i = 0; i < 3; ++i)
    {
        inverse[i] = direction[i] != 0.0f ? 1.0f / direction[i] : 1e30f;
        scaledFrom[i] = from[i] * inverse[i];
    }
    const btTransform fromPose(btQuaternion::getIdentity(), from);
    const btTransform toPose(btQuaternion::getIdentity(), to);
    struct Entry
    {
        int32_t ref;
        btScalar entry;
    };
    // Each reference is pushed at most once per walk.
    thread_local std::vector<Entry> stack;
    // The walk writes to the stack without a bounds check, so room for every reference is made up
    // front. The one extra slot is for the write that happens even when only one child is met. The
    // vector only grows and is shared by all scenes on the thread.
    if (stack.size() < scene.nodes.size() + scene.leaves.size() + 1)
        stack.resize(scene.nodes.size() + scene.leaves.size() + 1);
    for (const auto& root : scene.roots)
    {
        btScalar entry = 0.0f;
        if (!SegmentThroughBounds(scaledFrom, inverse, root.lo, root.hi, callback.m_closestHitFraction, entry))
            continue;
        size_t top = 0;
        // The entry in hand is kept off the stack, so going down to the nearer child costs no push
        // and pop.
        Entry current{root.ref, entry};
        for (;;)
        {
            if (current.entry <= callback.m_closestHitFraction)
            {
                if (current.ref >= 0)
                {
                    // Down to the nearer child at once; the farther one waits on the stack.
                    const auto& node = scene.nodes[current.ref];
                    float entries[2];
                    const int through = SegmentThroughChildren(scaledFrom, inverse, node.bounds,
                                                               callback.m_closestHitFraction, entries);
                    // When the segment meets neither child, control falls through to the pop
                    // below.
                    if (through != 0)
                    {
                        // The bits say who was met: 1 gives child 0, 2 gives child 1, and 3 gives
                        // the smaller entry, with child 0 on a tie.
                        const int nearer = (through == 2 || (through == 3 && entries[1] < entries[0])) ? 1 : 0;
                        const int farther = 1 - nearer;
                        // Written in any case but kept only if both children were met. Otherwise
                        // top stays where it is and the slot is overwritten later.
                        stack[top] = Entry{node.child[farther], entries[farther]};
                        top += through == 3 ? 1 : 0;
                        current = Entry{node.child[nearer], entries[nearer]};
                        continue;
                    }
                }
                else
                {
                    // The complement undoes the leaf numbering: -1 leads back to leaf 0.
                    auto* proxy = static_cast<btBroadphaseProxy*>(scene.leaves[~current.ref]);
                    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
                    if (callback.needsCollision(proxy))
                        RayTestObject(fromPose, toPose, *object, callback);
                }
            }
            if (top == 0)
                break;
            current = stack[--top];
        }
    }
}
} // namespace

// The mode comes as a plain int because RayMode is local to these queries and unknown to the class
// declaration. The hits are returned as the callback gathered them.
std::vector<NxRaycastHit> BulletScene::CastRay(int mode, const NxRay& ray, uint32_t type, uint32_t groups,
                                               float maxDist, float reach)
{
    const btVector3 from = ToBt(ray.orig);
    const btVector3 to = from + ToBt(ray.dir) * reach;
    KitRayCallback callback(static_cast<RayMode>(mode), ray, to, type, groups, maxDist);
    if (UseQueryTree())
    {
        // The node and root types are private to BulletScene, so the free function cannot name
        // them and takes them through its template parameter. This struct only holds references;
        // no array is copied.
        struct
        {
            const std::vector<QueryTreeNode>& nodes;
            const std::vector<QueryTreeRoot>& roots;
            const std::vector<void*>& leaves;
        } copy{m_QueryNodes, m_QueryRoots, m_QueryLeaves};
        CastRayThroughCopy(copy, from, to, callback);
    }
    else
    {
        CastRayThroughTrees(GetWorld(), from, to, callback);
    }
    // The vector is a member of the callback, which a plain return would copy.
    return std::move(callback.hits);
}

std::vector<NxRaycastHit> BulletScene::CastRayQuery(int mode, const NxRay& ray, uint32_t type, uint32_t groups,
                                                    float maxDist, const char* refusal)
{
    // Only a ray that is not finite is reported, under the name of the public query that passed
    // the text. A ray that cannot reach anything is an ordinary miss and gives an empty list in
    // silence.
    if (!ValidRay(ray, maxDist))
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, refusal);
        return {};
    }
    float reach = 0.0f;
    if (!RayReach(ray, maxDist, reach))
        return {};
    return CastRay(mode, ray, type, groups, maxDist, reach);
}

bool BulletScene::raycastAnyShape(const NxRay& ray, NxShapesType type, uint32_t groups, float maxDist)
{
    return !CastRayQuery(static_cast<int>(RayMode::kAny), ray, type, groups, maxDist,
                         "NxScene::raycastAnyShape: ray is not finite")
                .empty();
}

NxShape* BulletScene::raycastClosestShape(const NxRay& ray, NxShapesType type, NxRaycastHit& hit, uint32_t groups,
                                          float maxDist, uint32_t /*hintFlags*/)
{
    const std::vector<NxRaycastHit> hits = CastRayQuery(static_cast<int>(RayMode::kClosest), ray, type, groups,
                                                        maxDist, "NxScene::raycastClosestShape: ray is not finite");
    // On a miss the caller's hit is left untouched, so it may be read only when the result is not
    // null.
    if (hits.empty())
        return nullptr;
    hit = hits[0];
    return hit.shape;
}

uint32_t BulletScene::raycastAllShapes(const NxRay& ray, NxUserRaycastReport& report, NxShapesType type,
                                       uint32_t groups, float maxDist, uint32_t /*hintFlags*/)
{
    uint32_t count = 0;
    // All hits are gathered before the first one is reported. The caller's onHit therefore runs
    // after the tree walk is over, and refusing more hits saves no casting.
    for (const NxRaycastHit& hit : CastRayQuery(static_cast<int>(RayMode::kAll), ray, type, groups, maxDist,
                                                "NxScene::raycastAllShapes: ray is not finite"))
    {
        // Counted before the report is asked, so the hit at which the caller stops is included.
        ++count;
        if (!report.onHit(hit))
            break;
    }
    return count;
}

// Adds to hits rather than replacing them, so SweepActor can merge several children into one list.
// The returned number counts the shapes new to the list, not those whose entry was only improved.
uint32_t BulletScene::Sweep(const btConvexShape& shape, const btTransform& from, const NxVec3& motion,
                            const BulletActor* skip, uint32_t flags, uint32_t groups, NxShape* sweepShape,
                            std::vector<NxSweepQueryHit>& hits)
{
    PrepareQueries();
    btCollisionWorld& world = GetWorld();
    // The flags carry both the shape types wanted and the sweep options, so the type bits are
    // masked out for the filter.
    const uint32_t type = flags & NX_ALL_SHAPES;
    const bool all = (flags & NX_SF_ALL_HITS) != 0;
    // Only the origin moves: the shape keeps its rotation for the whole sweep.
    btTransform to = from;
    to.setOrigin(from.getOrigin() + ToBt(motion));
    KitSweepCallback sweep(skip, type, groups, all);
    world.convexSweepTest(&shape, from, to, sweep);

    // Shapes already overlapping at the start touch at once, against the motion (our rule).
    btCollisionObject probe;
    // The probe stays outside the world and only borrows the shape. Bullet's setter takes a
    // pointer that is not const, hence the cast.
    probe.setCollisionShape(const_cast<btConvexShape*>(&shape));
    probe.setWorldTransform(from);
    OverlapCallback overlap(probe, skip, type, groups);
    world.contactTest(&probe, overlap);
    const btVector3 m = ToBt(motion);
    // A sweep without motion has no direction to oppose, and normalising a zero vector would
    // divide by zero.
    const NxVec3 against = m.length2() > 0.0f ? FromBt(-m.normalized()) : NxVec3();
    for (size_t i = 0; i < overlap.shapes.size(); ++i)
    {
        NxSweepQueryHit hit;
        hit.t = 0.0f;
        hit.hitShape = overlap.shapes[i];
        hit.point = overlap.points[i];
        hit.normal = against;
        // Replaces a swept hit on the same shape, if there is one, as no fraction can be earlier
        // than 0.
        sweep.hits[overlap.shapes[i]] = hit;
    }
    const size_t before = hits.size();
    for (auto& entry : sweep.hits)
    {
        // A plain variable: clang 14 refuses a structured binding captured by a lambda.
        const auto hitShape = entry.first;
        NxSweepQueryHit& hit = entry.second;
        hit.sweepShape = sweepShape;
        // A copy: clang does not let a lambda capture a structured binding.
        const auto shape = hitShape;
        // Another child may have met this shape already. The earlier hit stays, together with the
        // sweepShape that made it, so each shape appears once however many children reach it.
        auto found = std::find_if(hits.begin(), hits.end(), [&](const NxSweepQueryHit& h) { return h.hitShape == shape; });
        if (found == hits.end())
            hits.push_back(hit);
        else if (hit.t < found->t)
            *found = hit;
    }
    return static_cast<uint32_t>(hits.size() - before);
}

namespace
{
// Without the all-hits flag the earliest hit alone is copied, and none if maxHits is 0. A null
// array gives 0 even when something was hit. Hits at the same time keep the order in which they
// were found.
uint32_t SortAndCopy(std::vector<NxSweepQueryHit>& found, uint32_t flags, uint32_t maxHits, NxSweepQueryHit* hits)
{
    std::stable_sort(found.begin(), found.end(),
                     [](const NxSweepQueryHit& a, const NxSweepQueryHit& b) { return a.t < b.t; });
    const uint32_t wanted = (flags & NX_SF_ALL_HITS) ? maxHits : std::min(maxHits, 1u);
    const uint32_t count = std::min(wanted, static_cast<uint32_t>(found.size()));
    if (hits == nullptr)
        return 0;
    std::copy_n(found.begin(), count, hits);
    return count;
}
} // namespace

uint32_t BulletScene::linearCapsuleSweep(const NxCapsule& capsule, const NxVec3& motion, uint32_t flags,
                                         void* userData, uint32_t maxHits, NxSweepQueryHit* hits,
                                         NxUserEntityReport<NxSweepQueryHit>* /*callback*/, uint32_t groups)
{
    // The negated comparison also turns away a NaN radius, and the second test an infinite one. A
    // radius of 0 is accepted.
    if (!(capsule.radius >= 0.0f) || !std::isfinite(capsule.radius))
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, "NxScene::linearCapsuleSweep: negative radius");
        return 0;
    }
    if (!capsule.p0.isFinite() || !capsule.p1.isFinite() || !motion.isFinite())
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, "NxScene::linearCapsuleSweep: not finite");
        return 0;
    }
    CapsuleProbe probe(capsule);
    std::vector<NxSweepQueryHit> found;
    // No actor is skipped and no sweepShape is named, because the capsule belongs to nobody in the
    // scene.
    Sweep(*probe.shape, probe.pose, motion, nullptr, flags, groups, nullptr, found);
    for (NxSweepQueryHit& hit : found)
        hit.userData = userData;
    return SortAndCopy(found, flags, maxHits, hits);
}

// Triangle-mesh children are not swept: only convex children move through the world here.
uint32_t BulletScene::SweepActor(BulletActor& actor, const NxVec3& motion, uint32_t flags, uint32_t maxHits,
                                 NxSweepQueryHit* hits)
{
    if (!motion.isFinite())
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, "NxActor::linearSweep: not finite");
        return 0;
    }
    // Shared by all children, so Sweep can compare their hits and keep the earliest per shape met.
    std::vector<NxSweepQueryHit> found;
    const btTransform& body = actor.GetBody().getWorldTransform();
    for (int i = 0; i < actor.GetChildCount(); ++i)
    {
        NxShape* shape = actor.ShapeOfChild(i);
        const btCollisionShape* child = &actor.GetChildShape(i);
        // The convexity test must come before the cast to btConvexShape below, which is unchecked.
        if (shape == nullptr || !child->isConvex() || shape->getFlag(NX_TRIGGER_ENABLE))
            continue;
        // A child's world pose is the body's pose times its place in the body. All group bits are
        // set, so only the type bits in the flags narrow what the actor can meet, and the actor
        // itself is skipped.
        Sweep(*static_cast<const btConvexShape*>(child), body * actor.GetChildTransform(i), motion, &actor, flags,
              0xffffffffu, shape, found);
    }
    return SortAndCopy(found, flags, maxHits, hits);
}

// The two objects live only for this call and never join the world; Bullet tests the pair
// directly. This lets a probe shape, or a child of a compound, be tested by itself.
bool BulletScene::ShapesOverlap(const btCollisionShape& a, const btTransform& poseA, const btCollisionShape& b,
                                const btTransform& poseB)
{
    btCollisionObject objectA;
    objectA.setCollisionShape(const_cast<btCollisionShape*>(&a));
    objectA.setWorldTransform(poseA);
    btCollisionObject objectB;
    objectB.setCollisionShape(const_cast<btCollisionShape*>(&b));
    objectB.setWorldTransform(poseB);
    PairOverlapCallback result;
    GetWorld().contactPairTest(&objectA, &objectB, result);
    return result.overlap;
}

// Narrows in two steps: the broadphase gives actors whose bounds meet the box, then each child's
// own bounds are compared, since a large compound can be near while most of its children are not.
// visit gets the shape, its Bullet shape and its world pose.
template <class Visit>
void BulletScene::ForEachShapeNear(const NxVec3& lo, const NxVec3& hi, NxShapesType type, uint32_t groups, Visit visit)
{
    PrepareQueries();
    CandidateCallback candidates;
    GetWorld().getBroadphase()->aabbTest(ToBt(lo), ToBt(hi), candidates);
    for (BulletActor* actor : candidates.actors)
    {
        if (!TypeAccepts(*actor, type))
            continue;
        const btTransform& body = actor->GetBody().getWorldTransform();
        for (int i = 0; i < actor->GetChildCount(); ++i)
        {
            NxShape* shape = actor->ShapeOfChild(i);
            if (shape == nullptr || !InGroups(*shape, groups))
                continue;
            const btTransform pose = body * actor->GetChildTransform(i);
            const btCollisionShape& child = actor->GetChildShape(i);
            btVector3 shapeLo, shapeHi;
            child.getAabb(pose, shapeLo, shapeHi);
            if (!BoundsOverlap(shapeLo, shapeHi, ToBt(lo), ToBt(hi)))
                continue;
            // False from the visitor ends the whole search, not just the current actor.
            if (!visit(*shape, child, pose))
                return;
        }
    }
}

uint32_t BulletScene::overlapSphereShapes(const NxSphere& sphere, NxShapesType type, uint32_t maxShapes,
                                          NxShape** shapes, NxUserEntityReport<NxShape*>* callback, uint32_t groups,
                                          bool accurate)
{
    if (!sphere.center.isFinite() || !(sphere.radius >= 0.0f) || !std::isfinite(sphere.radius))
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, "NxScene::overlapSphereShapes: invalid sphere");
        return 0;
    }
    const NxVec3 r(sphere.radius, sphere.radius, sphere.radius);
    const NxVec3 lo(sphere.center.x - r.x, sphere.center.y - r.y, sphere.center.z - r.z);
    const NxVec3 hi(sphere.center.x + r.x, sphere.center.y + r.y, sphere.center.z + r.z);
    btSphereShape probe(sphere.radius);
    const btTransform probePose(btQuaternion::getIdentity(), ToBt(sphere.center));
    std::vector<NxShape*> found;
    // Triggers count too (our rule).
    ForEachShapeNear(lo, hi, type, groups, [&](NxShape& shape, const btCollisionShape& collision, const btTransform& pose) {
        // Without accurate, meeting bounds are enough. For a sphere of radius 1 at the origin, a
        // small box starting at (0.9, 0.9, 0.9) then counts, although its corner is about 1.56
        // away; with accurate it does not.
        if (!accurate || ShapesOverlap(probe, probePose, collision, pose))
            found.push_back(&shape);
        return true;
    });
    // The visitor never stops the search, so maxShapes comes into play only here, once every
    // overlapping shape is known.
    return ReportOverlappingShapes(found, maxShapes, shapes, callback);
}

bool BulletScene::checkOverlapSphere(const NxSphere& sphere, NxShapesType type, uint32_t groups)
{
    NxCapsule capsule;
    // Equal end points make CapsuleProbe choose a sphere. The checks are those of
    // checkOverlapCapsule, which is also the name a bad sphere is reported under.
    capsule.p0 = capsule.p1 = sphere.center;
    capsule.radius = sphere.radius;
    return checkOverlapCapsule(capsule, type, groups);
}

bool BulletScene::checkOverlapCapsule(const NxCapsule& capsule, NxShapesType type, uint32_t groups)
{
    if (!capsule.p0.isFinite() || !capsule.p1.isFinite() || !(capsule.radius >= 0.0f) ||
        !std::isfinite(capsule.radius))
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, "NxScene::checkOverlapCapsule: invalid capsule");
        return false;
    }
    CapsuleProbe probe(capsule);
    btVector3 lo, hi;
    // Bullet works out the box around the turned capsule, so no hand-made bounds have to follow
    // its rotation.
    probe.shape->getAabb(probe.pose, lo, hi);
    bool overlap = false;
    ForEachShapeNear(FromBt(lo), FromBt(hi), type, groups,
                     [&](NxShape&, const btCollisionShape& collision, const btTransform& pose) {
                         overlap = ShapesOverlap(*probe.shape, probe.pose, collision, pose);
                         // The first overlap answers the question, so the search stops there.
                         // overlap then still holds that last result.
                         return !overlap;
                     });
    return overlap;
}

namespace
{
// The deepest point of a sphere against one shape.
struct DeepestContactCallback : btCollisionWorld::ContactResultCallback
{
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override
    {
        // distance starts at 0, so only points that really penetrate are taken, and the most
        // negative one wins. If there is none, distance stays 0 and the default normal means
        // nothing.
        if (point.getDistance() < distance)
        {
            distance = point.getDistance();
            normal = point.m_normalWorldOnB;
        }
        return 0;
    }
    btScalar distance = 0;
    btVector3 normal{0, 1, 0};
};
} // namespace

// contact is input as well as output: a shape is taken only if it goes deeper than the depth
// already there. The caller must set that depth first, and can pass one contact through several
// tests to keep the deepest. True means that this call changed it.
bool BulletScene::CollideSphere(const NxVec3& center, float radius, NxCollisionGroup group, KitClothContact& contact)
{
    uint32_t groups = 0;
    // Turns the scene's table of colliding groups into the mask that ForEachShapeNear expects, one
    // bit for each of the 32 groups.
    for (NxCollisionGroup other = 0; other < 32; ++other)
        if (getGroupCollisionFlag(group, other))
            groups |= 1u << other;
    btSphereShape sphere(radius);
    btTransform spherePose(btQuaternion::getIdentity(), ToBt(center));
    const NxVec3 lo{center.x - radius, center.y - radius, center.z - radius};
    const NxVec3 hi{center.x + radius, center.y + radius, center.z + radius};
    bool touched = false;
    ForEachShapeNear(lo, hi, NX_ALL_SHAPES, groups,
                     [&](NxShape& shape, const btCollisionShape& collision, const btTransform& pose) {
                         // True here means go on with the next shape, not that something was
                         // touched.
                         if (shape.getFlag(NX_TRIGGER_ENABLE))
                             return true;
                         btCollisionObject objectA;
                         objectA.setCollisionShape(&sphere);
                         objectA.setWorldTransform(spherePose);
                         btCollisionObject objectB;
                         objectB.setCollisionShape(const_cast<btCollisionShape*>(&collision));
                         objectB.setWorldTransform(pose);
                         DeepestContactCallback result;
                         GetWorld().contactPairTest(&objectA, &objectB, result);
                         // With a contact depth of 0.1 on entry, a distance of -0.3 replaces it by
                         // 0.3, while -0.05 changes nothing. Mere touching at distance 0 is no
                         // contact here, unlike in the overlap queries.
                         if (result.distance < 0 && -result.distance > contact.depth)
                         {
                             contact.depth = -result.distance;
                             contact.normal = FromBt(result.normal);
                             contact.shape = &shape;
                             touched = true;
                         }
                         // The search goes on after a hit, because a later shape may lie deeper.
                         return true;
                     });
    return touched;
}
