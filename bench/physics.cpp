/*
 * Times parts of the physics engine against a plain reference in the same run and reports the
 * results as counters, mostly as ratios. The cases that need a scene hold a PhysicsWorld, which
 * brings up the kit and the manager, and fill it with activated game objects; those objects must
 * be destroyed before the world goes out of scope. Stepping is compared with raw Bullet, ray casts
 * with a loop over boxes, controller moves with a ray cast, and shared with private mesh cooking.
 * The write-back and stream cases need no scene. Times are set by hand, so setup and teardown stay
 * out of them.
 */
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/RegisterAllClasses.h"
#include "Platform/PhysicsKit/Bullet/BulletPhysicsKit.h"
#include "Platform/PhysicsKit/KitController.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/MemoryStream.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <cmath>
#include <memory>
#include <vector>

#include <time.h>

// This thread's CPU time: a shared machine deschedules long loops more often than short ones.
double ThreadSeconds()
{
    timespec now{};
    // The clock's zero point is arbitrary, so only differences between two calls mean anything.
    // Work done on other threads would not show up in it.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

namespace
{
constexpr int kSteps = 300;
// Passed to raw Bullet only; the engine's FixedSimulationStep takes no step argument. Changing
// this alone would make the two sides simulate different spans. On the Bullet side 300 steps of
// 0.02 s make 6 simulated seconds.
constexpr float kStep = 0.02f;

void RegisterClassesOnce()
{
    // Registration is global to the process while worlds come and go, so the later worlds return
    // early here.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // The calls go from registering the classes, through their initialisation and the message
    // identifiers, to the message handlers at the end. Keep that order when adding a class.
    RegisterAllClasses();
    Object::InitializeAllClasses();
    GetMessageHandler().InitializeMessageIdentifiers();
    Collider::InitializeClass();
    MeshCollider::InitializeClass();
    Rigidbody::InitializeClass();
    InitializeMessageHandlers();
}

// A fresh kit, scene and physics manager for one case, released at its end: what one case leaves
// in the scene (broadphase trees, pair caches, controller state) must not weigh on the next.
struct PhysicsWorld
{
    // Owned by this struct: made in the constructor and destroyed in the destructor.
    PhysicsManager* manager = nullptr;

    // Builds from the bottom up: classes, then the kit, then the manager, which is put into the
    // context last. Objects may be made only after this has finished.
    PhysicsWorld()
    {
        RegisterClassesOnce();
        InitializePhysics();
        manager = static_cast<PhysicsManager*>(
            CreateObjectOfClass(PhysicsManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerInContext(kPhysicsManager, manager);
    }
    ~PhysicsWorld()
    {
        // The context lets go of the manager before it is destroyed, so the slot never holds a
        // dangling pointer. The kit goes last, the reverse of the constructor.
        SetManagerInContext(kPhysicsManager, nullptr);
        DestroySingleObject(manager);
        CleanupPhysics();
    }
    // A copy would destroy the same manager and clean up the kit a second time.
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;
};

// Columns of 10 boxes 1.05 m apart, columns 1.5 m apart on a square grid.
Vector3f BoxPosition(int i, int count)
{
    // With count 100 there are 10 columns and side is ceil(sqrt(10)) = 4. Box 57 is then in column
    // 5 at height 7: x = 1.5 * (5 % 4) = 1.5, y = 0.5 + 7.35 + 0.05 = 7.9, z = 1.5 * (5 / 4) =
    // 1.5.
    const int columns = static_cast<int>(std::ceil(count / 10.0));
    // The lower bound of 1 keeps the modulo and the division below from dividing by zero when
    // count is 0.
    const int side = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(columns)))));
    const int column = i / 10;
    // The lowest box has its centre at 0.55, so its underside hangs 0.05 above the floor's top at
    // y = 0. The same gap separates the boxes of a column, so all of them start out falling.
    return Vector3f(1.5f * (column % side), 0.5f + 1.05f * (i % 10) + 0.05f, 1.5f * (column / side));
}

