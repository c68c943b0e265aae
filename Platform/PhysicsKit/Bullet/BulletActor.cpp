/*
 * Implements the Nx actor and shape interfaces on top of Bullet. Each shape keeps its descriptor
 * state and makes Bullet shapes on demand; the actor owns the shapes and one rigid body, and a
 * change to geometry, local pose or shape flags goes through RebuildCompound, which makes the
 * body's collision shape anew. Bullet places a body at its centre of mass, so the actor converts
 * between its own frame and the mass frame with m_MassLocal. The actor also keeps the mass,
 * damping and limits itself: ApplyMassProperties hands the mass to Bullet, and AfterTick applies
 * damping and the spin limit after a step.
 */
#include "Platform/PhysicsKit/Bullet/BulletActor.h"

#include "Platform/PhysicsKit/Bullet/BulletHeightField.h"
#include "Platform/PhysicsKit/Bullet/BulletMeshes.h"
#include "Platform/PhysicsKit/Bullet/BulletPhysicsKit.h"
#include "Platform/PhysicsKit/Bullet/BulletWheelShape.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btUniformScalingShape.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kPi = 3.14159265f;
// Bullet's standard collision margin; the box shape compares its extents with it.
constexpr float kDefaultMargin = 0.04f;
// The wake counter that stands for a Bullet deactivation time of zero. wakeUp and saveBodyToDesc
// convert with it in opposite directions.
constexpr float kSleepCounter = 0.4f;

btVector3 ToBt(const NxVec3& v)
{
    return btVector3(v.x, v.y, v.z);
}

NxVec3 FromBt(const btVector3& v)
{
    return NxVec3(v.x(), v.y(), v.z());
}

// Rows go to rows, so neither direction of the conversion transposes the matrix.
btTransform ToBt(const NxMat34& pose)
{
    const auto& m = pose.M.m;
    return btTransform(btMatrix3x3(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]),
                       ToBt(pose.t));
}

NxMat34 FromBt(const btTransform& transform)
{
    NxMat34 pose;
    const btMatrix3x3& b = transform.getBasis();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            pose.M.m[i][j] = b[i][j];
    pose.t = FromBt(transform.getOrigin());
    return pose;
}

// Compares exactly, without a tolerance: the smallest drift counts as a new pose, and a NaN makes
// two poses differ.
bool SamePose(const NxMat34& a, const NxMat34& b)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (a.M.m[i][j] != b.M.m[i][j])
                return false;
    return a.t.x == b.t.x && a.t.y == b.t.y && a.t.z == b.t.z;
}

bool IsIdentity(const NxMat34& pose)
{
    return SamePose(pose, NxMat34());
}

// The closest hit, with the triangle when a triangle mesh reported one.
struct TriangleRayCallback : btCollisionWorld::ClosestRayResultCallback
{
    TriangleRayCallback(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {}
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        // Bullet reports the child of a compound with part -1 and puts the child's number in the
        // triangle field, so only a part of zero or more marks a real triangle.
        const bool fromTriangle = result.m_localShapeInfo != nullptr && result.m_localShapeInfo->m_shapePart >= 0;
        // Bullet calls this for hits no farther than the closest so far, so the last value stored
        // belongs to the hit that is finally kept. A nearer hit without a triangle resets it to
        // -1.
        triangle = fromTriangle ? result.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
    }
    int triangle = -1;
};

// Common half of the shape classes. Base is the Nx interface the caller sees, BulletShapeCore the
// side the actor works with. Setters change the stored state first and then tell the actor,
// because a rebuild reads the state back through MakeCollisionShape.
template <class Base>
class BulletShapeOf : public Base, public BulletShapeCore
{
public:
    // Copies the descriptor and does not call the actor: the shape is not in the actor's list yet,
    // and createShape rebuilds after adding it.
    BulletShapeOf(BulletActor& actor, const NxShapeDesc& desc) : m_Actor(actor)
    {
        state.type = desc.type;
        state.localPose = desc.localPose;
        state.shapeFlags = desc.shapeFlags;
        state.group = desc.group;
        state.materialIndex = desc.materialIndex;
        state.ccdSkeleton = desc.ccdSkeleton;
        state.userData = desc.userData;
    }
    NxShape& AsShape() override { return *this; }
    NxShapeType getType() const override { return state.type; }
    NxActor& getActor() const override { return m_Actor; }
    void setUserData(void* data) override { state.userData = data; }
    void* getUserData() const override { return state.userData; }
    void setGroup(NxCollisionGroup group) override
    {
        // The geometry is unchanged, so no rebuild is needed, but the group is part of the filter
        // value that CleanPairs caches on the body.
        state.group = group;
        m_Actor.CleanPairs();
    }
    NxCollisionGroup getGroup() const override { return state.group; }
    void setMaterial(NxMaterialIndex index) override { state.materialIndex = index; }
    NxMaterialIndex getMaterial() const override { return state.materialIndex; }
    // The trigger flag decides whether the shape gets a probe and whether the body may hold it
    // directly. Both are settled in the rebuild.
    void setFlag(NxShapeFlag flag, bool value) override
    {
        state.shapeFlags = value ? (state.shapeFlags | flag) : (state.shapeFlags & ~static_cast<uint32_t>(flag));
        // Triggers carry no mass and meet nothing here.
        m_Actor.RebuildCompound();
    }
    bool getFlag(NxShapeFlag flag) const override { return (state.shapeFlags & flag) != 0; }
    void setLocalPose(const NxMat34& pose) override
    {
        if (!pose.t.isFinite() || !pose.M.isFinite())
        {
            KIT_REPORT(m_Actor.GetBulletScene().GetReporter(), NXE_INVALID_PARAMETER,
                       "NxShape::setLocalPose: not finite");
            return;
        }
        // Colliders push their pose after every move of their transform, the write-back's
        // included: an unchanged pose keeps the compound and the pairs' contact caches.
        if (SamePose(pose, state.localPose))
            return;
        state.localPose = pose;
        m_Actor.RebuildCompound();
    }
    NxMat34 getLocalPose() const override { return state.localPose; }
    // For a static actor this solves actor * local = pose: with a local offset of x = 2, a wanted
    // x = 5 puts the actor at x = 3, and its other shapes move along. For a dynamic actor at x = 3
    // the same request sets the local offset to 2 and the body stays where it is.
    void setGlobalPose(const NxMat34& pose) override
    {
        if (!pose.t.isFinite() || !pose.M.isFinite())
            return;
        // A static actor's shape moves its actor; a body's shape moves within it.
        if (!m_Actor.isDynamic())
            m_Actor.setGlobalPose(NxMul(pose, NxInverse(state.localPose)));
        else
            setLocalPose(NxMul(NxInverse(m_Actor.getGlobalPose()), pose));
    }
    NxMat34 getGlobalPose() const override { return NxMul(m_Actor.getGlobalPose(), state.localPose); }
    // Measures a temporary Bullet shape at the current world pose, so the answer does not depend
    // on the body's shape. Each call builds and frees that shape.
    void getWorldBounds(NxBounds3& bounds) const override
    {
        std::unique_ptr<btCollisionShape> shape = MakeCollisionShape();
        btVector3 lo, hi;
        shape->getAabb(ToBt(getGlobalPose()), lo, hi);
        bounds.min = FromBt(lo);
        bounds.max = FromBt(hi);
    }
    NxCCDSkeleton* getCCDSkeleton() const override { return state.ccdSkeleton; }
    bool checkOverlapSphere(const NxSphere& sphere) const override
    {
        // The negated comparison also refuses a NaN radius, for which every comparison is false.
        if (!sphere.center.isFinite() || !(sphere.radius >= 0.0f))
        {
            KIT_REPORT(m_Actor.GetBulletScene().GetReporter(), NXE_INVALID_PARAMETER,
                       "NxShape::checkOverlapSphere: invalid sphere");
            return false;
        }
        std::unique_ptr<btCollisionShape> shape = MakeCollisionShape();
        btSphereShape probe(sphere.radius);
        return m_Actor.GetBulletScene().ShapesOverlap(probe, btTransform(btQuaternion::getIdentity(), ToBt(sphere.center)),
                                                      *shape, ToBt(getGlobalPose()));
    }
    // Casts against this shape alone, through a temporary shape and collision object, so the
    // physics world is not involved. A miss returns false and leaves hit as it was.
    bool raycast(const NxRay& ray, float maxDistance, uint32_t, NxRaycastHit& hit, bool) const override
    {
        if (!ray.orig.isFinite() || !ray.dir.isFinite() || !(maxDistance >= 0.0f))
            return false;
        std::unique_ptr<btCollisionShape> shape = MakeCollisionShape();
        const btTransform pose = ToBt(getGlobalPose());
        const btVector3 from = ToBt(ray.orig);
        // The far end stays finite for the largest distances.
        const double reach = std::min(static_cast<double>(maxDistance), 1e18);
        // Bullet squares lengths in float: 1e18 squared is 1e36 and fits, while the square of the
        // largest float would overflow. The direction is not normalised here, so the reach scales
        // with its length.
        const btVector3 to = from + ToBt(ray.dir) * static_cast<btScalar>(reach);
        btCollisionObject object;
        object.setCollisionShape(shape.get());
        object.setWorldTransform(pose);
        TriangleRayCallback result(from, to);
        btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                        btTransform(btQuaternion::getIdentity(), to), &object, shape.get(), pose,
                                        result);
        if (!result.hasHit())
            return false;
        hit = NxRaycastHit();
        hit.shape = const_cast<NxShape*>(static_cast<const NxShape*>(this));
        hit.worldImpact = FromBt(result.m_hitPointWorld);
        hit.worldNormal = FromBt(result.m_hitNormalWorld);
        hit.distance = (result.m_hitPointWorld - from).length();
        NxVec3 triangle[3];
        // Face and barycentric values are filled for triangles of a mesh; for other shapes they
        // keep the defaults of a new NxRaycastHit.
        if (result.triangle >= 0 && m_Actor.GetWorldTriangle(*this, result.triangle, triangle))
        {
            hit.faceID = static_cast<uint32_t>(result.triangle);
            BarycentricOnTriangle(triangle, hit.worldImpact, hit.u, hit.v);
        }
        return true;
    }
    NxBoxShape* isBox() override { return nullptr; }
    NxSphereShape* isSphere() override { return nullptr; }
    NxCapsuleShape* isCapsule() override { return nullptr; }
    NxConvexShape* isConvexMesh() override { return nullptr; }
    NxTriangleMeshShape* isTriangleMesh() override { return nullptr; }
    NxHeightFieldShape* isHeightField() override { return nullptr; }
    NxWheelShape* isWheel() override { return nullptr; }

