#pragma once

#include "Platform/PhysicsKit/KitCloth.h"
#include "Platform/PhysicsKit/KitStore.h"
#include "Platform/PhysicsKit/NxJoint.h"
#include "Platform/PhysicsKit/NxMeshes.h"
#include "Platform/PhysicsKit/PhysicsKit.h"

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A kit that simulates nothing and records every call: {object, call name, arguments,
// descriptor copy} in one log. Getters answer what was set unless a test scripted an answer;
// creations can be scripted to refuse; fetchResults replays scripted reports through the
// installed callbacks.
class FakePhysicsKit : public PhysicsKitFactory
{
public:
    struct Call
    {
        const void* object = nullptr;
        std::string name;
        std::vector<double> args;
        std::any desc;
    };

    // Scripted refusals.
    bool failCreateSDK = false;
    bool failInitCooking = false;
    bool failCreateScene = false;
    bool failCreateMaterial = false;
    bool failCreateActor = false;
    bool failCreateJoint = false;
    bool failCooking = false;
    // From 0 up: that many more actors are made, then every one is refused.
    int actorsBeforeFailure = -1;

    FakePhysicsKit() = default;
    // Restores the Bullet kit if this one is installed.
    ~FakePhysicsKit() override;
    // Makes this the kit the engine reaches.
    void Install();

    NxPhysicsSDK* CreatePhysicsSDK(uint32_t version, NxUserAllocator* allocator, NxUserOutputStream* outputStream,
                                   const NxPhysicsSDKDesc& desc) override;
    bool InitCooking(NxUserAllocator* allocator, NxUserOutputStream* outputStream) override;
    void CloseCooking() override;
    // Recorded ("CookTriangleMesh" / "CookConvexMesh": vertex count, triangle count, flags, and the
    // descriptor, whose arrays are gone once the call returns), then
    // cooked in the shared format, so the fake's meshes hold what was cooked.
    bool CookTriangleMesh(const NxTriangleMeshDesc& desc, NxStream& stream) override;
    bool CookConvexMesh(const NxConvexMeshDesc& desc, NxStream& stream) override;
    bool CookClothMesh(const NxClothMeshDesc& desc, NxStream& stream) override;
    // Controllers whose moves are recorded and answered from the script below.
    NxControllerManager* CreateControllerManager(NxUserAllocator* allocator) override;

    // A controller move answers these flags (else 0), ends at this position (else at the start
    // plus the displacement) and reports these hits, with the moving controller filled in.
    std::optional<uint32_t> scriptedMoveFlags;
    std::optional<NxExtendedVec3> scriptedMovePosition;
    std::vector<NxControllerShapeHit> scriptedMoveHits;

    void Record(const void* object, const std::string& name, std::vector<double> args = {}, std::any desc = {});
    const std::vector<Call>& Calls() const { return m_Calls; }
    // The calls of one name, in order.
    std::vector<Call> Calls(const std::string& name) const;
    int Count(const std::string& name) const;
    void ClearCalls() { m_Calls.clear(); }

private:
    std::vector<Call> m_Calls;
    bool m_Installed = false;
};

class FakeScene;

class FakeActor : public NxActor
{
public:
    FakeActor(FakeScene& scene, const NxActorDesc& desc);
    ~FakeActor() override;

    NxScene& getScene() const override;
    void setUserData(void* data) override;
    void* getUserData() const override { return m_UserData; }
    bool isDynamic() const override { return m_Dynamic; }
    void setGroup(NxActorGroup group) override;
    NxActorGroup getGroup() const override { return m_Group; }
    void setGlobalPosition(const NxVec3& position) override;
    void setGlobalOrientationQuat(const NxQuat& orientation) override;
    NxVec3 getGlobalPosition() const override { return m_Position; }
    NxQuat getGlobalOrientationQuat() const override { return m_Orientation; }
    void setLinearVelocity(const NxVec3& velocity) override;
    void setAngularVelocity(const NxVec3& velocity) override;
    NxVec3 getLinearVelocity() const override { return m_Body.linearVelocity; }
    NxVec3 getAngularVelocity() const override { return m_Body.angularVelocity; }
    bool isSleeping() const override { return m_Body.sleeping; }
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
    bool readBodyFlag(NxBodyFlag flag) const override { return m_Dynamic && (m_Body.flags & flag) != 0; }

    void setGlobalPose(const NxMat34& pose) override;
    NxMat34 getGlobalPose() const override;
    void moveGlobalPose(const NxMat34& pose) override;
    void moveGlobalPosition(const NxVec3& position) override;
    void moveGlobalOrientationQuat(const NxQuat& orientation) override;

    bool updateMassFromShapes(float density, float totalMass) override;
    void setMass(float mass) override;
    float getMass() const override { return m_Body.mass; }
    void setCMassOffsetLocalPosition(const NxVec3& position) override;
    NxVec3 getCMassLocalPosition() const override { return m_Body.massLocalPose.t; }
    NxVec3 getCMassGlobalPosition() const override;
    void setCMassOffsetLocalOrientation(const NxMat33& orientation) override;
    NxMat33 getCMassLocalOrientation() const override { return m_Body.massLocalPose.M; }
    void setMassSpaceInertiaTensor(const NxVec3& inertia) override;
    NxVec3 getMassSpaceInertiaTensor() const override { return m_Body.massSpaceInertia; }
    void setLinearDamping(float damping) override;
    float getLinearDamping() const override { return m_Body.linearDamping; }
    void setAngularDamping(float damping) override;
    float getAngularDamping() const override { return m_Body.angularDamping; }

    void setMaxAngularVelocity(float maxAngularVelocity) override;
    float getMaxAngularVelocity() const override { return m_Body.maxAngularVelocity; }
    void setSleepLinearVelocity(float threshold) override;
    float getSleepLinearVelocity() const override { return m_Body.sleepLinearVelocity; }
    void setSleepAngularVelocity(float threshold) override;
    float getSleepAngularVelocity() const override { return m_Body.sleepAngularVelocity; }
    void setSolverIterationCount(uint32_t iterations) override;
    uint32_t getSolverIterationCount() const override { return m_Body.solverIterationCount; }
    NxVec3 getPointVelocity(const NxVec3& worldPoint) const override;
    NxVec3 getLocalPointVelocity(const NxVec3& localPoint) const override;

    void addForce(const NxVec3& force, NxForceMode mode, bool wakeUp) override;
    void addLocalForce(const NxVec3& force, NxForceMode mode, bool wakeUp) override;
    void addTorque(const NxVec3& torque, NxForceMode mode, bool wakeUp) override;
    void addLocalTorque(const NxVec3& torque, NxForceMode mode, bool wakeUp) override;
    void addForceAtPos(const NxVec3& force, const NxVec3& position, NxForceMode mode, bool wakeUp) override;

    bool saveBodyToDesc(NxBodyDesc& desc) const override;
    // Answers the scene's scripted sweep hits.
    uint32_t linearSweep(const NxVec3& motion, uint32_t flags, void* userData, uint32_t maxHits, NxSweepQueryHit* hits,
                         NxUserEntityReport<NxSweepQueryHit>* callback) override;

    FakeScene& GetFakeScene() const { return m_Scene; }
    // Scripted refusal of the next shape creations.
    bool failCreateShape = false;

private:
    template <class Value>
    void StoreChecked(Value& field, const Value& value, const char* call, std::vector<double> args);
    void RecordForce(const char* call, const NxVec3& v, NxForceMode mode, bool wakeUp);

    FakeScene& m_Scene;
    void* m_UserData;
    bool m_Dynamic;
    NxActorGroup m_Group;
    uint32_t m_ActorFlags;
    NxVec3 m_Position;
    NxQuat m_Orientation;
    NxBodyDesc m_Body;
    std::vector<std::unique_ptr<NxShape>> m_Shapes;
    std::vector<NxShape*> m_ShapeList;
};

// A cloth that records every call and steps nothing: a test scripts the state the next
// fetchResults writes into the lent buffers (tearing is scripted as more vertices with their
// parents). Made by createCloth, or as a stand-in with a particle count the test chooses.
class FakeCloth : public KitCloth
{
public:
    FakeCloth(FakeScene& scene, const NxClothDesc& desc);
    FakeCloth(FakeScene& scene, uint32_t particles);
    uint32_t getNumberOfParticles() const override
    {
        return m_Particles.has_value() ? *m_Particles : KitCloth::getNumberOfParticles();
    }
    void setSleeping(bool sleeping) { sleeping ? KitCloth::putToSleep() : KitCloth::wakeUp(0.4f); }

    struct ScriptedState
    {
        std::vector<NxVec3> positions;
        std::vector<uint32_t> triangles;
        std::vector<uint32_t> parents;
    };
    std::optional<ScriptedState> scripted;
    // Writes the scripted state (fetchResults).
    void WriteScripted();

protected:
    void Note(const char* call, std::vector<double> args) override;

private:
    FakeScene& m_FakeScene;
    std::optional<uint32_t> m_Particles;
};

class FakeScene : public StoredScene
{
public:
    FakeScene(FakePhysicsKit& kit, NxPhysicsSDK& sdk, const NxSceneDesc& desc, const KitReporter& reporter);
    ~FakeScene() override;

    void setGravity(const NxVec3& gravity) override;
    void setTiming(float maxTimestep, uint32_t maxIter, NxTimeStepMethod method) override;
    void simulate(float elapsedTime) override;
    void flushStream() override;
    // Replays the scripted reports, then forgets them.
    bool fetchResults(NxSimulationStatus status, bool block) override;
    void flushCaches() override;
    void setActorGroupPairFlags(NxActorGroup group1, NxActorGroup group2, uint32_t flags) override;
    void setGroupCollisionFlag(NxCollisionGroup group1, NxCollisionGroup group2, bool enable) override;
    void setShapePairFlags(NxShape& shape1, NxShape& shape2, uint32_t flags) override;
    NxMaterial* createMaterial(const NxMaterialDesc& desc) override;
    void releaseMaterial(NxMaterial& material) override;
    void setUserTriggerReport(NxUserTriggerReport* report) override;
    void setUserContactReport(NxUserContactReport* report) override;
    void setUserNotify(NxUserNotify* notify) override;
    NxActor* createActor(const NxActorDesc& desc) override;
    void releaseActor(NxActor& actor) override;
    uint32_t getNbActors() const override;

    // Rays and overlaps answer from the shapes' world bounds; sweeps answer scriptedSweepHits.
    bool raycastAnyShape(const NxRay& worldRay, NxShapesType shapeType, uint32_t groups, float maxDist) override;
    NxShape* raycastClosestShape(const NxRay& worldRay, NxShapesType shapeType, NxRaycastHit& hit, uint32_t groups,
                                 float maxDist, uint32_t hintFlags) override;
    uint32_t raycastAllShapes(const NxRay& worldRay, NxUserRaycastReport& report, NxShapesType shapeType,
                              uint32_t groups, float maxDist, uint32_t hintFlags) override;
    uint32_t linearCapsuleSweep(const NxCapsule& capsule, const NxVec3& motion, uint32_t flags, void* userData,
                                uint32_t maxHits, NxSweepQueryHit* hits, NxUserEntityReport<NxSweepQueryHit>* callback,
                                uint32_t groups) override;
    uint32_t overlapSphereShapes(const NxSphere& sphere, NxShapesType shapeType, uint32_t maxShapes, NxShape** shapes,
                                 NxUserEntityReport<NxShape*>* callback, uint32_t groups, bool accurate) override;
    bool checkOverlapSphere(const NxSphere& sphere, NxShapesType shapeType, uint32_t groups) override;
    bool checkOverlapCapsule(const NxCapsule& capsule, NxShapesType shapeType, uint32_t groups) override;
    // A non-finite ray is refused with a report, as the Bullet kit does.
    bool RefuseRay(const NxRay& ray, float maxDist) const;
    // Against the considered shapes' world bounds.
    bool AnyShapeTouches(const NxSphere& sphere, NxShapesType shapeType, uint32_t groups) const;
    // The scripted hits, capped and counted as the kit would.
    uint32_t AnswerSweep(uint32_t flags, uint32_t maxHits, NxSweepQueryHit* hits);
    std::vector<NxSweepQueryHit> scriptedSweepHits;
    uint32_t getNbStaticShapes() const override { return scriptedStaticShapes.value_or(0); }
    uint32_t getNbDynamicShapes() const override { return 0; }
    uint32_t getNbJoints() const override;
    // Refused descriptors are reported, as the Bullet kit does; failCreateJoint refuses any.
    NxJoint* createJoint(const NxJointDesc& desc) override;
    void releaseJoint(NxJoint& joint) override;
    // The joints alive, in creation order.
    const std::vector<std::unique_ptr<NxJoint>>& Joints() const { return m_Joints; }
    void releaseCloth(NxCloth& cloth) override;
    NxCloth* createCloth(const NxClothDesc& desc) override;

    FakeCloth* AddCloth(uint32_t particles);
    std::optional<bool> refuseCloth;
    // Reports the next fetchResults delivers.
    void QueueTrigger(NxShape& trigger, NxShape& other, NxTriggerFlag status);
    void QueueContact(const NxContactPair& pair, uint32_t events);
    void QueueJointBreak(float force, NxJoint& joint);

    std::optional<uint32_t> scriptedActors;
    std::optional<uint32_t> scriptedStaticShapes;
    std::optional<uint32_t> scriptedJoints;
    FakePhysicsKit& kit;

protected:
    NxCloth* MakeCloth(const NxClothDesc& desc) override;

private:
    std::vector<std::unique_ptr<FakeActor>> m_Actors;
    std::vector<std::unique_ptr<NxJoint>> m_Joints;
    std::vector<std::function<void()>> m_PendingReports;
};

class FakeSDK : public StoredSDK
{
public:
    FakeSDK(FakePhysicsKit& kit, const NxPhysicsSDKDesc& desc, NxUserOutputStream* stream)
        : StoredSDK(desc, stream), m_Kit(kit)
    {
    }
    ~FakeSDK() override;

    bool setParameter(NxParameter parameter, float value) override;
    NxScene* createScene(const NxSceneDesc& desc) override;
    void releaseScene(NxScene& scene) override;
    void release() override;
    NxCCDSkeleton* createCCDSkeleton(const NxSimpleTriangleMesh& mesh) override;
    void releaseCCDSkeleton(NxCCDSkeleton& skeleton) override;
    // Recording meshes over the shared cooked format; refused as the Bullet kit refuses.
    NxTriangleMesh* createTriangleMesh(const NxStream& stream) override;
    void releaseTriangleMesh(NxTriangleMesh& mesh) override;
    NxConvexMesh* createConvexMesh(const NxStream& stream) override;
    void releaseConvexMesh(NxConvexMesh& mesh) override;
    uint32_t GetNbTriangleMeshes() const { return static_cast<uint32_t>(m_TriangleMeshes.size()); }
    uint32_t GetNbConvexMeshes() const { return static_cast<uint32_t>(m_ConvexMeshes.size()); }
    const KitReporter& GetReporter() const { return m_Reporter; }

private:
    FakePhysicsKit& m_Kit;
    std::vector<std::unique_ptr<NxTriangleMesh>> m_TriangleMeshes;
    std::vector<std::unique_ptr<NxConvexMesh>> m_ConvexMeshes;
};

// The fake's shapes: every value stored, every change recorded. A test may also make a box
// of its own on an actor to script reports with (FakeShape).
template <class Base>
class FakeShapeOf : public Base
{
public:
    FakeShapeOf(NxActor& actor, const NxShapeDesc& desc)
        : m_Actor(actor),
          m_UserData(desc.userData),
          m_Group(desc.group),
          m_Material(desc.materialIndex),
          m_Flags(desc.shapeFlags),
          m_LocalPose(desc.localPose),
          m_Skeleton(desc.ccdSkeleton)
    {
    }
    NxActor& getActor() const override { return m_Actor; }
    void setUserData(void* data) override { m_UserData = data; }
    void* getUserData() const override { return m_UserData; }
    void setGroup(NxCollisionGroup group) override
    {
        Record("NxShape::setGroup", {static_cast<double>(group)});
        m_Group = group;
    }
    NxCollisionGroup getGroup() const override { return m_Group; }
    void setMaterial(NxMaterialIndex index) override
    {
        Record("NxShape::setMaterial", {static_cast<double>(index)});
        m_Material = index;
    }
    NxMaterialIndex getMaterial() const override { return m_Material; }
    void setFlag(NxShapeFlag flag, bool value) override
    {
        Record("NxShape::setFlag", {static_cast<double>(flag), value ? 1.0 : 0.0});
        m_Flags = value ? (m_Flags | flag) : (m_Flags & ~static_cast<uint32_t>(flag));
    }
    bool getFlag(NxShapeFlag flag) const override { return (m_Flags & flag) != 0; }
    void setLocalPose(const NxMat34& pose) override;
    NxMat34 getLocalPose() const override { return m_LocalPose; }
    void setGlobalPose(const NxMat34& pose) override;
    NxMat34 getGlobalPose() const override { return NxMul(m_Actor.getGlobalPose(), m_LocalPose); }
    void getWorldBounds(NxBounds3& bounds) const override;
    NxCCDSkeleton* getCCDSkeleton() const override { return m_Skeleton; }
    // Against the shape's world bounds.
    bool raycast(const NxRay& worldRay, float maxDistance, uint32_t hintFlags, NxRaycastHit& hit,
                 bool firstHit) const override;
    bool checkOverlapSphere(const NxSphere& worldSphere) const override;
    NxBoxShape* isBox() override { return nullptr; }
    NxSphereShape* isSphere() override { return nullptr; }
    NxCapsuleShape* isCapsule() override { return nullptr; }
    NxConvexShape* isConvexMesh() override { return nullptr; }
    NxTriangleMeshShape* isTriangleMesh() override { return nullptr; }
    NxHeightFieldShape* isHeightField() override { return nullptr; }
    NxWheelShape* isWheel() override { return nullptr; }

protected:
    // Half extents of the shape in its own frame.
    virtual NxVec3 LocalExtents() const = 0;
    void Record(const char* call, std::vector<double> args) const;

    NxActor& m_Actor;
    void* m_UserData;
    NxCollisionGroup m_Group;
    NxMaterialIndex m_Material;
    uint32_t m_Flags;
    NxMat34 m_LocalPose;
    NxCCDSkeleton* m_Skeleton;
};

class FakeBoxShape : public FakeShapeOf<NxBoxShape>
{
public:
    FakeBoxShape(NxActor& actor, const NxBoxShapeDesc& desc) : FakeShapeOf(actor, desc), m_Dimensions(desc.dimensions)
    {
    }
    NxShapeType getType() const override { return NX_SHAPE_BOX; }
    NxBoxShape* isBox() override { return this; }
    void setDimensions(const NxVec3& halfExtents) override;
    NxVec3 getDimensions() const override { return m_Dimensions; }

protected:
    NxVec3 LocalExtents() const override { return m_Dimensions; }

private:
    NxVec3 m_Dimensions;
};

class FakeSphereShape : public FakeShapeOf<NxSphereShape>
{
public:
    FakeSphereShape(NxActor& actor, const NxSphereShapeDesc& desc) : FakeShapeOf(actor, desc), m_Radius(desc.radius) {}
    NxShapeType getType() const override { return NX_SHAPE_SPHERE; }
    NxSphereShape* isSphere() override { return this; }
    void setRadius(float radius) override;
    float getRadius() const override { return m_Radius; }

protected:
    NxVec3 LocalExtents() const override { return NxVec3(m_Radius, m_Radius, m_Radius); }

private:
    float m_Radius;
};

class FakeCapsuleShape : public FakeShapeOf<NxCapsuleShape>
{
public:
    FakeCapsuleShape(NxActor& actor, const NxCapsuleShapeDesc& desc)
        : FakeShapeOf(actor, desc), m_Radius(desc.radius), m_Height(desc.height), m_CapsuleFlags(desc.flags)
    {
    }
    NxShapeType getType() const override { return NX_SHAPE_CAPSULE; }
    NxCapsuleShape* isCapsule() override { return this; }
    void setDimensions(float radius, float height) override;
    void setRadius(float radius) override;
    void setHeight(float height) override;
    float getRadius() const override { return m_Radius; }
    float getHeight() const override { return m_Height; }
    uint32_t getFlags() const override { return m_CapsuleFlags; }

protected:
    NxVec3 LocalExtents() const override { return NxVec3(m_Radius, m_Radius + m_Height * 0.5f, m_Radius); }

private:
    float m_Radius;
    float m_Height;
    uint32_t m_CapsuleFlags = 0;
};

// The first hit of the ray on the box within maxDistance (entry distance, face normal).
bool RayHitsBounds(const NxRay& ray, const NxBounds3& bounds, float maxDistance, NxRaycastHit& hit);
bool SphereTouchesBounds(const NxSphere& sphere, const NxBounds3& bounds);

// A box a test makes on an actor to script reports with; owned by the test, not on the actor.
class FakeShape : public FakeBoxShape
{
public:
    FakeShape(NxActor& actor, void* userData) : FakeBoxShape(actor, MakeDesc(userData)) {}

private:
    static NxBoxShapeDesc MakeDesc(void* userData)
    {
        NxBoxShapeDesc desc;
        desc.userData = userData;
        return desc;
    }
};



// A convex or triangle-mesh shape on a mesh of the fake SDK; null for another kit's mesh.
std::unique_ptr<NxShape> CreateFakeMeshShape(NxActor& actor, const NxShapeDesc& desc);
