#pragma once

#include "Platform/PhysicsKit/KitCloth.h"
#include "Platform/PhysicsKit/KitStore.h"
#include "Platform/PhysicsKit/PhysicsKit.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class btBroadphaseInterface;
class btCollisionDispatcher;
class btConstraintSolver;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class btDynamicsWorld;

class BulletPhysicsSDK;
class BulletTriangleMesh;
class BulletConvexMesh;
class BulletActor;
class btCollisionObject;
class btCollisionShape;
class btConvexShape;
class btRigidBody;
class btTransform;
class btTypedConstraint;
struct btOverlapFilterCallback;

// A physics scene over one Bullet world, made on the first step: a scene that is never stepped
// (the inactive one) never gets a world.
class BulletScene : public StoredScene, public KitClothWorld
{
public:
    BulletScene(BulletPhysicsSDK& sdk, const NxSceneDesc& desc, const KitReporter& reporter);
    ~BulletScene() override;

    void setGravity(const NxVec3& gravity) override;
    // dt is split into n = max(1, min(ceil(dt / maxTimestep), maxIter)) equal world steps; 0
    // steps nothing and runs one collision pass, so zero-time steps still find contacts.
    void simulate(float elapsedTime) override;
    void flushStream() override {}
    bool fetchResults(NxSimulationStatus status, bool block) override;
    void flushCaches() override {}

    NxActor* createActor(const NxActorDesc& desc) override;
    void releaseActor(NxActor& actor) override;
    uint32_t getNbActors() const override { return static_cast<uint32_t>(m_Actors.size()); }
    uint32_t getNbStaticShapes() const override;
    uint32_t getNbDynamicShapes() const override;
    uint32_t getNbJoints() const override { return static_cast<uint32_t>(m_Joints.size()); }
    NxJoint* createJoint(const NxJointDesc& desc) override;
    void releaseJoint(NxJoint& joint) override;
    void setShapePairFlags(NxShape& shape1, NxShape& shape2, uint32_t flags) override;
    void setGroupCollisionFlag(NxCollisionGroup group1, NxCollisionGroup group2, bool enable) override;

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
    // The cloths' collision query: trigger shapes are not touched.
    bool CollideSphere(const NxVec3& center, float radius, NxCollisionGroup group,
                       KitClothContact& contact) override;

    // Every convex child of the actor swept along motion; the actor's own shapes are skipped.
    uint32_t SweepActor(BulletActor& actor, const NxVec3& motion, uint32_t flags, uint32_t maxHits,
                        NxSweepQueryHit* hits);
    // Whether the two shapes at their world poses overlap (a contact at distance <= 0).
    bool ShapesOverlap(const btCollisionShape& a, const btTransform& poseA, const btCollisionShape& b,
                       const btTransform& poseB);
    // A released shape leaves every pair it was in without a last report.
    void ForgetShape(const NxShape& shape);
    // Before each world step, every wheel on an awake body finds its ground and pushes.
    void StepWheels(float dt);
    // A released shape is no wheel's ground any longer.
    void ForgetWheelGround(const NxShape& shape);
    // The wheel shapes of the scene's actors, counted so that scenes without any skip the walks.
    void CountWheels(int change) { m_WheelCount += change; }
    // Contact and trigger reports are generated after each step unless switched off.
    void SetReportsEnabled(bool enabled) { m_ReportsEnabled = enabled; }

    // Storage for the actors' bodies, in blocks: the world walks every body each step, and
    // bodies side by side keep that walk in cache where bodies spread among the engine's objects
    // do not.
    void* AllocateBodySlot();
    void FreeBodySlot(void* slot);

    // The actors' bodies join the world when it is made.
    void AddActorToWorld(BulletActor& actor);
    void RemoveActorFromWorld(BulletActor& actor);
    void CleanPairsOf(btRigidBody& body);
    void UpdateStaticAabb(btRigidBody& body);
    void AddConstraintToWorld(btTypedConstraint& constraint);
    void RemoveConstraintFromWorld(btTypedConstraint& constraint);
    // Whether two actors may meet at all, and two kit shapes.
    bool ActorsMayCollide(const BulletActor& a, const BulletActor& b) const;
    bool ShapesMayCollide(NxShape& a, NxShape& b);
    bool TriggerMayTouch(NxShape& trigger, NxShape& other);