protected:
    // Returns true when the caller may go on. This is the opposite sense to BulletActor::Refuse,
    // which returns true when the caller must stop.
    bool Accept(bool valid, const char* message)
    {
        if (!valid)
            KIT_REPORT(m_Actor.GetBulletScene().GetReporter(), NXE_INVALID_PARAMETER, message);
        return valid;
    }
    std::unique_ptr<btCollisionShape> Tag(std::unique_ptr<btCollisionShape> shape) const
    {
        // Stores the address as an NxShape pointer. The class has several bases, so the void
        // pointer must come from the same type that ShapeOfChild casts it back to; a plain this
        // could be a different address.
        shape->setUserPointer(const_cast<NxShape*>(static_cast<const NxShape*>(this)));
        return shape;
    }

    BulletActor& m_Actor;
};

// Dimensions are half extents throughout. A zero extent is accepted and gives a flat box with zero
// volume, which updateMassFromShapes skips.
class BulletBoxShape : public BulletShapeOf<NxBoxShape>
{
public:
    BulletBoxShape(BulletActor& actor, const NxBoxShapeDesc& desc) : BulletShapeOf(actor, desc), m_Half(desc.dimensions)
    {
    }
    NxBoxShape* isBox() override { return this; }
    void setDimensions(const NxVec3& half) override
    {
        if (!Accept(half.isFinite() && half.x >= 0 && half.y >= 0 && half.z >= 0, "NxBoxShape::setDimensions: invalid"))
            return;
        m_Half = half;
        m_Actor.RebuildCompound();
    }
    NxVec3 getDimensions() const override { return m_Half; }
    std::unique_ptr<btCollisionShape> MakeCollisionShape() const override
    {
        auto box = std::make_unique<btBoxShape>(ToBt(m_Half));
        // A thin box keeps its outer size: its margin shrinks to half its smallest extent.
        const float smallest = std::min({m_Half.x, m_Half.y, m_Half.z});
        // Examples: a smallest half extent of 0.05 is below 0.08 and gets a margin of 0.025, while
        // 0.5 keeps the default.
        if (smallest < 2.0f * kDefaultMargin)
            box->setMargin(smallest * 0.5f);
        return Tag(std::move(box));
    }
    // Eight times the product of the half extents: (1, 2, 3) gives 48, the same as 2 * 4 * 6.
    float Volume() const override { return 8.0f * m_Half.x * m_Half.y * m_Half.z; }

private:
    NxVec3 m_Half;
};

class BulletSphereShape : public BulletShapeOf<NxSphereShape>
{
public:
    BulletSphereShape(BulletActor& actor, const NxSphereShapeDesc& desc) : BulletShapeOf(actor, desc), m_Radius(desc.radius)
    {
    }
    NxSphereShape* isSphere() override { return this; }
    void setRadius(float radius) override
    {
        // Zero is refused here, unlike the extents of a box.
        if (!Accept(std::isfinite(radius) && radius > 0, "NxSphereShape::setRadius: invalid"))
            return;
        m_Radius = radius;
        m_Actor.RebuildCompound();
    }
    float getRadius() const override { return m_Radius; }
    std::unique_ptr<btCollisionShape> MakeCollisionShape() const override
    {
        return Tag(std::make_unique<btSphereShape>(m_Radius));
    }
    float Volume() const override { return 4.0f / 3.0f * kPi * m_Radius * m_Radius * m_Radius; }

private:
    float m_Radius;
};

class BulletCapsuleShape : public BulletShapeOf<NxCapsuleShape>
{
public:
    BulletCapsuleShape(BulletActor& actor, const NxCapsuleShapeDesc& desc)
        : BulletShapeOf(actor, desc), m_Radius(desc.radius), m_Height(desc.height), m_CapsuleFlags(desc.flags)
    {
    }
    // A swept-shape capsule stays a thin capsule of its radius: at 0.00001 it acts as a segment.
    uint32_t getFlags() const override { return m_CapsuleFlags; }
    NxCapsuleShape* isCapsule() override { return this; }
    // Each value is checked, reported and applied on its own, and each accepted value rebuilds the
    // compound.
    void setDimensions(float radius, float height) override
    {
        setRadius(radius);
        setHeight(height);
    }
    void setRadius(float radius) override
    {
        if (!Accept(std::isfinite(radius) && radius > 0, "NxCapsuleShape::setRadius: invalid"))
            return;
        m_Radius = radius;
        m_Actor.RebuildCompound();
    }
    void setHeight(float height) override
    {
        if (!Accept(std::isfinite(height) && height >= 0, "NxCapsuleShape::setHeight: invalid"))
            return;
        m_Height = height;
        m_Actor.RebuildCompound();
    }
    float getRadius() const override { return m_Radius; }
    float getHeight() const override { return m_Height; }
    std::unique_ptr<btCollisionShape> MakeCollisionShape() const override
    {
        // The height excludes the round caps: radius 0.5 and height 1 make a capsule 2 long.
        // Bullet's btCapsuleShape stands along the Y axis.
        return Tag(std::make_unique<btCapsuleShape>(m_Radius, m_Height));
    }
    // A swept-shape capsule is a probe: it carries no mass.
    float Volume() const override
    {
        if (m_CapsuleFlags & NX_SWEPT_SHAPE)
            return 0.0f;
        // A cylinder plus the two caps, which make one whole sphere: radius 1 and height 2 give
        // about 6.28 + 4.19 = 10.47.
        return kPi * m_Radius * m_Radius * m_Height + 4.0f / 3.0f * kPi * m_Radius * m_Radius * m_Radius;
    }

private:
    float m_Radius;
    float m_Height;
    uint32_t m_CapsuleFlags;
};

