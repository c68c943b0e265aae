#pragma once

#include "Platform/PhysicsKit/KitStore.h"
#include "Platform/PhysicsKit/PhysicsKit.h"

#include <memory>
#include <vector>

class btBroadphaseInterface;
class btCollisionDispatcher;
class btConstraintSolver;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class btDynamicsWorld;

class BulletPhysicsSDK;
class BulletActor;
class btCollisionObject;
class btRigidBody;
struct btOverlapFilterCallback;

// A physics scene over one Bullet world, made on the first step: a scene that is never stepped
// (the inactive one) never gets a world.
class BulletScene : public StoredScene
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
    uint32_t getNbJoints() const override { return 0; }
    void setShapePairFlags(NxShape& shape1, NxShape& shape2, uint32_t flags) override;
    void setGroupCollisionFlag(NxCollisionGroup group1, NxCollisionGroup group2, bool enable) override;

    // The actors' bodies join the world when it is made.
    void AddActorToWorld(BulletActor& actor);
    void RemoveActorFromWorld(BulletActor& actor);
    void CleanPairsOf(btRigidBody& body);
    void UpdateStaticAabb(btRigidBody& body);
    // Whether two actors may meet at all, and two kit shapes.
    bool ActorsMayCollide(const BulletActor& a, const BulletActor& b) const;
    bool ShapesMayCollide(NxShape& a, NxShape& b);

    // The world, made on demand.
    btDiscreteDynamicsWorld& GetWorld();
    bool HasWorld() const { return m_World != nullptr; }
    // What the steps did, for the kit's own checks.
    int GetTickCount() const { return m_TickCount; }
    float GetLastTickLength() const { return m_LastTickLength; }
    int GetCollisionPassCount() const { return m_CollisionPassCount; }
    // The SDK's bounce threshold (parameter 4, stored negative) as the world's restitution
    // velocity threshold.
    void ApplyParameters();

private:
    static void OnInternalTick(btDynamicsWorld* world, float timeStep);

    BulletPhysicsSDK& m_BulletSDK;
    std::vector<std::unique_ptr<BulletActor>> m_Actors;
    std::unique_ptr<btOverlapFilterCallback> m_Filter;
    std::unique_ptr<btDefaultCollisionConfiguration> m_Configuration;
    std::unique_ptr<btCollisionDispatcher> m_Dispatcher;
    std::unique_ptr<btBroadphaseInterface> m_Broadphase;
    std::unique_ptr<btConstraintSolver> m_Solver;
    std::unique_ptr<btDiscreteDynamicsWorld> m_World;
    int m_TickCount = 0;
    float m_LastTickLength = 0.0f;
    int m_CollisionPassCount = 0;
};

class BulletPhysicsSDK : public StoredSDK
{
public:
    // Bullet's own allocations go through the allocator from here until the SDK is gone.
    BulletPhysicsSDK(const NxPhysicsSDKDesc& desc, NxUserAllocator* allocator, NxUserOutputStream* stream);
    ~BulletPhysicsSDK() override;

    bool setParameter(NxParameter parameter, float value) override;
    NxScene* createScene(const NxSceneDesc& desc) override;
};

class BulletPhysicsKit : public PhysicsKitFactory
{
public:
    // One SDK at a time: Bullet's allocation hooks are process-wide.
    NxPhysicsSDK* CreatePhysicsSDK(uint32_t version, NxUserAllocator* allocator, NxUserOutputStream* outputStream,
                                   const NxPhysicsSDKDesc& desc) override;
    bool InitCooking(NxUserAllocator* allocator, NxUserOutputStream* outputStream) override;
    void CloseCooking() override;
};