    // Friction and restitution of a touching pair of materials (an index without a material
    // counts as the default one): worked out from the materials, or remembered from the last
    // time the pair touched while no material has changed since.
    struct PairMaterial
    {
        float friction;
        float restitution;
    };
    static PairMaterial CombineMaterials(NxScene& scene, NxMaterialIndex a, NxMaterialIndex b);
    PairMaterial GetPairMaterial(NxMaterialIndex a, NxMaterialIndex b)
    {
        const PairMaterialEntry& entry = m_PairMaterials[(a * 31u + b) % kPairMaterialEntries];
        if (entry.generation == GetMaterialGeneration() && entry.a == a && entry.b == b)
            return entry.combined;
        return RememberPairMaterial(a, b);
    }

    // The world, made on demand.
    btDiscreteDynamicsWorld& GetWorld();
    // The world with its broadphase ready for queries.
    btDiscreteDynamicsWorld& GetQueryWorld()
    {
        PrepareQueries();
        return GetWorld();
    }
    bool HasWorld() const { return m_World != nullptr; }
    // What the steps did, for the kit's own checks.
    int GetTickCount() const { return m_TickCount; }
    float GetLastTickLength() const { return m_LastTickLength; }
    int GetCollisionPassCount() const { return m_CollisionPassCount; }
    // The SDK's bounce threshold (parameter 4, stored negative) as the world's restitution
    // velocity threshold.
    void ApplyParameters();

private:
    struct PairMaterialEntry
    {
        uint32_t generation = 0;
        NxMaterialIndex a = 0;
        NxMaterialIndex b = 0;
        PairMaterial combined{};
    };
    static constexpr uint32_t kPairMaterialEntries = 64;
    PairMaterial RememberPairMaterial(NxMaterialIndex a, NxMaterialIndex b);
    PairMaterialEntry m_PairMaterials[kPairMaterialEntries];

    struct PendingContact
    {
        NxContactPair pair;
        std::vector<NxContactPoint> points;
        uint32_t events = 0;
    };
    struct PendingTrigger
    {
        NxShape* trigger;
        NxShape* other;
        NxTriggerFlag status;
    };
    using ActorPair = std::pair<BulletActor*, BulletActor*>;
    using ShapePair = std::pair<const NxShape*, const NxShape*>;

    static void OnInternalTick(btDynamicsWorld* world, float timeStep);
    // Joints around each world step: drives of our own before, breaks and projection after.
    void StepJoints(float dt, bool before);
    void AddJointsToWorld();
    void DetachJointsOf(BulletActor& actor);
    // Broken joints to the notify object; released when it lets the kit.
    void ReportJointBreaks();
    // Touching pairs and trigger overlaps against the previous report; queued for fetchResults.
    void GenerateReports(float elapsedTime);
    void GenerateContactReports(float elapsedTime);
    void GenerateTriggerReports();
    // Sweeps the convex shape from one pose along motion; hits merged per shape, sorted.
    uint32_t Sweep(const btConvexShape& shape, const btTransform& from, const NxVec3& motion, const BulletActor* skip,
                   uint32_t flags, uint32_t groups, NxShape* sweepShape, std::vector<NxSweepQueryHit>& hits);
    // Validates the ray, finds its reach and casts it in the mode (any, closest, all).
    std::vector<NxRaycastHit> CastRayQuery(int mode, const NxRay& ray, uint32_t type, uint32_t groups, float maxDist,
                                           const char* refusal);
    // The ray up to its reach through the trees (or their flat copy) in the mode.
    std::vector<NxRaycastHit> CastRay(int mode, const NxRay& ray, uint32_t type, uint32_t groups, float maxDist,
                                      float reach);
    // A broadphase tree grown by many insertions is rebuilt before it answers queries.
    void PrepareQueries();
    // Every change of the broadphase trees (steps, actors in and out, moved bounds, rebuilds).
    void BroadphaseChanged() { ++m_BroadphaseVersion; }
    // The flat copy of the trees, made once enough rays have walked the same unchanged trees;
    // false while the trees differ from the copy.
    bool UseQueryTree();
    void BuildQueryTree();
    // The far end of a ray: where it leaves every actor's bounds, plus 1, capped by maxDist.
    bool RayReach(const NxRay& ray, float maxDist, float& reach);
    template <class Visit>
    void ForEachShapeNear(const NxVec3& lo, const NxVec3& hi, NxShapesType type, uint32_t groups, Visit visit);