// Builds a box from a transform, a body if dynamic, and a collider. The scale serves as the box's
// size, which the brute-force bounds in the ray case rely on. The caller owns the result and has
// to destroy it while the physics world still exists.
GameObject* MakeObject(const Vector3f& position, const Vector3f& scale, bool dynamic)
{
    auto* gameObject = static_cast<GameObject*>(
        CreateObjectOfClass(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->ResetDefaults();
    // Creates a component, resets it to its defaults and attaches it. Values set by the caller
    // must come after this, or the reset would overwrite them.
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
    {
        // Raw Bullet's bodies are undamped; the default angular drag would make the two worlds
        // part ways (stacks that stand in one topple in the other), and the ratio would compare
        // two different simulations. With it at 0 both step alike, the kit's damping pass included.
        static_cast<Rigidbody*>(add(Rigidbody::GetClassIDStatic()))->SetAngularDrag(0.0f);
    }
    add(BoxCollider::GetClassIDStatic());
    // Activated last, when the transform, the optional body and the collider are all attached and
    // set.
    gameObject->Activate();
    return gameObject;
}

double EngineSecondsPerStep(int count)
{
    // Declared first, so it is destroyed last, after the objects made in it.
    PhysicsWorld physics;
    PhysicsManager* manager = physics.manager;
    // The floor is 1 thick and centred at -0.5, which puts its top at y = 0. It has no body and
    // stays put.
    std::vector<GameObject*> objects{MakeObject(Vector3f(0, -0.5f, 0), Vector3f(1000, 1, 1000), false)};
    for (int i = 0; i < count; ++i)
        objects.push_back(MakeObject(BoxPosition(i, count), Vector3f(1, 1, 1), true));
    // The kit makes its world on the first step; raw Bullet's is made before its clock starts too.
    if (auto* scene = dynamic_cast<BulletScene*>(GetPhysicsScene()))
        scene->GetWorld();
    // Both sides in this thread's CPU time: the steps run on it alone.
    const double start = ThreadSeconds();
    for (int step = 0; step < kSteps; ++step)
        manager->FixedSimulationStep();
    const double seconds = ThreadSeconds() - start;
    // Teardown starts after the clock has been read and runs from the newest object back to the
    // floor.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        DestroyObjectImmediate(*it, true);
    return seconds / kSteps;
}

// The same scene built directly in Bullet: same world parts, iterations, gravity, masses,
// friction (Bullet multiplies the two, the kit averages), restitution, sleep thresholds.
double BulletSecondsPerStep(int count, int solverIterations)
{
    // The world keeps pointers to the dispatcher, broadphase, solver and configuration, so they
    // are declared before it and outlive it. The same holds for the shapes and the bodies that use
    // them.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0, -9.81f, 0));
    world.getSolverInfo().m_numIterations = solverIterations;
    // Bullet takes half extents: 500, 0.5, 500 is the engine's floor of 1000 x 1 x 1000, and 0.5 a
    // side is its unit box.
    btBoxShape floorShape(btVector3(500, 0.5f, 500));
    btBoxShape boxShape(btVector3(0.5f, 0.5f, 0.5f));
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    // Two touching surfaces give sqrt(0.6) * sqrt(0.6) = 0.6 here, the same as the average of 0.6
    // and 0.6 on the kit's side.
    const float friction = std::sqrt(0.6f);
    // A mass of 0 makes the body static in Bullet.
    btRigidBody::btRigidBodyConstructionInfo floorInfo(0, nullptr, &floorShape);
    floorInfo.m_startWorldTransform.setOrigin(btVector3(0, -0.5f, 0));
    floorInfo.m_friction = friction;
    bodies.push_back(std::make_unique<btRigidBody>(floorInfo));
    world.addRigidBody(bodies.back().get());
    btVector3 inertia;
    // Every box has the same shape and mass, so one inertia serves them all.
    boxShape.calculateLocalInertia(1.0f, inertia);
    for (int i = 0; i < count; ++i)
    {
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &boxShape, inertia);
        const Vector3f p = BoxPosition(i, count);
        info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
        info.m_friction = friction;
        info.m_restitution = 0.0f;
        info.m_linearDamping = 0.0f;
        // Has to match the angular drag of 0 that MakeObject sets on the engine's bodies.
        info.m_angularDamping = 0.0f;
        info.m_linearSleepingThreshold = 0.15f;
        info.m_angularSleepingThreshold = 0.14f;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
    }
    float sink = 0.0f;
    const double start = ThreadSeconds();
    for (int step = 0; step < kSteps; ++step)
    {
        // With 0 substeps Bullet advances by exactly the time given, in one step, without its
        // internal accumulator or interpolation. Each call is therefore one full simulation step.
        world.stepSimulation(kStep, 0);
        for (const auto& body : bodies)
            sink += body->getWorldTransform().getOrigin().y();
    }
    const double seconds = ThreadSeconds() - start;
    // Uses the summed heights, so that the compiler cannot drop the loop that reads the
    // transforms.
    benchmark::DoNotOptimize(sink);
    // The bodies are declared after the world and so are freed before it; they have to leave it
    // first, or the world would keep pointers to freed bodies.
    for (const auto& body : bodies)
        world.removeRigidBody(body.get());
    return seconds / kSteps;
}

// Target: physics_ratio at most 1.3 at every N.
void BM_FallingBoxesAgainstRawBullet(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    // The manager's default, read from a manager of its own before either world is built.
    const int solverIterations = PhysicsWorld().manager->GetSolverIterationCount();
    double engine = 0.0;
    double raw = 0.0;
    for (auto _ : state)
    {
        engine = EngineSecondsPerStep(count);
        raw = BulletSecondsPerStep(count, solverIterations);
        // Only the engine's time per step becomes the reported time. Raw Bullet's share shows in
        // the counters alone.
        state.SetIterationTime(engine);
    }
    state.counters["engine_ms_per_step"] = engine * 1e3;
    state.counters["bullet_ms_per_step"] = raw * 1e3;
    state.counters["physics_ratio"] = raw > 0.0 ? engine / raw : 0.0;
}
// One iteration is enough, as each already averages 300 steps on both sides.
BENCHMARK(BM_FallingBoxesAgainstRawBullet)->Arg(100)->Arg(1000)->Arg(5000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A body as the write-back walk sees it.
struct DepthBody
{
    // Used as an index into the depth lists, so it must stay below PhysicsManager::kMaxDepth.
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
    // 7 leaves 1 when divided by 6, so the depths run 0, 1, 2, 3, 4, 5, 0 and so on: neighbours in
    // the array differ in depth, and the sort has real work to do.
    for (int i = 0; i < kBodies; ++i)
        bodies.push_back(DepthBody{(i * 7) % 6, true});
    // The lists point into bodies, so they are filled only once it is complete; a later push_back
    // could move the elements and leave the pointers dangling.
    std::vector<std::vector<DepthBody*>> lists(PhysicsManager::kMaxDepth);
    for (DepthBody& body : bodies)
        lists[body.depth].push_back(&body);
    double walk = 0.0;
    double sort = 0.0;
    for (auto _ : state)
    {
        // Both sides add 1 to the same 1000 bodies 100 times, so the difference lies in how the
        // order is found.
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
            // Made anew in every step, so its allocations count towards the sorting side.
            std::vector<DepthBody*> awake;
            for (DepthBody& body : bodies)
                if (body.awake)
                    awake.push_back(&body);
            // Being stable, the sort keeps bodies of equal depth in array order, which is also the
            // order inside each depth list. Both sides thus visit the bodies in the same sequence.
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

// A fixed sequence of numbers in [0, 1).
struct Sequence
{
    // The whole state of the sequence: each new object starts from the same value and repeats the
    // same numbers, so scenes are comparable between runs.
    uint32_t state = 12345u;
    float Next()
    {
        // Unsigned arithmetic wraps at 32 bits by definition, and the sequence relies on that.
        state = state * 1664525u + 1013904223u;
        // Keeps the upper 24 bits, which a float holds exactly. The largest result is (2^24 - 1) /
        // 2^24, so rounding can never produce 1.
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    }
};

struct BoxBounds
{
    Vector3f min;
    Vector3f max;
};

// The nearest entry distance of the ray into the box, or +infinity.
float RayEntry(const Ray& ray, const BoxBounds& box)
{
    // Clips the ray against the three pairs of planes and keeps the overlap. Starting at 0 makes a
    // ray that begins inside the box answer 0 and drops boxes behind it: an x range of -3 to -2
    // seen from 0 along +x gives leave = -2, less than enter.
    float enter = 0.0f;
    float leave = std::numeric_limits<float>::max();
    const float origin[3] = {ray.GetOrigin().x, ray.GetOrigin().y, ray.GetOrigin().z};
    const float direction[3] = {ray.GetDirection().x, ray.GetDirection().y, ray.GetDirection().z};
    const float lo[3] = {box.min.x, box.min.y, box.min.z};
    const float hi[3] = {box.max.x, box.max.y, box.max.z};
    for (int i = 0; i < 3; ++i)
    {
        const float o = origin[i];
        const float d = direction[i];
        // A ray parallel to the planes never crosses them, and dividing by 0 would spoil the
        // comparisons. It misses if it starts outside the pair; otherwise this axis sets no limit.
        if (d == 0.0f)
        {
            if (o < lo[i] || o > hi[i])
                return std::numeric_limits<float>::infinity();
            continue;
        }
        float t0 = (lo[i] - o) / d;
        float t1 = (hi[i] - o) / d;
        // A negative direction meets the far plane first: from 5 along -1, planes at 2 and 3 give
        // t0 = 3 and t1 = 2, which are swapped to 2 and 3.
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave)
            return std::numeric_limits<float>::infinity();
    }
    return enter;
}

// 1000 static boxes and 10000 rays: the closest-hit and all-hits queries against a loop that
// tests every ray against every box's world bounds. Target: raycast_speedup at least 10;
// raycastall_ratio is RaycastAll's time over Raycast's.
void BM_RaycastAgainstBruteForce(benchmark::State& state)
{
    constexpr int kBoxes = 1000;
    constexpr int kRays = 10000;
    constexpr float kExtent = 100.0f;
    PhysicsWorld physics;
    PhysicsManager* manager = physics.manager;
    Sequence random;
    std::vector<GameObject*> objects;
    std::vector<BoxBounds> bounds;
    for (int i = 0; i < kBoxes; ++i)
    {
        const Vector3f position(random.Next() * kExtent, random.Next() * kExtent, random.Next() * kExtent);
        // Each side is between 0.5 and 2 long.
        const Vector3f size(0.5f + 1.5f * random.Next(), 0.5f + 1.5f * random.Next(), 0.5f + 1.5f * random.Next());
        objects.push_back(MakeObject(position, size, false));
        // The boxes are not rotated, so half the size on either side of the position gives the
        // exact world bounds.
        bounds.push_back(BoxBounds{position - size * 0.5f, position + size * 0.5f});
    }
    std::vector<Ray> rays;
    for (int i = 0; i < kRays; ++i)
    {
        const Vector3f origin(random.Next() * kExtent, random.Next() * kExtent, random.Next() * kExtent);
        const Vector3f direction(random.Next() - 0.5f, random.Next() - 0.5f, random.Next() - 0.5f);
        // With unit length, the values RayEntry returns are distances.
        rays.emplace_back(origin, NormalizeVector3(direction));
    }
    double query = 0.0;
    double all = 0.0;
    double brute = 0.0;
    int hits = 0;
    int bruteHits = 0;
    // The best of a few rounds: the machine is shared.
    auto best = [](double& slot, double seconds) { slot = slot == 0.0 ? seconds : std::min(slot, seconds); };
    RaycastHit hit;
    // The first query also settles the broadphase after the insertions.
    manager->Raycast(rays[0], std::numeric_limits<float>::infinity(), hit, 0xffffffffu);
    for (auto _ : state)
    {
        for (int round = 0; round < 3; ++round)
        {
            // Reset in each round, so that the count reported at the end is that of a single pass
            // over the rays.
            hits = 0;
            auto start = std::chrono::steady_clock::now();
            for (const Ray& ray : rays)
                hits += manager->Raycast(ray, std::numeric_limits<float>::infinity(), hit, 0xffffffffu) ? 1 : 0;
            best(query, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            size_t found = 0;
            start = std::chrono::steady_clock::now();
            for (const Ray& ray : rays)
                found += manager->RaycastAll(ray, std::numeric_limits<float>::infinity(), 0xffffffffu).size();
            best(all, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            // Uses the number of hits found, so that the RaycastAll calls cannot be optimised
            // away.
            benchmark::DoNotOptimize(found);
            bruteHits = 0;
            start = std::chrono::steady_clock::now();
            for (const Ray& ray : rays)
            {
                // Stays infinite if no box is met, which is how a miss is told apart below.
                float nearest = std::numeric_limits<float>::infinity();
                for (const BoxBounds& box : bounds)
                    nearest = std::min(nearest, RayEntry(ray, box));
                bruteHits += nearest < std::numeric_limits<float>::infinity() ? 1 : 0;
            }
            best(brute, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        state.SetIterationTime(query);
    }
    // The times cover all 10000 rays: 0.01 s / 10000 * 1e6 is 1 microsecond per ray.
    state.counters["raycast_us"] = query / kRays * 1e6;
    state.counters["raycastall_us"] = all / kRays * 1e6;
    state.counters["bruteforce_us"] = brute / kRays * 1e6;
    state.counters["raycast_speedup"] = query > 0.0 ? brute / query : 0.0;
    state.counters["raycastall_ratio"] = query > 0.0 ? all / query : 0.0;
    // Both hit counts are published so that a reader can see whether the two methods agree. The
    // brute-force loop counts a ray starting inside a box as a hit.
    state.counters["hits"] = hits;
    state.counters["bruteforce_hits"] = bruteHits;
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        DestroyObjectImmediate(*it, true);
}
BENCHMARK(BM_RaycastAgainstBruteForce)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A controller sliding along a wall among 200 static boxes against one ray cast in the same
// scene. move_ratio is a move's time over a ray's; sweeps_per_move counts the kit's sweeps.
void BM_ControllerMoveAgainstRaycast(benchmark::State& state)
{
    PhysicsWorld physics;
    PhysicsManager* manager = physics.manager;
    std::vector<GameObject*> objects{MakeObject(Vector3f(0, -0.5f, 0), Vector3f(1000, 1, 1000), false)};
    // A wall along z at x = 1.5, and 200 boxes in a grid beside the walk.
    objects.push_back(MakeObject(Vector3f(2, 2, 50), Vector3f(1, 4, 120), false));
    // Ten boxes across, from x = -3 to -21, and twenty deep, from z = 0 to 38, all on the far side
    // of the walk from the wall.
    for (int i = 0; i < 200; ++i)
        objects.push_back(MakeObject(Vector3f(-3.0f - 2.0f * (i % 10), 0.5f, 2.0f * (i / 10)), Vector3f(1, 1, 1), false));
    auto* player = static_cast<GameObject*>(
        CreateObjectOfClass(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    player->ResetDefaults();
    auto* transform = static_cast<Transform*>(
        CreateObjectOfClass(Transform::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    transform->ResetDefaults();
    player->AddComponentInternal(*transform);
    transform->SetPosition(Vector3f(0, 1.1f, 0));
    auto* controller = static_cast<CharacterController*>(
        CreateObjectOfClass(CharacterController::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    controller->ResetDefaults();
    player->AddComponentInternal(*controller);
    // With this radius the wall's face at x = 1.5 stops the centre near x = 1, about 50 moves of
    // 0.02 from the start. The rest of the 2000 moves slide.
    controller->SetRadius(0.5f);
    player->Activate();
    constexpr int kMoves = 2000;
    // Down a column of the grid: the ray meets the first box.
    const Ray ray(Vector3f(-3, 0.5f, -5), Vector3f(0, 0, 1));
    // Infinity lets the first round's time win the minimum.
    double move = std::numeric_limits<double>::infinity();
    double cast = std::numeric_limits<double>::infinity();
    double sweeps = 0.0;
    RaycastHit hit;
    for (auto _ : state)
    {
        for (int round = 0; round < 3; ++round)
        {
            // Back to the start, so each round repeats the same approach and slide instead of
            // going on from where the last one ended.
            controller->GetTransform().SetPosition(Vector3f(0, 1.1f, 0));
            // Null if the controller is backed by another kind of kit object; sweeps_per_move then
            // stays 0 and the timing still works.
            auto* kit = dynamic_cast<KitController*>(controller->GetKitController());
            const uint64_t before = kit != nullptr ? kit->GetSweepCount() : 0;
            auto start = std::chrono::steady_clock::now();
            // The z steps add up to at most 40, while the wall reaches z = 110, so the controller
            // does not run off its end.
            for (int i = 0; i < kMoves; ++i)
                controller->Move(Vector3f(0.02f, -0.01f, 0.02f));
            move = std::min(move, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            // The count only grows during the moves, so the difference belongs to this round: 6000
            // sweeps over 2000 moves would give 3.
            if (kit != nullptr)
                sweeps = static_cast<double>(kit->GetSweepCount() - before) / kMoves;
            int hits = 0;
            start = std::chrono::steady_clock::now();
            for (int i = 0; i < kMoves; ++i)
                hits += manager->Raycast(ray, std::numeric_limits<float>::infinity(), hit, 0xffffffffu) ? 1 : 0;
            cast = std::min(cast, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            benchmark::DoNotOptimize(hits);
        }
        state.SetIterationTime(move);
    }
    state.counters["move_us"] = move / kMoves * 1e6;
    state.counters["raycast_us"] = cast / kMoves * 1e6;
    state.counters["move_ratio"] = cast > 0.0 ? move / cast : 0.0;
    state.counters["sweeps_per_move"] = sweeps;
    // Reads the flags left by the last move. A 0 here means that the timed moves did not end
    // against the wall, and move_ratio then describes another situation.
    state.counters["slid_along_wall"] = controller->GetCollisionFlags() & kCollisionSides ? 1 : 0;
    DestroyObjectImmediate(player, true);
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        DestroyObjectImmediate(*it, true);
}
BENCHMARK(BM_ControllerMoveAgainstRaycast)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

// A grid of 25 x 40 quads: 2000 triangles.
Mesh* GridMesh()
{
    // The grid has 26 * 41 = 1066 points, which fits the 16-bit indices.
    constexpr int kColumns = 25;
    constexpr int kRows = 40;
    std::vector<Vector3f> points;
    // Both bounds are inclusive, as n quads in a row need n + 1 points. The heights run from 0 to
    // 0.4 in a repeating pattern, so the surface is not flat.
    for (int z = 0; z <= kRows; ++z)
        for (int x = 0; x <= kColumns; ++x)
            points.push_back(Vector3f(static_cast<float>(x), 0.1f * static_cast<float>((x * 7 + z * 3) % 5), static_cast<float>(z)));
    std::vector<uint16_t> triangles;
    for (int z = 0; z < kRows; ++z)
        for (int x = 0; x < kColumns; ++x)
        {
            // Index of a corner of the current quad; a row holds 26 points. The first quad has
            // corners 0, 26, 27 and 1, and becomes the triangles 0, 26, 27 and 0, 27, 1.
            const auto at = [&](int dx, int dz) { return static_cast<uint16_t>((z + dz) * (kColumns + 1) + x + dx); };
            triangles.insert(triangles.end(), {at(0, 0), at(0, 1), at(1, 1), at(0, 0), at(1, 1), at(1, 0)});
        }
    auto* mesh = static_cast<Mesh*>(CreateObjectOfClass(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->ResetDefaults();
    mesh->SetVertices(points.data(), static_cast<uint32_t>(points.size()));
    mesh->SetTrianglesU16(triangles.data(), static_cast<uint32_t>(triangles.size()), 0, false);
    // The caller owns the mesh and must keep it until the colliders using it are gone.
    return mesh;
}

// Seconds per mesh collider after the first, 100 of them on the mesh under the scale.
double SecondsPerMeshCollider(Mesh& mesh, const Vector3f& scale)
{
    constexpr int kColliders = 100;
    std::vector<GameObject*> objects;
    double seconds = 0.0;
    for (int i = 0; i < kColliders; ++i)
    {
        auto* gameObject = static_cast<GameObject*>(
            CreateObjectOfClass(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->ResetDefaults();
        auto* transform = static_cast<Transform*>(
            CreateObjectOfClass(Transform::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        transform->ResetDefaults();
        gameObject->AddComponentInternal(*transform);
        transform->SetLocalTRS(Vector3f(0, 0, 50.0f * i), Quaternionf(0, 0, 0, 1), scale);
        auto* collider = static_cast<MeshCollider*>(
            CreateObjectOfClass(MeshCollider::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        collider->ResetDefaults();
        // The mesh is set before activation, so the cost of building the collision shape falls
        // into the timed call.
        collider->SetSharedMesh(&mesh);
        gameObject->AddComponentInternal(*collider);
        // Only the activation is timed; creating and filling the objects is not.
        const auto start = std::chrono::steady_clock::now();
        gameObject->Activate();
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The first collider is left out, as it may have to cook the data that the unscaled ones
        // after it share. The mean is therefore taken over 99.
        if (i > 0)
            seconds += took;
        objects.push_back(gameObject);
    }
    // All colliders are gone before the function returns, so the next scale starts in an empty
    // scene.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        DestroyObjectImmediate(*it, true);
    return seconds / (kColliders - 1);
}

// Target: mesh_collider_ratio at least 50: unscaled colliders share the mesh's cooked data,
// scaled ones cook their own.
void BM_SharedAgainstPrivateMeshCooking(benchmark::State& state)
{
    PhysicsWorld physics;
    // One mesh serves both measurements, and is destroyed after them but before the physics world.
    Mesh* mesh = GridMesh();
    double shared = 0.0;
    double scaled = 0.0;
    for (auto _ : state)
    {
        shared = SecondsPerMeshCollider(*mesh, Vector3f(1, 1, 1));
        scaled = SecondsPerMeshCollider(*mesh, Vector3f(2, 2, 2));
        state.SetIterationTime(shared);
    }
    DestroyObjectImmediate(mesh, true);
    state.counters["shared_us"] = shared * 1e6;
    state.counters["scaled_us"] = scaled * 1e6;
    state.counters["mesh_collider_ratio"] = shared > 0.0 ? scaled / shared : 0.0;
}
BENCHMARK(BM_SharedAgainstPrivateMeshCooking)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);


// The best of a few runs, in CPU time.
double SecondsToWrite(uint32_t total, uint32_t store, MemoryStream::Growth growth)
{
    // A single store's worth of filler, written again and again; its content does not affect the
    // timing.
    std::vector<uint8_t> source(store, 0x5a);
    double best = 0.0;
    for (int run = 0; run < 5; ++run)
    {
        const double start = ThreadSeconds();
        // A new stream with no buffer in every run, so that each run pays for the whole growth.
        MemoryStream stream(nullptr, 0);
        stream.SetGrowth(growth);
        // Writes whole stores only: 4194304 bytes in stores of 12 make 349525 stores, and the last
        // 4 bytes are left out.
        for (uint32_t written = 0; written + store <= total; written += store)
            stream.storeBuffer(source.data(), store);
        benchmark::DoNotOptimize(stream.GetBuffer());
        // Read before the stream goes out of scope, so freeing its buffer is not counted.
        const double seconds = ThreadSeconds() - start;
        best = run == 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

// Target: stream_ratio at most 4: 4 MB in 12-byte stores against one 4 MB store. The fixed
// +4096 growth is reported beside it (fixed_step_ratio).
void BM_CookingStreamGrowth(benchmark::State& state)
{
    constexpr uint32_t kTotal = 4u << 20;
    double small = 0.0;
    double one = 0.0;
    double fixed = 0.0;
    for (auto _ : state)
    {
        small = SecondsToWrite(kTotal, 12, MemoryStream::Growth::kDoubling);
        // The reference: the same amount in a single store, so hardly any time goes into growing
        // or into call overhead.
        one = SecondsToWrite(kTotal, kTotal, MemoryStream::Growth::kDoubling);
        fixed = SecondsToWrite(kTotal, 12, MemoryStream::Growth::kFixedStep);
        state.SetIterationTime(small);
    }
    state.counters["small_stores_ms"] = small * 1e3;
    state.counters["one_store_ms"] = one * 1e3;
    state.counters["stream_ratio"] = one > 0.0 ? small / one : 0.0;
    // Divided by the same single store as stream_ratio, so the two growth rules can be compared
    // directly.
    state.counters["fixed_step_ratio"] = one > 0.0 ? fixed / one : 0.0;
}
BENCHMARK(BM_CookingStreamGrowth)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
