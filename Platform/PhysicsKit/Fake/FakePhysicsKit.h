#pragma once

#include "Platform/PhysicsKit/KitStore.h"
#include "Platform/PhysicsKit/NxJoint.h"
#include "Platform/PhysicsKit/PhysicsKit.h"

#include <any>
#include <functional>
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

    FakePhysicsKit() = default;
    // Restores the Bullet kit if this one is installed.
    ~FakePhysicsKit() override;
    // Makes this the kit the engine reaches.
    void Install();

    NxPhysicsSDK* CreatePhysicsSDK(uint32_t version, NxUserAllocator* allocator, NxUserOutputStream* outputStream,
                                   const NxPhysicsSDKDesc& desc) override;
    bool InitCooking(NxUserAllocator* allocator, NxUserOutputStream* outputStream) override;
    void CloseCooking() override;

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
    NxVec3 getLinearVelocity() const override { return m_LinearVelocity; }
    NxVec3 getAngularVelocity() const override { return m_AngularVelocity; }
    bool isSleeping() const override { return m_Sleeping; }
    void wakeUp(float wakeCounterValue) override;
    void putToSleep() override;
    uint32_t getNbShapes() const override { return 0; }
    NxShape* const* getShapes() const override { return nullptr; }

private:
    template <class Value>
    void StoreChecked(Value& field, const Value& value, const char* call, std::vector<double> args);

    FakeScene& m_Scene;
    void* m_UserData;
    bool m_Dynamic;
    NxActorGroup m_Group;
    NxVec3 m_Position;
    NxQuat m_Orientation;
    NxVec3 m_LinearVelocity;
    NxVec3 m_AngularVelocity;
    bool m_Sleeping = false;
};

// A stand-in cloth with a particle count the test chooses.
class FakeCloth : public NxCloth
{
public:
    FakeCloth(FakeScene& scene, uint32_t particles) : m_Scene(scene), m_Particles(particles) {}
    NxScene& getScene() const override;
    void setUserData(void* data) override { m_UserData = data; }
    void* getUserData() const override { return m_UserData; }
    uint32_t getNumberOfParticles() const override { return m_Particles; }
    void setExternalAcceleration(const NxVec3& acceleration) override;
    NxVec3 getExternalAcceleration() const override { return m_Acceleration; }

private:
    FakeScene& m_Scene;
    uint32_t m_Particles;
    void* m_UserData = nullptr;
    NxVec3 m_Acceleration;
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
    uint32_t getNbStaticShapes() const override { return scriptedStaticShapes.value_or(0); }
    uint32_t getNbDynamicShapes() const override { return 0; }
    uint32_t getNbJoints() const override { return scriptedJoints.value_or(0); }
    void releaseCloth(NxCloth& cloth) override;

    FakeCloth* AddCloth(uint32_t particles);
    // Reports the next fetchResults delivers.
    void QueueTrigger(NxShape& trigger, NxShape& other, NxTriggerFlag status);
    void QueueContact(const NxContactPair& pair, uint32_t events);
    void QueueJointBreak(float force, NxJoint& joint);

    std::optional<uint32_t> scriptedActors;
    std::optional<uint32_t> scriptedStaticShapes;
    std::optional<uint32_t> scriptedJoints;
    FakePhysicsKit& kit;

private:
    std::vector<std::unique_ptr<FakeActor>> m_Actors;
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
    const KitReporter& GetReporter() const { return m_Reporter; }

private:
    FakePhysicsKit& m_Kit;
};

// A shape and a joint to script reports with; owned by the test.
class FakeShape : public NxBoxShape
{
public:
    FakeShape(NxActor& actor, void* userData) : m_Actor(actor), m_UserData(userData) {}
    NxShapeType getType() const override { return NX_SHAPE_BOX; }
    NxActor& getActor() const override { return m_Actor; }
    void setUserData(void* data) override { m_UserData = data; }
    void* getUserData() const override { return m_UserData; }
    void setGroup(NxCollisionGroup group) override { m_Group = group; }
    NxCollisionGroup getGroup() const override { return m_Group; }
    void setMaterial(NxMaterialIndex index) override { m_Material = index; }
    NxMaterialIndex getMaterial() const override { return m_Material; }
    NxBoxShape* isBox() override { return this; }
    NxSphereShape* isSphere() override { return nullptr; }
    NxCapsuleShape* isCapsule() override { return nullptr; }
    NxConvexShape* isConvexMesh() override { return nullptr; }
    NxTriangleMeshShape* isTriangleMesh() override { return nullptr; }
    NxHeightFieldShape* isHeightField() override { return nullptr; }
    NxWheelShape* isWheel() override { return nullptr; }
    void setDimensions(const NxVec3& halfExtents) override { m_Dimensions = halfExtents; }
    NxVec3 getDimensions() const override { return m_Dimensions; }

private:
    NxActor& m_Actor;
    void* m_UserData;
    NxCollisionGroup m_Group = 0;
    NxMaterialIndex m_Material = 0;
    NxVec3 m_Dimensions;
};

class FakeJoint : public NxD6Joint
{
public:
    FakeJoint(NxScene& scene, void* userData) : m_Scene(scene), m_UserData(userData) {}
    NxJointType getType() const override { return NX_JOINT_D6; }
    NxScene& getScene() const override { return m_Scene; }
    void setUserData(void* data) override { m_UserData = data; }
    void* getUserData() const override { return m_UserData; }
    void setBreakable(float maxForce, float maxTorque) override
    {
        m_MaxForce = maxForce;
        m_MaxTorque = maxTorque;
    }
    void getBreakable(float& maxForce, float& maxTorque) const override
    {
        maxForce = m_MaxForce;
        maxTorque = m_MaxTorque;
    }
    NxD6Joint* isD6Joint() override { return this; }
    NxRevoluteJoint* isRevoluteJoint() override { return nullptr; }
    NxDistanceJoint* isDistanceJoint() override { return nullptr; }

private:
    NxScene& m_Scene;
    void* m_UserData;
    float m_MaxForce = 0.0f;
    float m_MaxTorque = 0.0f;
};