// Shares the mesh's hull: each kit shape wraps it in a Bullet shape of its own.
class BulletConvexShape : public BulletShapeOf<NxConvexShape>
{
public:
    BulletConvexShape(BulletActor& actor, const NxConvexShapeDesc& desc, BulletConvexMesh& mesh)
        : BulletShapeOf(actor, desc), m_Mesh(mesh), m_MeshFlags(desc.meshFlags)
    {
        // Registers with the mesh for as long as this shape exists; the destructor makes the
        // matching call.
        m_Mesh.AddUser();
    }
    ~BulletConvexShape() override { m_Mesh.RemoveUser(); }
    NxConvexShape* isConvexMesh() override { return this; }
    NxConvexMesh& getConvexMesh() const override { return m_Mesh; }
    void saveToDesc(NxConvexShapeDesc& desc) const override
    {
        // Copies the common base part in one go. The type and the mesh fields are not in it and
        // follow.
        static_cast<NxShapeDesc&>(desc) = state;
        desc.type = NX_SHAPE_CONVEX;
        desc.meshData = &m_Mesh;
        desc.meshFlags = m_MeshFlags;
    }
    std::unique_ptr<btCollisionShape> MakeCollisionShape() const override
    {
        // The wrapper scales by 1 and exists for its user pointer: tagging the shared hull itself
        // would overwrite the tag of another shape that uses the same mesh.
        return Tag(std::make_unique<btUniformScalingShape>(&m_Mesh.GetShape(), 1.0f));
    }
    float Volume() const override { return m_Mesh.GetVolume(); }

private:
    BulletConvexMesh& m_Mesh;
    uint32_t m_MeshFlags;
};

// Shares the mesh's tree. Meets convex shapes only (Bullet pairs no two concave shapes) and
// carries no mass. Its triangles have no holes and the shape's material; a ray hit's face is the
// triangle's index in cooked order.
class BulletTriangleMeshShape : public BulletShapeOf<NxTriangleMeshShape>, public BulletTriangleSource
{
public:
    BulletTriangleMeshShape(BulletActor& actor, const NxTriangleMeshShapeDesc& desc, BulletTriangleMesh& mesh)
        : BulletShapeOf(actor, desc), m_Mesh(mesh), m_MeshFlags(desc.meshFlags), m_PagingMode(desc.meshPagingMode)
    {
        m_Mesh.AddUser();
    }
    ~BulletTriangleMeshShape() override { m_Mesh.RemoveUser(); }
    NxTriangleMeshShape* isTriangleMesh() override { return this; }
    NxTriangleMesh& getTriangleMesh() const override { return m_Mesh; }
    void saveToDesc(NxTriangleMeshShapeDesc& desc) const override
    {
        static_cast<NxShapeDesc&>(desc) = state;
        desc.type = NX_SHAPE_MESH;
        desc.meshData = &m_Mesh;
        desc.meshFlags = m_MeshFlags;
        desc.meshPagingMode = m_PagingMode;
    }
    std::unique_ptr<btCollisionShape> MakeCollisionShape() const override
    {
        // A wrapper with scale 1 around the shared tree, so that each shape can carry its own user
        // pointer.
        return Tag(std::make_unique<btScaledBvhTriangleMeshShape>(&m_Mesh.GetShape(), btVector3(1, 1, 1)));
    }
    // Zero volume makes updateMassFromShapes leave the mesh out.
    float Volume() const override { return 0.0f; }
    bool GetLocalTriangle(int index, NxVec3 out[3]) const override { return m_Mesh.GetTriangle(index, out); }
    const BulletTriangleSource* GetTriangleSource() const override { return this; }
    bool IsHoleTriangle(int, int) const override { return false; }
    NxMaterialIndex GetTriangleMaterial(int, int) const override { return state.materialIndex; }
    // The triangle index serves as the face as it is. The result is true for each hit, since no
    // triangle counts as a hole.
    bool ResolveRayHit(int, int triangleIndex, const NxVec3&, uint32_t& face) const override
    {
        face = static_cast<uint32_t>(triangleIndex);
        return true;
    }

private:
    BulletTriangleMesh& m_Mesh;
    uint32_t m_MeshFlags;
    uint32_t m_PagingMode;
};

// A height-field shape follows its field: every change of samples makes its Bullet shape again.
class BulletHeightFieldShape : public BulletShapeOf<NxHeightFieldShape>, public KitHeightFieldUser
{
public:
    BulletHeightFieldShape(BulletActor& actor, const NxHeightFieldShapeDesc& desc)
        : BulletShapeOf(actor, desc), m_Data(desc)
    {
        // From here on the field can call HeightFieldChanged; the destructor unregisters, so the
        // field keeps no pointer to a dead shape.
        m_Data.GetField().AddUser(*this);
    }
    ~BulletHeightFieldShape() override { m_Data.GetField().RemoveUser(*this); }
    NxHeightFieldShape* isHeightField() override { return this; }
    const BulletTriangleSource* GetTriangleSource() const override { return &m_Data; }
    void HeightFieldChanged() override
    {
        // Refresh must come first, because the rebuild calls MakeCollisionShape, which builds from
        // m_Data.
        m_Data.Refresh();
        m_Actor.RebuildCompound();
    }
    std::unique_ptr<btCollisionShape> MakeCollisionShape() const override
    {
        return m_Data.MakeShape(const_cast<NxShape*>(static_cast<const NxShape*>(this)));
    }
    float Volume() const override { return 0.0f; }
    bool raycast(const NxRay& ray, float maxDistance, uint32_t, NxRaycastHit& hit, bool) const override
    {
        // Hands the ray to the height-field data together with the shape's world pose, in place of
        // the temporary shape the base class uses.
        return m_Data.Raycast(ToBt(getGlobalPose()), ray, maxDistance, *const_cast<BulletHeightFieldShape*>(this), hit);
    }

private:
    BulletHeightFieldData m_Data;
};

bool IsSolid(const BulletShapeCore& shape)
{
    return (shape.state.shapeFlags & NX_TRIGGER_ENABLE) == 0;
}

// A shape the body may hold without a compound: a solid convex primitive, whose contacts, ray
// and sweep hits name no child. Triggers keep their probes, shapes of triangles their triangle
// indices, wheels their own casts.
bool IsDirectCandidate(const BulletShapeCore& shape)
{
    switch (shape.state.type)
    {
    case NX_SHAPE_BOX:
    case NX_SHAPE_SPHERE:
    case NX_SHAPE_CAPSULE:
    case NX_SHAPE_CONVEX:
        // The callers' hit code takes one shape for the whole body in this mode, so a shape that
        // has to tell its parts apart must not pass.
        return IsSolid(shape) && shape.IsCollisionChild() && shape.GetTriangleSource() == nullptr;
    default:
        return false;
    }
}
} // namespace

