#include "Platform/PhysicsKit/Fake/FakePhysicsKit.h"

#include <algorithm>

namespace
{
std::vector<double> VecArgs(const NxVec3& v)
{
    return {v.x, v.y, v.z};
}
} // namespace

FakePhysicsKit::~FakePhysicsKit()
{
    if (m_Installed)
        SetPhysicsKitFactory(nullptr);
}

void FakePhysicsKit::Install()
{
    SetPhysicsKitFactory(this);
    m_Installed = true;
}

NxPhysicsSDK* FakePhysicsKit::CreatePhysicsSDK(uint32_t version, NxUserAllocator* allocator,
                                               NxUserOutputStream* outputStream, const NxPhysicsSDKDesc& desc)
{
    Record(nullptr, "CreatePhysicsSDK", {static_cast<double>(version), allocator != nullptr ? 1.0 : 0.0}, desc);
    if (failCreateSDK)
        return nullptr;
    auto* sdk = new FakeSDK(*this, desc, outputStream);
    Record(sdk, "CreatedSDK");
    return sdk;
}

bool FakePhysicsKit::InitCooking(NxUserAllocator* allocator, NxUserOutputStream* outputStream)
{
    Record(nullptr, "InitCooking", {allocator != nullptr ? 1.0 : 0.0, outputStream != nullptr ? 1.0 : 0.0});
    return !failInitCooking;
}

void FakePhysicsKit::CloseCooking()
{
    Record(nullptr, "CloseCooking");
}

void FakePhysicsKit::Record(const void* object, const std::string& name, std::vector<double> args, std::any desc)
{
    m_Calls.push_back(Call{object, name, std::move(args), std::move(desc)});
}

std::vector<FakePhysicsKit::Call> FakePhysicsKit::Calls(const std::string& name) const
{
    std::vector<Call> found;
    for (const Call& call : m_Calls)
        if (call.name == name)
            found.push_back(call);
    return found;
}

int FakePhysicsKit::Count(const std::string& name) const
{
    return static_cast<int>(
        std::count_if(m_Calls.begin(), m_Calls.end(), [&](const Call& call) { return call.name == name; }));
}

FakeActor::FakeActor(FakeScene& scene, const NxActorDesc& desc)
    : m_Scene(scene),
      m_UserData(desc.userData),
      m_Dynamic(desc.body != nullptr),
      m_Group(desc.group),
      m_Position(desc.globalPose.t)
{
    if (desc.body != nullptr)
    {
        m_LinearVelocity = desc.body->linearVelocity;
        m_AngularVelocity = desc.body->angularVelocity;
    }
}

NxScene& FakeActor::getScene() const
{
    return m_Scene;
}

void FakeActor::setUserData(void* data)
{
    m_Scene.kit.Record(this, "NxActor::setUserData");
    m_UserData = data;
}

void FakeActor::setGroup(NxActorGroup group)
{
    m_Scene.kit.Record(this, "NxActor::setGroup", {static_cast<double>(group)});
    m_Group = group;
}

// Records the call, then stores the value unless it is not finite, which is refused.
template <class Value>
void FakeActor::StoreChecked(Value& field, const Value& value, const char* call, std::vector<double> args)
{
    m_Scene.kit.Record(this, call, std::move(args));
    if (!value.isFinite())
    {
        m_Scene.GetReporter().Report(NXE_INVALID_PARAMETER, (std::string(call) + ": not finite").c_str(), __FILE__,
                                     __LINE__);
        return;
    }
    field = value;
}

void FakeActor::setGlobalPosition(const NxVec3& position)
{
    StoreChecked(m_Position, position, "NxActor::setGlobalPosition", VecArgs(position));
}

void FakeActor::setGlobalOrientationQuat(const NxQuat& orientation)
{
    StoreChecked(m_Orientation, orientation, "NxActor::setGlobalOrientationQuat",
                 {orientation.x, orientation.y, orientation.z, orientation.w});
}

void FakeActor::setLinearVelocity(const NxVec3& velocity)
{
    StoreChecked(m_LinearVelocity, velocity, "NxActor::setLinearVelocity", VecArgs(velocity));
}