    BulletPhysicsSDK& m_BulletSDK;
    std::vector<std::unique_ptr<BulletActor>> m_Actors;
    std::vector<std::unique_ptr<NxJoint>> m_Joints;
    struct PendingBreak
    {
        float force;
        NxJoint* joint;
    };
    std::vector<PendingBreak> m_PendingBreaks;
    std::unique_ptr<btOverlapFilterCallback> m_Filter;
    std::unique_ptr<btDefaultCollisionConfiguration> m_Configuration;
    std::unique_ptr<btCollisionDispatcher> m_Dispatcher;
    std::unique_ptr<btBroadphaseInterface> m_Broadphase;
    std::unique_ptr<btConstraintSolver> m_Solver;
    std::unique_ptr<btDiscreteDynamicsWorld> m_World;
    int m_TickCount = 0;
    float m_LastTickLength = 0.0f;
    int m_CollisionPassCount = 0;
    uint64_t m_NextSerial = 0;
    int m_TreeChanges = 0;
    // The broadphase trees copied into one array, each internal node with its two children's
    // bounds: a ray's walk reads one cache line per node instead of chasing scattered nodes.
    // A reference of 0 or more names a node, ~i the leaf proxy i. Valid only while
    // m_QueryTreeVersion equals m_BroadphaseVersion.
    struct QueryTreeNode
    {
        // Per axis: the low bounds of children 0 and 1, then their high bounds.
        alignas(16) float bounds[3][4];
        int32_t child[2];
    };
    struct QueryTreeRoot
    {
        float lo[3];
        float hi[3];
        int32_t ref;
    };
    std::vector<QueryTreeNode> m_QueryNodes;
    std::vector<QueryTreeRoot> m_QueryRoots;
    std::vector<void*> m_QueryLeaves;
    uint64_t m_BroadphaseVersion = 0;
    uint64_t m_QueryTreeVersion = ~uint64_t(0);
    uint64_t m_CountedVersion = ~uint64_t(0);
    size_t m_QueriesSinceChange = 0;
    bool m_ReportsEnabled = true;
    int m_WheelCount = 0;
    std::vector<void*> m_BodyBlocks;
    std::vector<void*> m_FreeBodySlots;
    std::map<ActorPair, bool> m_Touching;
    // End-of-touch reports owed for pairs whose actor went away (null there).
    struct LostPair
    {
        BulletActor* actors[2];
        uint32_t flags;
    };
    std::vector<LostPair> m_LostPairs;
    std::map<ShapePair, bool> m_TriggerPairs;
    std::vector<PendingContact> m_PendingContacts;
    std::vector<PendingTrigger> m_PendingTriggers;
};

class BulletPhysicsSDK : public StoredSDK
{
public:
    // Bullet's own allocations go through the allocator from here until the SDK is gone.
    BulletPhysicsSDK(const NxPhysicsSDKDesc& desc, NxUserAllocator* allocator, NxUserOutputStream* stream);
    ~BulletPhysicsSDK() override;

    bool setParameter(NxParameter parameter, float value) override;
    NxScene* createScene(const NxSceneDesc& desc) override;
    // Our cooked format (KitCooking.h); a mesh that shapes still use is not released.
    NxTriangleMesh* createTriangleMesh(const NxStream& stream) override;
    void releaseTriangleMesh(NxTriangleMesh& mesh) override;
    NxConvexMesh* createConvexMesh(const NxStream& stream) override;
    void releaseConvexMesh(NxConvexMesh& mesh) override;

private:
    std::vector<std::unique_ptr<BulletTriangleMesh>> m_TriangleMeshes;
    std::vector<std::unique_ptr<BulletConvexMesh>> m_ConvexMeshes;
};

class BulletPhysicsKit : public PhysicsKitFactory
{
public:
    // One SDK at a time: Bullet's allocation hooks are process-wide.
    NxPhysicsSDK* CreatePhysicsSDK(uint32_t version, NxUserAllocator* allocator, NxUserOutputStream* outputStream,
                                   const NxPhysicsSDKDesc& desc) override;
    bool InitCooking(NxUserAllocator* allocator, NxUserOutputStream* outputStream) override;
    void CloseCooking() override;
    NxControllerManager* CreateControllerManager(NxUserAllocator* allocator) override;
};
