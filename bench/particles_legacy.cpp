// The legacy particles' costs, each against a baseline timed in the same iterations:
// (a) the sorted billboard's order for 16250 particles, nearly sorted (1 % swapped) and reversed
//     (a camera turn of 180°), against std::stable_sort of the same keys with the same swaps
//     ("sort_over_stable"; 3 or less for the nearly sorted case);
// (b) an emitter and animator frame over 16250 particles against the modular system with
//     equivalent velocity, force and colour modules ("legacy_over_modular"; 1.5 or less);
// (c) the world collider over 16250 moving particles against the same rays cast directly through
//     PhysicsManager::Raycast on the Bullet kit ("collider_over_raycast"; 1.3 or less).
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ForceModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "tests/TestSupport/TestObjects.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kCount = kMaxLegacyParticles;
constexpr float kFrame = 1.0f / 30.0f;

// The two durations are tick counts of one clock, so the unit cancels: 300 ticks over 200 give
// 1.5. An empty baseline gives 0.0 instead of a division by zero, so a ratio of 0 in the output
// means nothing was measured, not a fast engine.
double Ratio(Clock::duration over, Clock::duration base)
{
    return base.count() > 0 ? static_cast<double>(over.count()) / static_cast<double>(base.count()) : 0.0;
}

// Cases (b) and (c) both call this, and the library may enter each case several times while it
// settles the iteration count. The static flag makes every call after the first return at once, so
// the class registration and the time manager last for the whole process, unlike the physics
// set-up, which (c) makes and removes on each run.
void InitializeOnce()
{
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    EnsureObjectModelInitialized();
    GetMessageHandler().InitializeMessageIdentifiers();
    CallClassInitFunctions();
    InitializeMessageHandlers();
    SetManagerInContext(kTimeManager, NewTestObject<TimeManager>());
}