void FakeActor::setAngularVelocity(const NxVec3& velocity)
{
    StoreChecked(m_AngularVelocity, velocity, "NxActor::setAngularVelocity", VecArgs(velocity));
}

void FakeActor::wakeUp(float wakeCounterValue)
{
    m_Scene.kit.Record(this, "NxActor::wakeUp", {wakeCounterValue});
    m_Sleeping = false;
}

void FakeActor::putToSleep()
{
    m_Scene.kit.Record(this, "NxActor::putToSleep");
    m_Sleeping = true;
}

NxScene& FakeCloth::getScene() const
{
    return m_Scene;
}

void FakeCloth::setExternalAcceleration(const NxVec3& acceleration)
{
    m_Scene.kit.Record(this, "NxCloth::setExternalAcceleration", VecArgs(acceleration));
    if (!acceleration.isFinite())
    {
        KIT_REPORT(m_Scene.GetReporter(), NXE_INVALID_PARAMETER, "NxCloth::setExternalAcceleration: not finite");
        return;
    }
    m_Acceleration = acceleration;
}

FakeScene::FakeScene(FakePhysicsKit& fakeKit, NxPhysicsSDK& sdk, const NxSceneDesc& desc, const KitReporter& reporter)
    : StoredScene(sdk, desc, reporter), kit(fakeKit)
{
}

FakeScene::~FakeScene()
{
    kit.Record(this, "ReleasedScene");
}

void FakeScene::setGravity(const NxVec3& gravity)
{
    kit.Record(this, "NxScene::setGravity", VecArgs(gravity));
    StoredScene::setGravity(gravity);
}

void FakeScene::setTiming(float maxTimestep, uint32_t maxIter, NxTimeStepMethod method)
{
    kit.Record(this, "NxScene::setTiming", {maxTimestep, static_cast<double>(maxIter), static_cast<double>(method)});
    StoredScene::setTiming(maxTimestep, maxIter, method);
}

void FakeScene::simulate(float elapsedTime)
{
    kit.Record(this, "NxScene::simulate", {elapsedTime});
    IsValidTimeStep(elapsedTime);
}

void FakeScene::flushStream()
{
    kit.Record(this, "NxScene::flushStream");
}

bool FakeScene::fetchResults(NxSimulationStatus status, bool block)
{
    kit.Record(this, "NxScene::fetchResults", {static_cast<double>(status), block ? 1.0 : 0.0});
    std::vector<std::function<void()>> reports;
    reports.swap(m_PendingReports);
    for (auto& report : reports)
        report();
    return true;
}

void FakeScene::flushCaches()
{
    kit.Record(this, "NxScene::flushCaches");
}

void FakeScene::setActorGroupPairFlags(NxActorGroup group1, NxActorGroup group2, uint32_t flags)
{
    kit.Record(this, "NxScene::setActorGroupPairFlags",
               {static_cast<double>(group1), static_cast<double>(group2), static_cast<double>(flags)});
    StoredScene::setActorGroupPairFlags(group1, group2, flags);
}

void FakeScene::setGroupCollisionFlag(NxCollisionGroup group1, NxCollisionGroup group2, bool enable)
{
    kit.Record(this, "NxScene::setGroupCollisionFlag",
               {static_cast<double>(group1), static_cast<double>(group2), enable ? 1.0 : 0.0});
    StoredScene::setGroupCollisionFlag(group1, group2, enable);
}

void FakeScene::setShapePairFlags(NxShape& shape1, NxShape& shape2, uint32_t flags)
{
    kit.Record(this, "NxScene::setShapePairFlags", {static_cast<double>(flags)});
    StoredScene::setShapePairFlags(shape1, shape2, flags);
}

NxMaterial* FakeScene::createMaterial(const NxMaterialDesc& desc)
{
    kit.Record(this, "NxScene::createMaterial", {}, desc);
    if (kit.failCreateMaterial)
        return nullptr;
    return StoredScene::createMaterial(desc);
}

void FakeScene::releaseMaterial(NxMaterial& material)
{
    kit.Record(this, "NxScene::releaseMaterial", {static_cast<double>(material.getMaterialIndex())});
    StoredScene::releaseMaterial(material);
}

