#pragma once

#include "Platform/PhysicsKit/NxActor.h"
#include "Platform/PhysicsKit/NxShape.h"

#include <memory>
#include <vector>

class btCollisionObject;
class btCollisionShape;
class btCompoundShape;
class btRigidBody;
class btTransform;
class BulletScene;
class KitCCDSkeleton;

// An actor's body lives in a slot of its scene's body store (BulletScene::AllocateBodySlot).
struct BulletBodyRelease
{
    BulletScene* scene = nullptr;
    void operator()(btRigidBody* body) const;
};

// The user index of a trigger probe's shape, which the pair callbacks treat by the trigger rules.
constexpr int kTriggerProbeIndex = 1;

// What the Bullet shapes share; the kinds add their sizes.
class BulletShapeCore
{
public:
    virtual ~BulletShapeCore() = default;
    // A new Bullet shape of the current sizes, its user pointer the kit shape.
    virtual std::unique_ptr<btCollisionShape> MakeCollisionShape() const = 0;
    // Our volume, which sets the shape's share of the actor's mass.
    virtual float Volume() const = 0;
    virtual NxShape& AsShape() = 0;
    // A triangle-mesh shape's triangle in the shape's frame; false for every other shape.
    virtual bool GetLocalTriangle(int /*index*/, NxVec3 /*out*/[3]) const { return false; }
    // False for a shape that is no part of the actor's compound (a wheel): no collision, no
    // queries, no mass.
    virtual bool IsCollisionChild() const { return true; }
    // Shapes of triangles say how their hits map back; null for the primitives.
    virtual const class BulletTriangleSource* GetTriangleSource() const { return nullptr; }

    NxShapeDesc state{NX_SHAPE_BOX};
};

// The barycentric (u, v) of a point on a triangle: point = (1 - u - v) V0 + u V1 + v V2.
void BarycentricOnTriangle(const NxVec3 triangle[3], const NxVec3& point, float& u, float& v);

// A kit actor: one btRigidBody whose shape is a compound with one child per kit shape. Bullet
// keeps the body at its centre of mass; the kit's poses refer to the actor frame, which sits
// at massLocalPose^-1 from it.
class BulletActor : public NxActor
{
public:
    BulletActor(BulletScene& scene, const NxActorDesc& desc);
    ~BulletActor() override;

    NxScene& getScene() const override;
    void setUserData(void* data) override { m_UserData = data; }
    void* getUserData() const override { return m_UserData; }
    bool isDynamic() const override { return m_Dynamic; }
    void setGroup(NxActorGroup group) override;
    NxActorGroup getGroup() const override { return m_Group; }
    void setGlobalPosition(const NxVec3& position) override;
    void setGlobalOrientationQuat(const NxQuat& orientation) override;
    NxVec3 getGlobalPosition() const override { return getGlobalPose().t; }
    NxQuat getGlobalOrientationQuat() const override { return NxMat33ToQuat(getGlobalPose().M); }
    void setLinearVelocity(const NxVec3& velocity) override;
    void setAngularVelocity(const NxVec3& velocity) override;
    NxVec3 getLinearVelocity() const override;
    NxVec3 getAngularVelocity() const override;
    bool isSleeping() const override;
    void wakeUp(float wakeCounterValue) override;
    void putToSleep() override;
    uint32_t getNbShapes() const override { return static_cast<uint32_t>(m_ShapeList.size()); }
    NxShape* const* getShapes() const override { return m_ShapeList.empty() ? nullptr : m_ShapeList.data(); }
    NxShape* createShape(const NxShapeDesc& desc) override;
    void releaseShape(NxShape& shape) override;

    void raiseActorFlag(NxActorFlag flag) override;
    void clearActorFlag(NxActorFlag flag) override;
    bool readActorFlag(NxActorFlag flag) const override { return (m_ActorFlags & flag) != 0; }
    void raiseBodyFlag(NxBodyFlag flag) override;
    void clearBodyFlag(NxBodyFlag flag) override;
    bool readBodyFlag(NxBodyFlag flag) const override { return m_Dynamic && (m_BodyFlags & flag) != 0; }

    void setGlobalPose(const NxMat34& pose) override;
    NxMat34 getGlobalPose() const override;
    void moveGlobalPose(const NxMat34& pose) override;
    void moveGlobalPosition(const NxVec3& position) override;
    void moveGlobalOrientationQuat(const NxQuat& orientation) override;

    bool updateMassFromShapes(float density, float totalMass) override;
    void setMass(float mass) override;
    float getMass() const override { return m_Mass; }
    void setCMassOffsetLocalPosition(const NxVec3& position) override;
    NxVec3 getCMassLocalPosition() const override { return m_MassLocal.t; }
    NxVec3 getCMassGlobalPosition() const override;
    void setCMassOffsetLocalOrientation(const NxMat33& orientation) override;
    NxMat33 getCMassLocalOrientation() const override { return m_MassLocal.M; }
    void setMassSpaceInertiaTensor(const NxVec3& inertia) override;
    NxVec3 getMassSpaceInertiaTensor() const override { return m_Inertia; }
    void setLinearDamping(float damping) override;
    float getLinearDamping() const override { return m_LinearDamping; }
    void setAngularDamping(float damping) override;
    float getAngularDamping() const override { return m_AngularDamping; }

