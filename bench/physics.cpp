#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/RegisterAllClasses.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int kSteps = 300;
constexpr float kStep = 0.02f;

PhysicsManager* InitializeOnce()
{
    static PhysicsManager* manager = nullptr;
    if (manager != nullptr)
        return manager;
    RegisterAllClasses();
    Object::InitializeAllClasses();
    GetMessageHandler().InitializeMessageIdentifiers();
    Collider::InitializeClass();
    Rigidbody::InitializeClass();
    InitializeMessageHandlers();
    InitializePhysics();
    manager = static_cast<PhysicsManager*>(
        CreateObjectOfClass(PhysicsManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerInContext(kPhysicsManager, manager);
    return manager;
}

// Columns of 10 boxes 1.05 m apart, columns 1.5 m apart on a square grid.
Vector3f BoxPosition(int i, int count)
{
    const int columns = static_cast<int>(std::ceil(count / 10.0));
    const int side = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(columns)))));
    const int column = i / 10;
    return Vector3f(1.5f * (column % side), 0.5f + 1.05f * (i % 10) + 0.05f, 1.5f * (column / side));
}

GameObject* MakeObject(const Vector3f& position, const Vector3f& scale, bool dynamic)
{
    auto* gameObject = static_cast<GameObject*>(
        CreateObjectOfClass(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->ResetDefaults();
    auto add = [&](int classID) {
        auto* component =
            static_cast<Tovak::Component*>(CreateObjectOfClass(classID, 0, kMemBaseObject, kCreateObjectDefault));
        component->ResetDefaults();
        gameObject->AddComponentInternal(*component);
        return component;
    };
    auto* transform = static_cast<Transform*>(add(Transform::GetClassIDStatic()));
    transform->SetLocalTRS(position, Quaternionf(0, 0, 0, 1), scale);
    if (dynamic)
        add(Rigidbody::GetClassIDStatic());
    add(BoxCollider::GetClassIDStatic());
    gameObject->Activate();
    return gameObject;
}

double EngineSecondsPerStep(int count)
{
    PhysicsManager* manager = InitializeOnce();
    std::vector<GameObject*> objects{MakeObject(Vector3f(0, -0.5f, 0), Vector3f(1000, 1, 1000), false)};
    for (int i = 0; i < count; ++i)
        objects.push_back(MakeObject(BoxPosition(i, count), Vector3f(1, 1, 1), true));
    const auto start = std::chrono::steady_clock::now();
    for (int step = 0; step < kSteps; ++step)
        manager->FixedSimulationStep();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        DestroyObjectImmediate(*it, true);
    return seconds / kSteps;
}

// The same scene built directly in Bullet: same world parts, iterations, gravity, masses,
// friction (Bullet multiplies the two, the kit averages), restitution, sleep thresholds.
double BulletSecondsPerStep(int count)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0, -9.81f, 0));
    world.getSolverInfo().m_numIterations = InitializeOnce()->GetSolverIterationCount();
    btBoxShape floorShape(btVector3(500, 0.5f, 500));
    btBoxShape boxShape(btVector3(0.5f, 0.5f, 0.5f));
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    const float friction = std::sqrt(0.6f);
    btRigidBody::btRigidBodyConstructionInfo floorInfo(0, nullptr, &floorShape);
    floorInfo.m_startWorldTransform.setOrigin(btVector3(0, -0.5f, 0));
    floorInfo.m_friction = friction;
    bodies.push_back(std::make_unique<btRigidBody>(floorInfo));
    world.addRigidBody(bodies.back().get());
    btVector3 inertia;
    boxShape.calculateLocalInertia(1.0f, inertia);
    for (int i = 0; i < count; ++i)
    {
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &boxShape, inertia);
        const Vector3f p = BoxPosition(i, count);
        info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
        info.m_friction = friction;
        info.m_restitution = 0.0f;
        info.m_linearDamping = 0.0f;
        info.m_angularDamping = 0.0f;
        info.m_linearSleepingThreshold = 0.15f;
        info.m_angularSleepingThreshold = 0.14f;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
    }
    float sink = 0.0f;
    const auto start = std::chrono::steady_clock::now();
    for (int step = 0; step < kSteps; ++step)
    {
        world.stepSimulation(kStep, 0);
        for (const auto& body : bodies)
            sink += body->getWorldTransform().getOrigin().y();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(sink);
    for (const auto& body : bodies)
        world.removeRigidBody(body.get());
    return seconds / kSteps;
}

// Target: physics_ratio at most 1.3 at every N.
void BM_FallingBoxesAgainstRawBullet(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    double engine = 0.0;
    double raw = 0.0;
    for (auto _ : state)
    {
        engine = EngineSecondsPerStep(count);
        raw = BulletSecondsPerStep(count);
        state.SetIterationTime(engine);
    }
    state.counters["engine_ms_per_step"] = engine * 1e3;
    state.counters["bullet_ms_per_step"] = raw * 1e3;
    state.counters["physics_ratio"] = raw > 0.0 ? engine / raw : 0.0;
}
BENCHMARK(BM_FallingBoxesAgainstRawBullet)->Arg(100)->Arg(1000)->Arg(5000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A body as the write-back walk sees it.
struct DepthBody
{
    int depth;
    bool awake;
    float value = 0.0f;
};

// Target: writeback_ratio at most 0.5: walking depth lists against sorting the awake bodies by
// depth every step.
void BM_WriteBackOrder(benchmark::State& state)
{
    constexpr int kBodies = 1000;
    std::vector<DepthBody> bodies;
    for (int i = 0; i < kBodies; ++i)
        bodies.push_back(DepthBody{(i * 7) % 6, true});
    std::vector<std::vector<DepthBody*>> lists(PhysicsManager::kMaxDepth);
    for (DepthBody& body : bodies)
        lists[body.depth].push_back(&body);
    double walk = 0.0;
    double sort = 0.0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        for (int step = 0; step < 100; ++step)
            for (auto& list : lists)
                for (DepthBody* body : list)
                    if (body->awake)
                        body->value += 1.0f;
        walk = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        for (int step = 0; step < 100; ++step)
        {
            std::vector<DepthBody*> awake;
            for (DepthBody& body : bodies)
                if (body.awake)
                    awake.push_back(&body);
            std::stable_sort(awake.begin(), awake.end(),
                             [](const DepthBody* a, const DepthBody* b) { return a->depth < b->depth; });
            for (DepthBody* body : awake)
                body->value += 1.0f;
        }
        sort = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(bodies.data());
        state.SetIterationTime(walk);
    }
    state.counters["writeback_ratio"] = sort > 0.0 ? walk / sort : 0.0;
}
BENCHMARK(BM_WriteBackOrder)->UseManualTime();
} // namespace

BENCHMARK_MAIN();