void FakeScene::setUserTriggerReport(NxUserTriggerReport* report)
{
    kit.Record(this, "NxScene::setUserTriggerReport", {report != nullptr ? 1.0 : 0.0});
    StoredScene::setUserTriggerReport(report);
}

void FakeScene::setUserContactReport(NxUserContactReport* report)
{
    kit.Record(this, "NxScene::setUserContactReport", {report != nullptr ? 1.0 : 0.0});
    StoredScene::setUserContactReport(report);
}

void FakeScene::setUserNotify(NxUserNotify* notify)
{
    kit.Record(this, "NxScene::setUserNotify", {notify != nullptr ? 1.0 : 0.0});
    StoredScene::setUserNotify(notify);
}

NxActor* FakeScene::createActor(const NxActorDesc& desc)
{
    kit.Record(this, "NxScene::createActor", {}, desc);
    if (!desc.isValid())
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, "NxScene::createActor: invalid descriptor");
        return nullptr;
    }
    m_Actors.push_back(std::make_unique<FakeActor>(*this, desc));
    return m_Actors.back().get();
}

void FakeScene::releaseActor(NxActor& actor)
{
    kit.Record(this, "NxScene::releaseActor");
    auto found = std::find_if(m_Actors.begin(), m_Actors.end(), [&](const auto& a) { return a.get() == &actor; });
    if (found == m_Actors.end())
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_OPERATION, "NxScene::releaseActor: not an actor of this scene");
        return;
    }
    m_Actors.erase(found);
}

uint32_t FakeScene::getNbActors() const
{
    return scriptedActors.value_or(static_cast<uint32_t>(m_Actors.size()));
}

void FakeScene::releaseCloth(NxCloth& cloth)
{
    kit.Record(this, "NxScene::releaseCloth");
    StoredScene::releaseCloth(cloth);
}

FakeCloth* FakeScene::AddCloth(uint32_t particles)
{
    auto* cloth = new FakeCloth(*this, particles);
    AdoptCloth(cloth);
    return cloth;
}

void FakeScene::QueueTrigger(NxShape& trigger, NxShape& other, NxTriggerFlag status)
{
    m_PendingReports.push_back([this, &trigger, &other, status] {
        if (NxUserTriggerReport* report = getUserTriggerReport())
            report->onTrigger(trigger, other, status);
    });
}

void FakeScene::QueueContact(const NxContactPair& pair, uint32_t events)
{
    m_PendingReports.push_back([this, copy = NxContactPair(pair), events]() mutable {
        if (NxUserContactReport* report = getUserContactReport())
            report->onContactNotify(copy, events);
    });
}

void FakeScene::QueueJointBreak(float force, NxJoint& joint)
{
    m_PendingReports.push_back([this, force, &joint] {
        if (NxUserNotify* notify = getUserNotify())
            notify->onJointBreak(force, joint);
    });
}

FakeSDK::~FakeSDK()
{
    ReleaseAllScenes();
}

bool FakeSDK::setParameter(NxParameter parameter, float value)
{
    m_Kit.Record(this, "NxPhysicsSDK::setParameter", {static_cast<double>(parameter), value});
    return StoredSDK::setParameter(parameter, value);
}

NxScene* FakeSDK::createScene(const NxSceneDesc& desc)
{
    m_Kit.Record(this, "NxPhysicsSDK::createScene", {}, desc);
    if (m_Kit.failCreateScene)
        return nullptr;
    if (!desc.isValid())
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, "NxPhysicsSDK::createScene: invalid descriptor");
        return nullptr;
    }
    NxScene* scene = AddScene(std::make_unique<FakeScene>(m_Kit, *this, desc, m_Reporter));
    m_Kit.Record(scene, "CreatedScene");
    return scene;
}

void FakeSDK::releaseScene(NxScene& scene)
{
    m_Kit.Record(this, "NxPhysicsSDK::releaseScene", {}, static_cast<const void*>(&scene));
    StoredSDK::releaseScene(scene);
}

void FakeSDK::release()
{
    m_Kit.Record(this, "NxPhysicsSDK::release");
    StoredSDK::release();
}