// (a) Keys ascending with 1 % of neighbours swapped, or descending.
void BM_LegacySortedBillboard(benchmark::State& state)
{
    const bool reversed = state.range(0) != 0;
    std::mt19937 random(11);
    std::vector<float> keys(kCount);
    // Reversed keys run from kCount down to 1, the others from 0 up to kCount - 1. Whole numbers
    // of this size are exact in a float, so no two keys are equal, and the swaps below only
    // permute them.
    for (int i = 0; i < kCount; ++i)
        keys[static_cast<std::size_t>(i)] = reversed ? static_cast<float>(kCount - i) : static_cast<float>(i);
    if (!reversed)
        for (int s = 0; s < kCount / 100; ++s)
        {
            // The remainder is at most kCount - 2, so at + 1 stays inside the array. With 16250
            // keys the loop makes 162 swaps; draws may overlap, which can carry a key more than
            // one place or undo an earlier swap.
            const std::size_t at = random() % (kCount - 1);
            std::swap(keys[at], keys[at + 1]);
        }
    std::vector<Particle> original(kCount);
    for (int i = 0; i < kCount; ++i)
        original[static_cast<std::size_t>(i)].position = Vector3f(static_cast<float>(i), 0, keys[static_cast<std::size_t>(i)]);
    std::vector<Particle> particles;
    std::vector<float> sortKeys, stableKeys;
    Clock::duration engine{}, plain{};
    for (auto _ : state)
    {
        // Both sorts work in place, so each iteration starts again from the untouched arrays.
        // Without these copies every iteration after the first would time input that is already
        // sorted. They stand before the first clock reading and count for neither side.
        particles = original;
        sortKeys = keys;
        stableKeys = keys;
        Clock::time_point start = Clock::now();
        // This side moves whole particles along with their keys, while the baseline moves bare
        // floats, so the ratio includes the cost of carrying the particles.
        SortLegacyParticlesByKey(particles.data(), sortKeys.data(), kCount);
        // Makes the compiler assume that memory is read here, so the sort's writes have to be done
        // before the clock is read again.
        benchmark::ClobberMemory();
        engine += Clock::now() - start;
        start = Clock::now();
        std::stable_sort(stableKeys.begin(), stableKeys.end());
        benchmark::ClobberMemory();
        plain += Clock::now() - start;
    }
    // Checks the last iteration's result. Distinct keys have just one ascending order, and they
    // are moved rather than computed, so exact comparison of floats is right here.
    if (sortKeys != stableKeys)
        state.SkipWithError("the orders differ");
    const double iterations = static_cast<double>(state.iterations());
    state.counters["engine_us"] = std::chrono::duration<double, std::micro>(engine).count() / iterations;
    state.counters["stable_sort_us"] = std::chrono::duration<double, std::micro>(plain).count() / iterations;
    state.counters["sort_over_stable"] = Ratio(engine, plain);
}
// The library's own time column covers the whole loop body, with the copies and both sorts; the
// two sides are told apart only in the counters.
BENCHMARK(BM_LegacySortedBillboard)->ArgName("reversed")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// (b) Full arrays at steady state: energy long enough that nothing dies during the run, the
// legacy set emitting nothing more, the modular system likewise.
void BM_LegacyEmitterAnimator(benchmark::State& state)
{
    InitializeOnce();
    Tovak::GameObject* legacyObject =
        CreateGameObject("legacy", "Transform", "EllipsoidParticleEmitter", "ParticleAnimator", nullptr);
    auto* emitter = legacyObject->QueryComponent<EllipsoidParticleEmitter>();
    emitter->SetEmit(false);
    auto* animator = legacyObject->QueryComponent<ParticleAnimator>();
    animator->m_Force = Vector3f(0, -1, 0);
    std::vector<ScriptParticle> records(kCount);
    std::vector<ParticleSystemParticle> modularRecords(kCount);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int i = 0; i < kCount; ++i)
    {
        ScriptParticle& r = records[static_cast<std::size_t>(i)];
        r.position = Vector3f(unit(random), unit(random), unit(random));
        r.velocity = Vector3f(unit(random), unit(random), unit(random));
        r.size = 0.1f;
        r.rotation = r.angularVelocity = 0.0f;
        // At 1/30 taken off each frame, this lasts for millions of frames.
        r.energy = r.startEnergy = 1e6f;
        r.color = ColorRGBAf(1, 1, 1, 1);
        ParticleSystemParticle& m = modularRecords[static_cast<std::size_t>(i)];
        // Clears the whole record first, so the fields not assigned below hold their defaults.
        m = ParticleSystemParticle{};
        // Position and velocity are copied, not drawn again, so both systems start from the same
        // particles.
        m.position = r.position;
        m.velocity = r.velocity;
        m.axisOfRotation = Vector3f(0, 1, 0);
        m.size = 0.1f;
        m.color = ColorRGBA32(255, 255, 255, 255);
        m.lifetime = m.startLifetime = 1e6f;
    }
    emitter->WriteParticles(records.data(), kCount);

    Tovak::GameObject* modularObject = CreateGameObject("modular", "Transform", "ParticleSystem", nullptr);
    auto* system = modularObject->QueryComponent<ParticleSystem>();
    system->GetEmissionModule().SetEnabled(false);
    system->GetShapeModule().SetEnabled(false);
    // The limit is set before SetParticles so that it is not below the number of particles
    // written.
    system->GetInitialModule().SetMaxNumParticles(kCount);
    system->GetVelocityModule().SetEnabled(true);
    system->GetForceModule().SetEnabled(true);
    system->GetColorModule().SetEnabled(true);
    system->SetParticles(modularRecords.data(), kCount);
    system->GetState().playing = true;
    // UpdateSystems is handed the active list below, so the system has to be in it to be updated
    // at all.
    system->AddToActiveList();
    ParticleSystem::SystemList& list = ParticleSystem::GetActiveList();

    Clock::duration legacy{}, modular{};
    for (auto _ : state)
    {
        Clock::time_point start = Clock::now();
        // The particles are not reset between iterations: each frame goes on from the one before,
        // on both sides with the same time step.
        emitter->UpdateParticleSystem(kFrame);
        legacy += Clock::now() - start;
        start = Clock::now();
        ParticleSystem::UpdateSystems(list, kFrame, false, nullptr);
        modular += Clock::now() - start;
    }
    // A lost particle would make one side's work smaller and the ratio meaningless. The run is
    // marked as failed but goes on, so the objects below are still destroyed.
    if (emitter->GetParticleCount() != kCount || system->GetParticleCount() != kCount)
        state.SkipWithError("particles died during the run");
    const double iterations = static_cast<double>(state.iterations());
    state.counters["legacy_us"] = std::chrono::duration<double, std::micro>(legacy).count() / iterations;
    state.counters["modular_us"] = std::chrono::duration<double, std::micro>(modular).count() / iterations;
    state.counters["legacy_over_modular"] = Ratio(legacy, modular);
    DestroyObjectImmediate(legacyObject);
    DestroyObjectImmediate(modularObject);
}
BENCHMARK(BM_LegacyEmitterAnimator)->Unit(benchmark::kMicrosecond);

