#include "Platform/PhysicsKit/Bullet/BulletPhysicsKit.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

namespace
{
// Bullet's allocation hooks take no user data; this is the allocator of the live SDK.
NxUserAllocator* s_BulletAllocator = nullptr;
BulletPhysicsSDK* s_LiveSDK = nullptr;

void* AllocateForBullet(size_t size)
{
    return s_BulletAllocator->malloc(size);
}

// The engine's allocator answers 16-byte aligned blocks, which is all Bullet asks for.
void* AllocateAlignedForBullet(size_t size, int /*alignment*/)
{
    return s_BulletAllocator->malloc(size);
}

void FreeForBullet(void* memory)
{
    s_BulletAllocator->free(memory);
}
} // namespace

BulletScene::BulletScene(BulletPhysicsSDK& sdk, const NxSceneDesc& desc, const KitReporter& reporter)
    : StoredScene(sdk, desc, reporter), m_BulletSDK(sdk)
{
}

BulletScene::~BulletScene()
{
    // The world refers to the rest; it goes first.
    m_World.reset();
    m_Solver.reset();
    m_Broadphase.reset();
    m_Dispatcher.reset();
    m_Configuration.reset();
}

btDiscreteDynamicsWorld& BulletScene::GetWorld()
{
    if (m_World == nullptr)
    {
        m_Configuration = std::make_unique<btDefaultCollisionConfiguration>();
        m_Dispatcher = std::make_unique<btCollisionDispatcher>(m_Configuration.get());
        m_Broadphase = std::make_unique<btDbvtBroadphase>();
        m_Solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        m_World = std::make_unique<btDiscreteDynamicsWorld>(m_Dispatcher.get(), m_Broadphase.get(), m_Solver.get(),
                                                            m_Configuration.get());
        m_World->setInternalTickCallback(&BulletScene::OnInternalTick, this);
        m_World->setGravity(btVector3(m_Desc.gravity.x, m_Desc.gravity.y, m_Desc.gravity.z));
        ApplyParameters();
    }
    return *m_World;
}

void BulletScene::ApplyParameters()
{
    if (m_World != nullptr)
        m_World->getSolverInfo().m_restitutionVelocityThreshold = -m_BulletSDK.getParameter(NX_BOUNCE_THRESHOLD);
}

void BulletScene::OnInternalTick(btDynamicsWorld* world, float timeStep)
{
    auto* scene = static_cast<BulletScene*>(world->getWorldUserInfo());
    ++scene->m_TickCount;
    scene->m_LastTickLength = timeStep;
}

void BulletScene::setGravity(const NxVec3& gravity)
{
    StoredScene::setGravity(gravity);
    if (m_World != nullptr)
        m_World->setGravity(btVector3(m_Desc.gravity.x, m_Desc.gravity.y, m_Desc.gravity.z));
}

void BulletScene::simulate(float elapsedTime)
{
    if (!IsValidTimeStep(elapsedTime))
        return;
    btDiscreteDynamicsWorld& world = GetWorld();
    if (elapsedTime == 0.0f)
    {
        world.performDiscreteCollisionDetection();
        ++m_CollisionPassCount;
        return;
    }
    const double steps = std::ceil(static_cast<double>(elapsedTime) / m_Desc.maxTimestep);
    const int count = static_cast<int>(std::max(1.0, std::min(steps, static_cast<double>(m_Desc.maxIter))));
    const float step = elapsedTime / static_cast<float>(count);
    // No sub-steps: Bullet runs exactly one step of the given length and interpolates nothing.
    for (int i = 0; i < count; ++i)
        world.stepSimulation(step, 0);
}

bool BulletScene::fetchResults(NxSimulationStatus /*status*/, bool /*block*/)
{
    return true;
}

NxActor* BulletScene::createActor(const NxActorDesc& /*desc*/)
{
    KIT_REPORT(m_Reporter, NXE_INVALID_OPERATION, "NxScene::createActor: actors are not available in this kit yet");
    return nullptr;
}

void BulletScene::releaseActor(NxActor& /*actor*/)
{
    KIT_REPORT(m_Reporter, NXE_INVALID_OPERATION, "NxScene::releaseActor: not an actor of this scene");
}

BulletPhysicsSDK::BulletPhysicsSDK(const NxPhysicsSDKDesc& desc, NxUserAllocator* allocator,
                                   NxUserOutputStream* stream)
    : StoredSDK(desc, stream)
{
    s_LiveSDK = this;
    if (allocator != nullptr)
    {
        s_BulletAllocator = allocator;
        btAlignedAllocSetCustom(&AllocateForBullet, &FreeForBullet);
        btAlignedAllocSetCustomAligned(&AllocateAlignedForBullet, &FreeForBullet);
    }
}

BulletPhysicsSDK::~BulletPhysicsSDK()
{
    // Every Bullet block was taken from the allocator; the worlds go before the hooks.
    ReleaseAllScenes();
    if (s_BulletAllocator != nullptr)
    {
        btAlignedAllocSetCustom(nullptr, nullptr);
        btAlignedAllocSetCustomAligned(nullptr, nullptr);
        s_BulletAllocator = nullptr;
    }
    s_LiveSDK = nullptr;
}

bool BulletPhysicsSDK::setParameter(NxParameter parameter, float value)
{
    if (!StoredSDK::setParameter(parameter, value))
        return false;
    if (parameter == NX_BOUNCE_THRESHOLD)
        for (uint32_t i = 0; i < getNbScenes(); ++i)
            static_cast<BulletScene*>(getScene(i))->ApplyParameters();
    return true;
}

NxScene* BulletPhysicsSDK::createScene(const NxSceneDesc& desc)
{
    if (!desc.isValid())
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, "NxPhysicsSDK::createScene: invalid descriptor");
        return nullptr;
    }
    return AddScene(std::make_unique<BulletScene>(*this, desc, m_Reporter));
}

NxPhysicsSDK* BulletPhysicsKit::CreatePhysicsSDK(uint32_t version, NxUserAllocator* allocator,
                                                 NxUserOutputStream* outputStream, const NxPhysicsSDKDesc& desc)
{
    KitReporter reporter(outputStream);
    if (version != kPhysicsKitVersion)
    {
        KIT_REPORT(reporter, NXE_INVALID_PARAMETER, "CreatePhysicsSDK: unsupported kit version");
        return nullptr;
    }
    if (s_LiveSDK != nullptr)
    {
        KIT_REPORT(reporter, NXE_INVALID_OPERATION, "CreatePhysicsSDK: an SDK already exists");
        return nullptr;
    }
    return new BulletPhysicsSDK(desc, allocator, outputStream);
}

bool BulletPhysicsKit::InitCooking(NxUserAllocator* /*allocator*/, NxUserOutputStream* /*outputStream*/)
{
    return true;
}

void BulletPhysicsKit::CloseCooking()
{
}