    void setMaxAngularVelocity(float maxAngularVelocity) override;
    float getMaxAngularVelocity() const override { return m_MaxAngularVelocity; }
    void setSleepLinearVelocity(float threshold) override;
    float getSleepLinearVelocity() const override;
    void setSleepAngularVelocity(float threshold) override;
    float getSleepAngularVelocity() const override;
    void setSolverIterationCount(uint32_t iterations) override;
    uint32_t getSolverIterationCount() const override { return m_SolverIterationCount; }
    NxVec3 getPointVelocity(const NxVec3& worldPoint) const override;
    NxVec3 getLocalPointVelocity(const NxVec3& localPoint) const override;

    void addForce(const NxVec3& force, NxForceMode mode, bool wakeUp) override;
    void addLocalForce(const NxVec3& force, NxForceMode mode, bool wakeUp) override;
    void addTorque(const NxVec3& torque, NxForceMode mode, bool wakeUp) override;
    void addLocalTorque(const NxVec3& torque, NxForceMode mode, bool wakeUp) override;
    void addForceAtPos(const NxVec3& force, const NxVec3& position, NxForceMode mode, bool wakeUp) override;

    bool saveBodyToDesc(NxBodyDesc& desc) const override;
    uint32_t linearSweep(const NxVec3& motion, uint32_t flags, void* userData, uint32_t maxHits, NxSweepQueryHit* hits,
                         NxUserEntityReport<NxSweepQueryHit>* callback) override;

    // A trigger shape's own collision object, which finds what the trigger overlaps.
    struct TriggerProbe
    {
        NxShape* shape = nullptr;
        std::unique_ptr<btCollisionShape> collisionShape;
        std::unique_ptr<btCollisionObject> object;
    };

    btRigidBody& GetBody() { return *m_Body; }
    const btRigidBody& GetBody() const { return *m_Body; }
    // The collision children in the body's frame: the compound's, or the one shape the body holds
    // itself (see GetDirectShape).
    int GetChildCount() const;
    const btCollisionShape& GetChildShape(int index) const;
    btTransform GetChildTransform(int index) const;
    // The kit shape whose Bullet shape is the body's own collision shape, or null. An actor of
    // one solid primitive at the mass frame needs no compound: its pairs then skip the compound
    // algorithms, and the scene filters them by their shapes as the compound callbacks would.
    NxShape* GetDirectShape() const { return m_DirectShape; }
    // What the pair filter needs of a direct shape, kept on the body (which the dispatcher holds
    // anyway): kDirectFilter set, the shape's group in the low bits, kCollisionOff for an actor
    // that collides with nothing. 0 when the filter has to ask the shapes.
    static constexpr int kDirectFilter = 1 << 30;
    static constexpr int kCollisionOff = 1 << 8;
    static constexpr int kFilterGroupMask = 0xff;
    // The kit shape of a compound child (any index for a direct shape); null for the placeholder
    // of an actor without shapes.
    NxShape* ShapeOfChild(int index) const;
    // The kit shape of a hit as Bullet reports it: part < 0 names a compound child by index;
    // otherwise a concave child reported its triangle: the triangle-mesh child whose triangle of
    // that index lies nearest the world point, else the actor's shape of triangles.
    NxShape* ShapeOfHit(int part, int index, const NxVec3& worldPoint) const;
    // The world corners of a triangle of one of the actor's triangle-mesh shapes.
    bool GetWorldTriangle(const NxShape& shape, int index, NxVec3 out[3]) const;
    // Creation order within the scene: the older actor of a pair is its actor 0.
    uint64_t GetSerial() const { return m_Serial; }
    void SetSerial(uint64_t serial) { m_Serial = serial; }
    std::vector<TriggerProbe>& GetTriggerProbes() { return m_TriggerProbes; }
    // The groups of all the actor's shapes, triggers included, as a bit set.
    uint32_t GetGroupMask() const;
    BulletScene& GetBulletScene() const { return m_Scene; }
    // The groups of the actor's solid shapes, as a bit set.
    uint32_t GetSolidGroupMask() const;
    // After each world step: our damping and the angular velocity clamp (the body's own, else
    // the SDK's).
    void AfterTick(float timeStep, float maxAngularVelocity);
    uint32_t GetSolverIterationCount() const { return m_SolverIterationCount; }
    // The compound made again from the shapes; cached pairs are dropped.
    void RebuildCompound();
    void CleanPairs();

private:
    void ApplyBodyFlags();
    void ApplyMassProperties();
    void SetBodyPose(const NxMat34& actorPose);
    void ApplyVelocityChange(const NxVec3& linear, const NxVec3& angular);
    NxVec3 ToWorld(const NxVec3& local) const;
    bool Refuse(bool bad, const char* message) const;

    BulletScene& m_Scene;
    void* m_UserData;
    bool m_Dynamic;
    NxActorGroup m_Group;
    uint32_t m_ActorFlags;
    uint32_t m_BodyFlags;
    float m_Mass;
    NxVec3 m_Inertia;
    NxMat34 m_MassLocal;
    float m_LinearDamping;
    float m_AngularDamping;
    uint32_t m_SolverIterationCount;
    float m_SleepLinear;
    float m_SleepAngular;
    float m_MaxAngularVelocity;
    std::unique_ptr<btRigidBody, BulletBodyRelease> m_Body;
    std::unique_ptr<btCompoundShape> m_Compound;
    std::vector<std::unique_ptr<btCollisionShape>> m_ChildShapes;
    std::vector<std::unique_ptr<BulletShapeCore>> m_Shapes;
    std::vector<NxShape*> m_ShapeList;
    std::vector<TriggerProbe> m_TriggerProbes;
    NxShape* m_DirectShape = nullptr;
    uint64_t m_Serial = 0;
};