// (c) Particles over a floor of boxes, moving a little each frame; half of the rays hit.
void BM_WorldParticleCollider(benchmark::State& state)
{
    InitializeOnce();
    InitializePhysics();
    auto* manager = static_cast<PhysicsManager*>(
        CreateObjectOfClass(PhysicsManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    // The manager is in the context before the floor and its collider are created; the teardown at
    // the end goes the other way round.
    SetManagerInContext(kPhysicsManager, manager);
    Tovak::GameObject* floor = CreateGameObject("floor", "Transform", "BoxCollider", nullptr);
    // The top at 0.5 fits a unit box centred on the origin, so this scale reaches 10 to each side
    // in x and z. The particles stay within 9, so no ray passes the edge.
    floor->QueryComponent<Transform>()->SetLocalScale(Vector3f(20, 1, 20));
    Tovak::GameObject* legacyObject =
        CreateGameObject("legacy", "Transform", "EllipsoidParticleEmitter", "WorldParticleCollider", nullptr);
    auto* emitter = legacyObject->QueryComponent<EllipsoidParticleEmitter>();
    emitter->SetEmit(false);
    auto* collider = legacyObject->QueryComponent<WorldParticleCollider>();
    collider->m_BounceFactor = 1.0f;

    std::mt19937 random(3);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<ScriptParticle> records(kCount);
    for (ScriptParticle& r : records)
    {
        // Just above the top (0.5) or well above it, moving down: about half the steps hit. A ray
        // runs from one step back to half a size past the particle, so the low ones must sit
        // within half a size of the top to reach it.
        r.position = Vector3f(unit(random) * 9.0f, unit(random) > 0.0f ? 0.504f : 3.0f, unit(random) * 9.0f);
        r.velocity = Vector3f(0, -1.0f, 0);
        r.size = 0.02f;
        r.rotation = r.angularVelocity = 0.0f;
        r.energy = r.startEnergy = 1e6f;
        r.color = ColorRGBAf(1, 1, 1, 1);
    }
    // The direct rays use the collider's own layer mask, so both sides test against the same
    // layers.
    const std::uint32_t mask = collider->m_CollidesWith;
    // The first query settles the broadphase after the insertion.
    RaycastHit settle;
    manager->Raycast(Ray(Vector3f(0, 5, 0), Vector3f(0, -1, 0)), 10.0f, settle, mask);
    Clock::duration engine{}, plain{};
    int hits = 0;
    for (auto _ : state)
    {
        // Puts the starting particles back outside the timing, because the collider is handed the
        // emitter's particles and the direct rays always start from the records.
        emitter->WriteParticles(records.data(), kCount);
        Clock::time_point start = Clock::now();
        collider->UpdateParticleCollisions(emitter->GetParticles(), emitter->GetInfo(), kFrame);
        engine += Clock::now() - start;
        start = Clock::now();
        RaycastHit hit;
        for (const ScriptParticle& r : records)
        {
            // A low particle steps 0.033 down, so its ray starts at 0.537 and runs 0.033 + 0.01 to
            // about 0.494, just under the top at 0.5. A high one starts at 3.033 and ends near
            // 2.99, a miss. The division by length needs a velocity other than zero, which the
            // records above give.
            const Vector3f step = r.velocity * kFrame;
            const float length = Magnitude(step);
            hits += manager->Raycast(Ray(r.position - step, step / length), length + r.size * 0.5f, hit, mask) ? 1 : 0;
        }
        plain += Clock::now() - start;
    }
    benchmark::DoNotOptimize(hits);
    // Counts the direct rays' hits over all iterations. With none, both sides would time only
    // misses.
    if (hits == 0)
        state.SkipWithError("no ray reached the floor");
    const double iterations = static_cast<double>(state.iterations());
    state.counters["collider_us"] = std::chrono::duration<double, std::micro>(engine).count() / iterations;
    state.counters["raycast_us"] = std::chrono::duration<double, std::micro>(plain).count() / iterations;
    // About half of the particles start low, so a value near 8125 shows that the scene is set up
    // as intended.
    state.counters["hits_per_frame"] = static_cast<double>(hits) / iterations;
    state.counters["collider_over_raycast"] = Ratio(engine, plain);
    DestroyObjectImmediate(legacyObject);
    DestroyObjectImmediate(floor);
    // The context lets go of the manager before it is destroyed, so it never holds a dangling
    // pointer. The colliders go first, while the manager still exists, and the physics kit goes
    // last.
    SetManagerInContext(kPhysicsManager, nullptr);
    DestroySingleObject(manager);
    CleanupPhysics();
}
// Only the library's own times are in milliseconds; the counters stay in microseconds, as their
// names say.
BENCHMARK(BM_WorldParticleCollider)->Unit(benchmark::kMillisecond);
} // namespace

// Stands outside the unnamed namespace because it defines main, which must be global.
BENCHMARK_MAIN();