// A body descriptor makes the actor dynamic; without one the mass values are zero and the sleep
// and spin limits are -1, which stands for the default. The order of the steps matters: the body
// must exist before createShape, since a rebuild writes to it, and the actor joins the world last,
// when pose, shapes, mass and flags are set.
BulletActor::BulletActor(BulletScene& scene, const NxActorDesc& desc)
    : m_Scene(scene),
      m_UserData(desc.userData),
      m_Dynamic(desc.body != nullptr),
      m_Group(desc.group),
      m_ActorFlags(desc.flags),
      m_BodyFlags(desc.body != nullptr ? desc.body->flags : 0),
      m_Mass(desc.body != nullptr ? desc.body->mass : 0.0f),
      m_Inertia(desc.body != nullptr ? desc.body->massSpaceInertia : NxVec3()),
      m_MassLocal(desc.body != nullptr ? desc.body->massLocalPose : NxMat34()),
      m_LinearDamping(desc.body != nullptr ? desc.body->linearDamping : 0.0f),
      m_AngularDamping(desc.body != nullptr ? desc.body->angularDamping : 0.0f),
      m_SolverIterationCount(desc.body != nullptr ? desc.body->solverIterationCount : 4),
      m_SleepLinear(desc.body != nullptr ? desc.body->sleepLinearVelocity : -1.0f),
      m_SleepAngular(desc.body != nullptr ? desc.body->sleepAngularVelocity : -1.0f),
      m_MaxAngularVelocity(desc.body != nullptr ? desc.body->maxAngularVelocity : -1.0f)
{
    m_Compound = std::make_unique<btCompoundShape>();
    // The body starts with zero mass and an empty compound; ApplyMassProperties and the rebuild
    // supply the real values.
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, m_Compound.get());
    // Bullet's own damping stays off because AfterTick applies the stored damping, and both
    // together would damp twice.
    info.m_linearDamping = 0.0f;
    info.m_angularDamping = 0.0f;
    // The body is built in a slot taken from the scene, so it needs the special deleter, which
    // gives the slot back instead of calling delete.
    m_Body = std::unique_ptr<btRigidBody, BulletBodyRelease>(new (scene.AllocateBodySlot()) btRigidBody(info),
                                                             BulletBodyRelease{&scene});
    m_Body->setUserPointer(this);
    // Bullet calls the global contact-added callback for objects that carry this flag.
    m_Body->setCollisionFlags(m_Body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    for (const NxShapeDesc* shape : desc.shapes)
        createShape(*shape);
    // Needed for an actor without shapes: createShape did not run for it, and the rebuild gives it
    // the empty placeholder child.
    RebuildCompound();
    SetBodyPose(desc.globalPose);
    if (m_Dynamic)
    {
        m_Body->setLinearVelocity(ToBt(desc.body->linearVelocity));
        m_Body->setAngularVelocity(ToBt(desc.body->angularVelocity));
        // A negative value selects the SDK default, which is stored squared: a parameter of 0.04
        // gives a threshold of 0.2.
        const float linear = m_SleepLinear >= 0.0f ? m_SleepLinear
                                                   : std::sqrt(scene.getPhysicsSDK().getParameter(NX_DEFAULT_SLEEP_LIN_VEL_SQUARED));
        const float angular = m_SleepAngular >= 0.0f ? m_SleepAngular
                                                     : std::sqrt(scene.getPhysicsSDK().getParameter(NX_DEFAULT_SLEEP_ANG_VEL_SQUARED));
        m_Body->setSleepingThresholds(linear, angular);
        ApplyMassProperties();
        // Comes after the velocities were set, because putToSleep clears them. It does nothing for
        // a kinematic body.
        if (desc.body->sleeping)
            putToSleep();
    }
    else
    {
        m_Body->setCollisionFlags(m_Body->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
    }
    ApplyBodyFlags();
    scene.AddActorToWorld(*this);
}

BulletActor::~BulletActor()
{
    // Takes back the count that createShape added for each wheel still present. Wheels released
    // earlier were counted down in releaseShape.
    for (const auto& shape : m_Shapes)
        if (shape->AsShape().isWheel() != nullptr)
            m_Scene.CountWheels(-1);
    // The destructor's body runs before the members are destroyed, so the world lets go of the
    // body while the body and its shapes still exist.
    m_Scene.RemoveActorFromWorld(*this);
}

void BulletBodyRelease::operator()(btRigidBody* body) const
{
    // The body was made by placement new, so its destructor is called by hand, and this must
    // happen before the slot can be reused.
    body->~btRigidBody();
    scene->FreeBodySlot(body);
}

NxScene& BulletActor::getScene() const
{
    return m_Scene;
}

// Reports and returns the condition, so a caller can write the check and the early return in one
// line. In a chain joined with || the first failure is reported and the later checks do not run.
bool BulletActor::Refuse(bool bad, const char* message) const
{
    if (bad)
        KIT_REPORT(m_Scene.GetReporter(), NXE_INVALID_PARAMETER, message);
    return bad;
}

void BulletActor::setGroup(NxActorGroup group)
{
    m_Group = group;
}

// Stores a short filter value on the body, then has the scene clean the body's pairs. The value
// holds the group and the collision-off flag of a directly held shape. It stays 0 for a compound,
// whose children may differ in group, and for a group of 32 or more.
void BulletActor::CleanPairs()
{
    // Every change the pair filters depend on passes here.
    int filter = 0;
    if (m_DirectShape != nullptr && m_DirectShape->getGroup() < 32)
        filter = kDirectFilter | m_DirectShape->getGroup() |
                 ((m_ActorFlags & NX_AF_DISABLE_COLLISION) != 0 ? kCollisionOff : 0);
    // Written before the pairs are cleaned, so that the filter value is already current when pairs
    // are looked at again.
    m_Body->setUserIndex2(filter);
    m_Scene.CleanPairsOf(*m_Body);
}

// One bit for each group in use: shapes in groups 0 and 3 give 1 + 8 = 9. Groups from 32 up have
// no bit, since a shift by 32 or more is undefined for a 32-bit value. Triggers are included here;
// GetSolidGroupMask leaves them out.
uint32_t BulletActor::GetGroupMask() const
{
    uint32_t mask = 0;
    for (const auto& shape : m_Shapes)
        if (shape->IsCollisionChild() && shape->state.group < 32)
            mask |= 1u << shape->state.group;
    return mask;
}

// Turns a Bullet child number into the shape. A directly held shape has no child numbers, so the
// index is ignored then. The result is null for a number out of range and also for the empty
// placeholder child, which has no tag.
NxShape* BulletActor::ShapeOfChild(int index) const
{
    if (m_DirectShape != nullptr)
        return m_DirectShape;
    if (index < 0 || index >= m_Compound->getNumChildShapes())
        return nullptr;
    return static_cast<NxShape*>(m_Compound->getChildShape(index)->getUserPointer());
}

int BulletActor::GetChildCount() const
{
    return m_DirectShape != nullptr ? 1 : m_Compound->getNumChildShapes();
}

// Unlike ShapeOfChild this does not check the index, so stay below GetChildCount.
const btCollisionShape& BulletActor::GetChildShape(int index) const
{
    return m_DirectShape != nullptr ? *m_ChildShapes[0] : *m_Compound->getChildShape(index);
}

// The transform is relative to the body, which means to the mass frame and not to the actor frame.
// A shape is held directly when this transform is the identity, so the constant is exact.
btTransform BulletActor::GetChildTransform(int index) const
{
    return m_DirectShape != nullptr ? btTransform::getIdentity() : m_Compound->getChildTransform(index);
}

// Finds the shape behind a Bullet hit. A negative part means that index is a child number.
// Otherwise index is a triangle number that does not say which mesh it belongs to, and two meshes
// can both have it, so the shape whose triangle lies nearest to the hit point is chosen. On a tie
// the earlier shape stays.
NxShape* BulletActor::ShapeOfHit(int part, int index, const NxVec3& worldPoint) const
{
    if (part < 0)
        return ShapeOfChild(index);
    NxShape* best = nullptr;
    float bestDistance = 0.0f;
    for (const auto& shape : m_Shapes)
    {
        NxVec3 corners[3];
        if (!GetWorldTriangle(shape->AsShape(), index, corners))
            continue;
        // Distance from the point to the triangle's plane, plus how far it lies outside it.
        float u, v;
        BarycentricOnTriangle(corners, worldPoint, u, v);
        // The point of the triangle's plane nearest to the hit, rebuilt from its barycentric
        // coordinates.
        const btVector3 onPlane = ToBt(corners[0]) * (1.0f - u - v) + ToBt(corners[1]) * u + ToBt(corners[2]) * v;
        // Zero inside the triangle and growing with the distance from it: u = -0.25 and v = 0.5
        // give 0.25. It has no unit, so the sum below ranks candidates and is not a true length.
        const float outside = std::max({0.0f, -u, -v, u + v - 1.0f});
        const float distance = (ToBt(worldPoint) - onPlane).length() + outside;
        if (best == nullptr || distance < bestDistance)
        {
            best = &shape->AsShape();
            bestDistance = distance;
        }
    }
    // Another shape of triangles (a height field) tells its own hits apart.
    return best != nullptr ? best : ShapeOfLocalHit(*this, part, index);
}

// Fetches the triangle in shape space and moves it by the actor pose times the local pose. Returns
// false when the shape is not one of this actor's or has no such triangle.
bool BulletActor::GetWorldTriangle(const NxShape& shape, int index, NxVec3 out[3]) const
{
    for (const auto& core : m_Shapes)
    {
        if (&core->AsShape() != &shape)
            continue;
        if (!core->GetLocalTriangle(index, out))
            return false;
        const NxMat34 pose = NxMul(getGlobalPose(), core->state.localPose);
        for (int corner = 0; corner < 3; ++corner)
            out[corner] = NxMul(pose, out[corner]);
        return true;
    }
    return false;
}

// Finds u and v so that corner 0 + u * e1 + v * e2 comes closest to the point, which projects a
// point off the plane onto it. For corners (0, 0, 0), (2, 0, 0), (0, 4, 0) and the point (1, 1,
// 5): a = 4, b = 0, c = 16, p = 2, q = 4, det = 64, so u = 0.5 and v = 0.25.
void BarycentricOnTriangle(const NxVec3 triangle[3], const NxVec3& point, float& u, float& v)
{
    const btVector3 e1 = ToBt(triangle[1]) - ToBt(triangle[0]);
    const btVector3 e2 = ToBt(triangle[2]) - ToBt(triangle[0]);
    const btVector3 d = ToBt(point) - ToBt(triangle[0]);
    const float a = e1.dot(e1), b = e1.dot(e2), c = e2.dot(e2);
    const float p = d.dot(e1), q = d.dot(e2);
    const float det = a * c - b * b;
    // A triangle without area has no unique answer; zero for both values stands for the first
    // corner.
    if (det == 0.0f)
    {
        u = v = 0.0f;
        return;
    }
    u = (c * p - b * q) / det;
    v = (a * q - b * p) / det;
}

// The scene does the sweep. The user data and the callback are not used, so results arrive through
// the hits array.
uint32_t BulletActor::linearSweep(const NxVec3& motion, uint32_t flags, void* /*userData*/, uint32_t maxHits,
                                  NxSweepQueryHit* hits, NxUserEntityReport<NxSweepQueryHit>* /*callback*/)
{
    return m_Scene.SweepActor(*this, motion, flags, maxHits, hits);
}

uint32_t BulletActor::GetSolidGroupMask() const
{
    uint32_t mask = 0;
    for (const auto& shape : m_Shapes)
        if (shape->IsCollisionChild() && IsSolid(*shape) && shape->state.group < 32)
            mask |= 1u << shape->state.group;
    return mask;
}

// Makes the body's collision shape, its children and the trigger probes anew from the shape list.
// It does not touch the mass, so adding a shape leaves the mass as it was until
// updateMassFromShapes runs. Callers that change m_MassLocal must also set the body pose again,
// since the children move with the mass frame.
void BulletActor::RebuildCompound()
{
    auto compound = std::make_unique<btCompoundShape>();
    std::vector<std::unique_ptr<btCollisionShape>> children;
    // Children are placed relative to the mass frame: with the centre of mass at x = 1, a shape at
    // local x = 3 becomes a child at x = 2.
    const NxMat34 toMass = NxInverse(m_MassLocal);
    for (const auto& shape : m_Shapes)
    {
        if (!shape->IsCollisionChild())
            continue;
        children.push_back(shape->MakeCollisionShape());
        // The compound keeps a raw pointer, so the children vector must live as long as the
        // compound does.
        compound->addChildShape(ToBt(NxMul(toMass, shape->state.localPose)), children.back().get());
    }
    if (children.empty())
    {
        // Keeps an empty dynamic actor falling; the pair callbacks never let it touch anything.
        children.push_back(std::make_unique<btEmptyShape>());
        compound->addChildShape(btTransform::getIdentity(), children.back().get());
    }
    // Cleared first, because the old pointer may name a shape that has been released.
    m_DirectShape = nullptr;
    if (m_Shapes.size() == 1 && IsDirectCandidate(*m_Shapes[0]) &&
        compound->getChildTransform(0) == btTransform::getIdentity())
        m_DirectShape = &m_Shapes[0]->AsShape();
    // The body switches to the new shape before the two moves below free the old compound and
    // children; the other order would leave it pointing at freed memory. Moving the vector does
    // not move the shapes themselves.
    m_Body->setCollisionShape(m_DirectShape != nullptr ? children[0].get() : compound.get());
    m_Compound = std::move(compound);
    m_ChildShapes = std::move(children);
    // Each trigger also gets an object of its own; it is placed before each trigger pass.
    m_TriggerProbes.clear();
    for (const auto& shape : m_Shapes)
    {
        if (IsSolid(*shape) || !shape->IsCollisionChild())
            continue;
        TriggerProbe probe;
        probe.shape = &shape->AsShape();
        // The probe needs a shape instance of its own, because the user index set next must not
        // mark the compound's child as a probe.
        probe.collisionShape = shape->MakeCollisionShape();
        probe.collisionShape->setUserIndex(kTriggerProbeIndex);
        probe.object = std::make_unique<btCollisionObject>();
        probe.object->setCollisionShape(probe.collisionShape.get());
        probe.object->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
        // The body's user pointer names its actor; a probe has none, so code that reads it must
        // allow for null.
        probe.object->setUserPointer(nullptr);
        m_TriggerProbes.push_back(std::move(probe));
    }
    // Runs after m_DirectShape is settled, as the filter value is derived from it.
    CleanPairs();
    m_Scene.UpdateStaticAabb(*m_Body);
}

// Builds the shape that matches the descriptor's type, adds it to the actor and rebuilds. On a
// refusal it reports, returns null and leaves the actor unchanged. The returned pointer stays
// owned by the actor and is valid until releaseShape or the actor's end.
NxShape* BulletActor::createShape(const NxShapeDesc& desc)
{
    if (Refuse(!desc.isValid(), "NxActor::createShape: invalid descriptor"))
        return nullptr;
    std::unique_ptr<BulletShapeCore> shape;
    switch (desc.type)
    {
    case NX_SHAPE_BOX:
        shape = std::make_unique<BulletBoxShape>(*this, static_cast<const NxBoxShapeDesc&>(desc));
        break;
    case NX_SHAPE_SPHERE:
        shape = std::make_unique<BulletSphereShape>(*this, static_cast<const NxSphereShapeDesc&>(desc));
        break;
    case NX_SHAPE_CAPSULE:
        shape = std::make_unique<BulletCapsuleShape>(*this, static_cast<const NxCapsuleShapeDesc&>(desc));
        break;
    case NX_SHAPE_CONVEX:
    {
        const auto& convex = static_cast<const NxConvexShapeDesc&>(desc);
        // The cast gives null both for missing mesh data and for a mesh of another class, so one
        // check covers both.
        auto* mesh = dynamic_cast<BulletConvexMesh*>(convex.meshData);
        if (Refuse(mesh == nullptr, "NxActor::createShape: not a convex mesh of this kit"))
            return nullptr;
        shape = std::make_unique<BulletConvexShape>(*this, convex, *mesh);
        break;
    }
    case NX_SHAPE_MESH:
    {
        const auto& triangles = static_cast<const NxTriangleMeshShapeDesc&>(desc);
        auto* mesh = dynamic_cast<BulletTriangleMesh*>(triangles.meshData);
        if (Refuse(mesh == nullptr, "NxActor::createShape: not a triangle mesh of this kit"))
            return nullptr;
        shape = std::make_unique<BulletTriangleMeshShape>(*this, triangles, *mesh);
        break;
    }
    case NX_SHAPE_WHEEL:
        shape = MakeBulletWheelShape(*this, desc);
        break;
    case NX_SHAPE_HEIGHTFIELD:
        shape = std::make_unique<BulletHeightFieldShape>(*this, static_cast<const NxHeightFieldShapeDesc&>(desc));
        break;
    default:
        Refuse(true, "NxActor::createShape: unsupported shape type");
        return nullptr;
    }
    if (desc.ccdSkeleton != nullptr && m_Dynamic)
    {
        // Sets up Bullet's continuous collision: a body that moves farther than the threshold in
        // one step is swept with a sphere of the same radius. With a smallest half extent of 0.1,
        // sweeping starts above 0.1 per step. The last shape with a skeleton decides.
        const float radius = static_cast<KitCCDSkeleton*>(desc.ccdSkeleton)->GetSmallestHalfExtent();
        m_Body->setCcdSweptSphereRadius(radius);
        m_Body->setCcdMotionThreshold(radius);
    }
    if (shape->AsShape().isWheel() != nullptr)
        m_Scene.CountWheels(1);
    m_Shapes.push_back(std::move(shape));
    // A parallel list of plain interface pointers, kept in the same order as m_Shapes; both must
    // change together.
    m_ShapeList.push_back(&m_Shapes.back()->AsShape());
    RebuildCompound();
    return m_ShapeList.back();
}

// Removes a shape in an order that keeps it alive while others drop it: the scene forgets it
// first, then the pointer list, then the owner. After the second erase the reference is dead.
void BulletActor::releaseShape(NxShape& shape)
{
    auto found = std::find_if(m_Shapes.begin(), m_Shapes.end(), [&](const auto& s) { return &s->AsShape() == &shape; });
    if (Refuse(found == m_Shapes.end(), "NxActor::releaseShape: not a shape of this actor"))
        return;
    m_Scene.ForgetShape(shape);
    if (shape.isWheel() != nullptr)
        m_Scene.CountWheels(-1);
    m_ShapeList.erase(std::find(m_ShapeList.begin(), m_ShapeList.end(), &shape));
    m_Shapes.erase(found);
    // The old children still carry the address of the destroyed shape, so the rebuild must follow
    // before anything asks the body for a shape.
    RebuildCompound();
}

void BulletActor::raiseActorFlag(NxActorFlag flag)
{
    m_ActorFlags |= flag;
    // The collision-off flag is part of the cached filter value, so it has to be computed again.
    CleanPairs();
}

void BulletActor::clearActorFlag(NxActorFlag flag)
{
    m_ActorFlags &= ~static_cast<uint32_t>(flag);
    CleanPairs();
}

void BulletActor::raiseBodyFlag(NxBodyFlag flag)
{
    if (!m_Dynamic)
        return;
    m_BodyFlags |= flag;
    ApplyBodyFlags();
}

void BulletActor::clearBodyFlag(NxBodyFlag flag)
{
    if (!m_Dynamic)
        return;
    m_BodyFlags &= ~static_cast<uint32_t>(flag);
    ApplyBodyFlags();
}

// Carries the stored flags over to Bullet: kinematic state, gravity and frozen axes. It can run
// again at any time, because each value is derived afresh from m_BodyFlags.
void BulletActor::ApplyBodyFlags()
{
    if (!m_Dynamic)
        return;
    const bool kinematic = (m_BodyFlags & NX_BF_KINEMATIC) != 0;
    int flags = m_Body->getCollisionFlags();
    if (kinematic)
    {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        // A kinematic body must stay awake, or Bullet would stop following the poses it is given.
        m_Body->setActivationState(DISABLE_DEACTIVATION);
    }
    else if (flags & btCollisionObject::CF_KINEMATIC_OBJECT)
    {
        flags &= ~btCollisionObject::CF_KINEMATIC_OBJECT;
        // The force variant is needed, because Bullet's setActivationState does not leave
        // DISABLE_DEACTIVATION.
        m_Body->forceActivationState(ACTIVE_TAG);
        m_Body->setDeactivationTime(0.0f);
    }
    m_Body->setCollisionFlags(flags);
    const btVector3 gravity = ToBt([&] {
        NxVec3 g;
        m_Scene.getGravity(g);
        return g;
    }());
    // Stops the Bullet world from writing its own gravity to the body when the body is added or
    // the world's gravity changes.
    m_Body->setFlags(m_Body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    m_Body->setGravity((m_BodyFlags & NX_BF_DISABLE_GRAVITY) ? btVector3(0, 0, 0) : gravity);
    // A factor of 0 cancels motion along that axis, a factor of 1 leaves it free.
    m_Body->setLinearFactor(btVector3((m_BodyFlags & NX_BF_FROZEN_POS_X) ? 0 : 1, (m_BodyFlags & NX_BF_FROZEN_POS_Y) ? 0 : 1,
                                      (m_BodyFlags & NX_BF_FROZEN_POS_Z) ? 0 : 1));
    m_Body->setAngularFactor(btVector3((m_BodyFlags & NX_BF_FROZEN_ROT_X) ? 0 : 1, (m_BodyFlags & NX_BF_FROZEN_ROT_Y) ? 0 : 1,
                                       (m_BodyFlags & NX_BF_FROZEN_ROT_Z) ? 0 : 1));
    // Comes last, because the kinematic flag decides which mass Bullet gets.
    ApplyMassProperties();
}

void BulletActor::ApplyMassProperties()
{
    if (!m_Dynamic)
        return;
    const bool kinematic = (m_BodyFlags & NX_BF_KINEMATIC) != 0;
    // Zero mass makes the body immovable for Bullet's solver. m_Mass and m_Inertia keep their
    // values, so clearing the kinematic flag brings them back.
    if (kinematic)
        m_Body->setMassProps(0.0f, btVector3(0, 0, 0));
    else
        m_Body->setMassProps(m_Mass, ToBt(m_Inertia));
    // The world-space tensor is derived from the local inertia and the orientation and is stale
    // after setMassProps.
    m_Body->updateInertiaTensor();
    // setMassProps resets the gravity to the world's; ours wins.
    NxVec3 g;
    m_Scene.getGravity(g);
    m_Body->setGravity((m_BodyFlags & NX_BF_DISABLE_GRAVITY) ? btVector3(0, 0, 0) : ToBt(g));
}

// The body sits at the mass frame: an actor at x = 5 with its centre of mass at local x = 1 puts
// the body at x = 6. getGlobalPose undoes this.
void BulletActor::SetBodyPose(const NxMat34& actorPose)
{
    const btTransform world = ToBt(NxMul(actorPose, m_MassLocal));
    m_Body->setWorldTransform(world);
    // Bullet derives a kinematic body's velocity from the gap between the interpolation transform
    // and the world transform. Setting both makes this a jump without velocity; moveGlobalPose
    // sets the world transform alone.
    m_Body->setInterpolationWorldTransform(world);
}

NxMat34 BulletActor::getGlobalPose() const
{
    // Most bodies keep their mass frame at the actor frame: nothing to undo then.
    if (IsIdentity(m_MassLocal))
        return FromBt(m_Body->getWorldTransform());
    return NxMul(FromBt(m_Body->getWorldTransform()), NxInverse(m_MassLocal));
}

void BulletActor::setGlobalPose(const NxMat34& pose)
{
    if (Refuse(!pose.t.isFinite() || !pose.M.isFinite(), "NxActor::setGlobalPose: not finite"))
        return;
    SetBodyPose(pose);
    // A sleeping body would otherwise hang at its new place. Kinematic bodies are awake already.
    if (m_Dynamic && !readBodyFlag(NX_BF_KINEMATIC))
        m_Body->activate(true);
    // Queries before the next step see the new place.
    m_Scene.UpdateStaticAabb(*m_Body);
}

void BulletActor::setGlobalPosition(const NxVec3& position)
{
    // Keeps the current orientation. A position that is not finite is refused in setGlobalPose.
    NxMat34 pose = getGlobalPose();
    pose.t = position;
    setGlobalPose(pose);
}

void BulletActor::setGlobalOrientationQuat(const NxQuat& orientation)
{
    // Checked before the conversion, so that the report names the quaternion's own call.
    if (Refuse(!orientation.isFinite(), "NxActor::setGlobalOrientationQuat: not finite"))
        return;
    NxMat34 pose = getGlobalPose();
    pose.M = NxQuatToMat33(orientation);
    setGlobalPose(pose);
}

// A move is the world transform before the next step; Bullet derives the contact velocity.
void BulletActor::moveGlobalPose(const NxMat34& pose)
{
    if (Refuse(!pose.t.isFinite() || !pose.M.isFinite(), "NxActor::moveGlobalPose: not finite"))
        return;
    // The interpolation transform is left at the old place on purpose, since the gap between the
    // two is what becomes the velocity.
    m_Body->setWorldTransform(ToBt(NxMul(pose, m_MassLocal)));
}

void BulletActor::moveGlobalPosition(const NxVec3& position)
{
    // Reads back the pose of an earlier move in the same step, because that move has already
    // changed the world transform. A position move and an orientation move therefore add up.
    NxMat34 pose = getGlobalPose();
    pose.t = position;
    moveGlobalPose(pose);
}

void BulletActor::moveGlobalOrientationQuat(const NxQuat& orientation)
{
    NxMat34 pose = getGlobalPose();
    pose.M = NxQuatToMat33(orientation);
    moveGlobalPose(pose);
}

void BulletActor::setLinearVelocity(const NxVec3& velocity)
{
    // Static and kinematic actors are refused with a report, whereas the force methods ignore them
    // silently.
    if (Refuse(!m_Dynamic || readBodyFlag(NX_BF_KINEMATIC), "NxActor::setLinearVelocity: actor is not dynamic") ||
        Refuse(!velocity.isFinite(), "NxActor::setLinearVelocity: not finite"))
        return;
    m_Body->setLinearVelocity(ToBt(velocity));
    m_Body->activate(true);
}

void BulletActor::setAngularVelocity(const NxVec3& velocity)
{
    if (Refuse(!m_Dynamic || readBodyFlag(NX_BF_KINEMATIC), "NxActor::setAngularVelocity: actor is not dynamic") ||
        Refuse(!velocity.isFinite(), "NxActor::setAngularVelocity: not finite"))
        return;
    m_Body->setAngularVelocity(ToBt(velocity));
    m_Body->activate(true);
}

NxVec3 BulletActor::getLinearVelocity() const
{
    return FromBt(m_Body->getLinearVelocity());
}

NxVec3 BulletActor::getAngularVelocity() const
{
    return FromBt(m_Body->getAngularVelocity());
}

bool BulletActor::isSleeping() const
{
    // A static actor counts as asleep.
    return !m_Dynamic || m_Body->getActivationState() == ISLAND_SLEEPING;
}

void BulletActor::wakeUp(float wakeCounterValue)
{
    if (!m_Dynamic)
        return;
    m_Body->activate(true);
    // Must follow activate, which sets the timer to zero. A counter of 0.1 gives 0.4 - 0.1 = 0.3
    // already spent, so the body may sleep sooner; 0.4 or more gives 0.
    m_Body->setDeactivationTime(std::max(0.0f, kSleepCounter - wakeCounterValue));
}

void BulletActor::putToSleep()
{
    if (!m_Dynamic || readBodyFlag(NX_BF_KINEMATIC))
        return;
    // Cleared so that the body does not carry on with its old motion when something wakes it.
    m_Body->setLinearVelocity(btVector3(0, 0, 0));
    m_Body->setAngularVelocity(btVector3(0, 0, 0));
    m_Body->setActivationState(ISLAND_SLEEPING);
}

// Computes mass, mass frame and inertia from the solid shapes with volume. A positive total mass
// wins over the density. Returns false without changing anything for a static actor, for invalid
// values or when no shape carries mass.
bool BulletActor::updateMassFromShapes(float density, float totalMass)
{
    if (!m_Dynamic || Refuse(!std::isfinite(density) || !std::isfinite(totalMass) || density < 0 || totalMass < 0,
                             "NxActor::updateMassFromShapes: invalid values"))
        return false;
    // Children at their actor-frame poses; the principal frame becomes the mass frame.
    btCompoundShape compound;
    std::vector<std::unique_ptr<btCollisionShape>> children;
    std::vector<btScalar> masses;
    float volume = 0.0f;
    for (const auto& shape : m_Shapes)
    {
        // Triggers, shapes without volume (triangle meshes) and wheels carry no mass.
        if (!IsSolid(*shape) || !shape->IsCollisionChild() || !(shape->Volume() > 0.0f))
            continue;
        children.push_back(shape->MakeCollisionShape());
        compound.addChildShape(ToBt(shape->state.localPose), children.back().get());
        masses.push_back(shape->Volume());
        volume += shape->Volume();
    }
    if (children.empty() || volume <= 0.0f)
        return false;
    // With volumes 1 and 3, a total mass of 8 is used as it is; with a total of 0 and a density of
    // 2 the mass is 2 * 4 = 8.
    const float mass = totalMass > 0.0f ? totalMass : density * volume;
    // Shares the mass out by volume: volumes 1 and 3 with a mass of 8 become 2 and 6.
    for (btScalar& m : masses)
        m = m / volume * mass;
    btTransform principal;
    btVector3 inertia;
    compound.calculatePrincipalAxisTransform(masses.data(), principal, inertia);
    // The actor stays where it is while its mass frame moves under it.
    const NxMat34 actorPose = getGlobalPose();
    // Everything comes from the shapes, as the name says: values set earlier by hand (the unit
    // tensor of a body that had no shape yet included) give way.
    m_MassLocal = FromBt(principal);
    m_Inertia = FromBt(inertia);
    m_Mass = mass;
    // The children are placed relative to the mass frame, which has just changed, so they are made
    // again. The pose saved before the change then puts the body where the actor does not appear
    // to move, and the new mass goes to Bullet.
    RebuildCompound();
    SetBodyPose(actorPose);
    ApplyMassProperties();
    return true;
}

// Does not scale the inertia tensor, which stays as set. A valid mass on a static actor is ignored
// without a report.
void BulletActor::setMass(float mass)
{
    if (Refuse(!std::isfinite(mass) || mass <= 0.0f, "NxActor::setMass: not a positive mass") || !m_Dynamic)
        return;
    m_Mass = mass;
    ApplyMassProperties();
}

void BulletActor::setCMassOffsetLocalPosition(const NxVec3& position)
{
    if (Refuse(!position.isFinite(), "NxActor::setCMassOffsetLocalPosition: not finite"))
        return;
    // Must be read before m_MassLocal changes, because getGlobalPose undoes the offset that was in
    // force when the body was placed. For an actor at x = 5 and an offset going from 0 to 1, the
    // body moves to 6, a shape at the actor's origin becomes a child at -1, and in the world it
    // stays at 5.
    const NxMat34 actorPose = getGlobalPose();
    m_MassLocal.t = position;
    RebuildCompound();
    SetBodyPose(actorPose);
}

NxVec3 BulletActor::getCMassGlobalPosition() const
{
    // The body's origin is the centre of mass, so no conversion is needed.
    return FromBt(m_Body->getWorldTransform().getOrigin());
}

void BulletActor::setCMassOffsetLocalOrientation(const NxMat33& orientation)
{
    if (Refuse(!orientation.isFinite(), "NxActor::setCMassOffsetLocalOrientation: not finite"))
        return;
    // Saved first for the same reason as in setCMassOffsetLocalPosition: the old mass frame is
    // needed to read the pose.
    const NxMat34 actorPose = getGlobalPose();
    m_MassLocal.M = orientation;
    RebuildCompound();
    SetBodyPose(actorPose);
}

// Components are principal moments in the mass frame. Bullet treats a zero component as infinite
// inertia, so the body does not turn about that axis.
void BulletActor::setMassSpaceInertiaTensor(const NxVec3& inertia)
{
    if (Refuse(!inertia.isFinite() || inertia.x < 0 || inertia.y < 0 || inertia.z < 0,
               "NxActor::setMassSpaceInertiaTensor: invalid"))
        return;
    m_Inertia = inertia;
    ApplyMassProperties();
}

void BulletActor::setLinearDamping(float damping)
{
    if (Refuse(!std::isfinite(damping) || damping < 0.0f, "NxActor::setLinearDamping: invalid"))
        return;
    // Stored and not passed to Bullet; AfterTick reads it after each step.
    m_LinearDamping = damping;
}

void BulletActor::setAngularDamping(float damping)
{
    if (Refuse(!std::isfinite(damping) || damping < 0.0f, "NxActor::setAngularDamping: invalid"))
        return;
    m_AngularDamping = damping;
}

void BulletActor::setMaxAngularVelocity(float maxAngularVelocity)
{
    if (Refuse(!std::isfinite(maxAngularVelocity), "NxActor::setMaxAngularVelocity: not finite"))
        return;
    // A negative value makes AfterTick use the limit its caller passes in, and zero switches the
    // clamp off.
    m_MaxAngularVelocity = maxAngularVelocity;
}

// Bullet's sleeping thresholds; negative values are the SDK's defaults.
void BulletActor::setSleepLinearVelocity(float threshold)
{
    if (Refuse(!std::isfinite(threshold), "NxActor::setSleepLinearVelocity: not finite") || !m_Dynamic)
        return;
    m_SleepLinear = threshold;
    const float linear = threshold >= 0.0f
                             ? threshold
                             : std::sqrt(m_Scene.getPhysicsSDK().getParameter(NX_DEFAULT_SLEEP_LIN_VEL_SQUARED));
    // Bullet sets both thresholds in one call, so the angular one is read back and passed through
    // unchanged.
    m_Body->setSleepingThresholds(linear, m_Body->getAngularSleepingThreshold());
}

float BulletActor::getSleepLinearVelocity() const
{
    // Gives the threshold in force: after a negative setting this is the SDK default and not the
    // negative number.
    return m_Body->getLinearSleepingThreshold();
}

void BulletActor::setSleepAngularVelocity(float threshold)
{
    if (Refuse(!std::isfinite(threshold), "NxActor::setSleepAngularVelocity: not finite") || !m_Dynamic)
        return;
    m_SleepAngular = threshold;
    const float angular = threshold >= 0.0f
                              ? threshold
                              : std::sqrt(m_Scene.getPhysicsSDK().getParameter(NX_DEFAULT_SLEEP_ANG_VEL_SQUARED));
    // The counterpart of setSleepLinearVelocity; here the linear threshold is passed through
    // unchanged.
    m_Body->setSleepingThresholds(m_Body->getLinearSleepingThreshold(), angular);
}

float BulletActor::getSleepAngularVelocity() const
{
    return m_Body->getAngularSleepingThreshold();
}

// The world steps with the largest count over its awake bodies.
void BulletActor::setSolverIterationCount(uint32_t iterations)
{
    if (Refuse(iterations < 1 || iterations > 255, "NxActor::setSolverIterationCount: out of range"))
        return;
    m_SolverIterationCount = iterations;
}

NxVec3 BulletActor::getPointVelocity(const NxVec3& worldPoint) const
{
    if (!m_Dynamic)
        return NxVec3();
    // Linear velocity plus spin cross the arm from the centre of mass: a spin of (0, 0, 2) and an
    // arm of (3, 0, 0) add (0, 6, 0).
    return FromBt(m_Body->getVelocityInLocalPoint(ToBt(worldPoint) - m_Body->getCenterOfMassPosition()));
}

NxVec3 BulletActor::getLocalPointVelocity(const NxVec3& localPoint) const
{
    return getPointVelocity(NxMul(getGlobalPose(), localPoint));
}

// Rotates without translating, since forces and torques are directions and not points.
NxVec3 BulletActor::ToWorld(const NxVec3& local) const
{
    return NxMul(getGlobalPose().M, local);
}

// Bullet's velocity setters do not apply the axis factors, so they are multiplied in here;
// otherwise a velocity change would move a body along a frozen axis.
void BulletActor::ApplyVelocityChange(const NxVec3& linear, const NxVec3& angular)
{
    m_Body->setLinearVelocity(m_Body->getLinearVelocity() + ToBt(linear) * m_Body->getLinearFactor());
    m_Body->setAngularVelocity(m_Body->getAngularVelocity() + ToBt(angular) * m_Body->getAngularFactor());
}

// Modes 3 and 4 act as 1 and 2.
void BulletActor::addForce(const NxVec3& force, NxForceMode mode, bool wakeUp)
{
    if (!m_Dynamic || readBodyFlag(NX_BF_KINEMATIC) || Refuse(!force.isFinite(), "NxActor::addForce: not finite"))
        return;
    const btVector3 f = ToBt(force);
    switch (mode)
    {
    case NX_FORCE:
        // Collected until the next step, where it acts over the step's time.
        m_Body->applyCentralForce(f);
        break;
    case NX_IMPULSE:
    case NX_SMOOTH_IMPULSE:
        // Changes the velocity at once by impulse / mass: 10 on a mass of 2 adds 5.
        m_Body->applyCentralImpulse(f);
        break;
    case NX_VELOCITY_CHANGE:
    case NX_SMOOTH_VELOCITY_CHANGE:
        ApplyVelocityChange(force, NxVec3());
        break;
    case NX_ACCELERATION:
        // Multiplied by the mass, which Bullet divides out again, so bodies of different mass gain
        // the same speed.
        m_Body->applyCentralForce(f * m_Mass);
        break;
    }
    if (wakeUp)
        m_Body->activate(true);
}

void BulletActor::addLocalForce(const NxVec3& force, NxForceMode mode, bool wakeUp)
{
    addForce(ToWorld(force), mode, wakeUp);
}

void BulletActor::addTorque(const NxVec3& torque, NxForceMode mode, bool wakeUp)
{
    if (!m_Dynamic || readBodyFlag(NX_BF_KINEMATIC) || Refuse(!torque.isFinite(), "NxActor::addTorque: not finite"))
        return;
    const btVector3 t = ToBt(torque);
    switch (mode)
    {
    case NX_FORCE:
        m_Body->applyTorque(t);
        break;
    case NX_IMPULSE:
    case NX_SMOOTH_IMPULSE:
        m_Body->applyTorqueImpulse(t);
        break;
    case NX_VELOCITY_CHANGE:
    case NX_SMOOTH_VELOCITY_CHANGE:
        ApplyVelocityChange(NxVec3(), torque);
        break;
    case NX_ACCELERATION:
    {
        // Torque is inertia times angular acceleration, and Bullet stores the inverse tensor, so
        // it is inverted back. A determinant of 0 means that some axis cannot turn and no inverse
        // exists; the vector is then applied as a plain torque.
        const btMatrix3x3& inverse = m_Body->getInvInertiaTensorWorld();
        const btScalar det = inverse.determinant();
        m_Body->applyTorque(det != 0 ? inverse.inverse() * t : t);
        break;
    }
    }
    if (wakeUp)
        m_Body->activate(true);
}

void BulletActor::addLocalTorque(const NxVec3& torque, NxForceMode mode, bool wakeUp)
{
    addTorque(ToWorld(torque), mode, wakeUp);
}

// Splits the force into a push at the centre of mass and a torque of arm cross force, both in the
// same mode. An arm of (1, 0, 0) and a force of (0, 10, 0) give the torque (0, 0, 10).
void BulletActor::addForceAtPos(const NxVec3& force, const NxVec3& position, NxForceMode mode, bool wakeUp)
{
    if (!m_Dynamic || readBodyFlag(NX_BF_KINEMATIC) ||
        Refuse(!force.isFinite() || !position.isFinite(), "NxActor::addForceAtPos: not finite"))
        return;
    const btVector3 relative = ToBt(position) - m_Body->getCenterOfMassPosition();
    addForce(force, mode, wakeUp);
    const btVector3 torque = relative.cross(ToBt(force));
    addTorque(FromBt(torque), mode, wakeUp);
}

bool BulletActor::saveBodyToDesc(NxBodyDesc& desc) const
{
    if (!m_Dynamic)
        return false;
    desc.mass = m_Mass;
    desc.massSpaceInertia = m_Inertia;
    desc.massLocalPose = m_MassLocal;
    desc.linearVelocity = getLinearVelocity();
    desc.angularVelocity = getAngularVelocity();
    desc.linearDamping = m_LinearDamping;
    desc.angularDamping = m_AngularDamping;
    // Saves the thresholds in force, so a default chosen by a negative value comes out as a plain
    // number. The spin limit below keeps its stored value, negative or not.
    desc.sleepLinearVelocity = m_Body->getLinearSleepingThreshold();
    desc.sleepAngularVelocity = m_Body->getAngularSleepingThreshold();
    desc.solverIterationCount = m_SolverIterationCount;
    desc.maxAngularVelocity = m_MaxAngularVelocity;
    desc.flags = m_BodyFlags;
    desc.sleeping = isSleeping();
    // The reverse of wakeUp: a deactivation time of 0.3 reads back as a counter of 0.1.
    desc.wakeUpCounter = kSleepCounter - m_Body->getDeactivationTime();
    return true;
}

// Meant to run after a step of timeStep seconds. It applies the stored damping and then the spin
// limit; static, kinematic and sleeping bodies are left alone.
void BulletActor::AfterTick(float timeStep, float maxAngularVelocity)
{
    if (!m_Dynamic || readBodyFlag(NX_BF_KINEMATIC) || !m_Body->isActive())
        return;
    // A damping of 0.5 over 0.02 s keeps 0.99 of the speed. A damping of 60 would give -0.2, and
    // the clamp to 0 stops the body instead of reversing it.
    const float linear = std::max(0.0f, 1.0f - m_LinearDamping * timeStep);
    const float angular = std::max(0.0f, 1.0f - m_AngularDamping * timeStep);
    btVector3 omega = m_Body->getAngularVelocity() * angular;
    const float length = omega.length();
    const float limit = m_MaxAngularVelocity >= 0.0f ? m_MaxAngularVelocity : maxAngularVelocity;
    // Scales the vector so that its axis stays the same: a spin of 14 with a limit of 7 is halved.
    // The test uses the damped spin, so damping alone may bring it under the limit.
    if (limit > 0.0f && length > limit)
        omega *= limit / length;
    m_Body->setLinearVelocity(m_Body->getLinearVelocity() * linear);
    m_Body->setAngularVelocity(omega);
}
