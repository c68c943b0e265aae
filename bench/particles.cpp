// The particle system's frame step and its curve evaluation, each against a plain baseline
// timed in the same iterations.
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/RegisterAllClasses.h"
#include "Runtime/Graphics/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ClampVelocityModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ForceModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/RotationBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/RotationModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Threads/JobScheduler.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
// One frame is about 0.0333 s, just above the 0.03 s limit in PlainParticles::Frame, so each frame
// is cut in two steps. Sixty frames cover 2 s.
constexpr float kFrame = 1.0f / 30.0f;
constexpr int kFrames = 60;

double Seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// Classes are registered before they are initialized, and message identifiers are set up before
// the handlers. The flag is a plain bool, so calls belong on one thread. The curve benchmarks
// create no objects and do without this call.
void InitializeOnce()
{
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    RegisterAllClasses();
    Object::InitializeAllClasses();
    GetMessageHandler().InitializeMessageIdentifiers();
    InitializeMessageHandlers();
}

// The fixed seed gives a benchmark the same particles each time it is called. Positions and
// velocities lie between -1 and 1 on each axis, and minLife must not exceed maxLife.
std::vector<ParticleSystemParticle> MakeParticles(int count, unsigned seed, float minLife, float maxLife)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> life(minLife, maxLife);
    std::vector<ParticleSystemParticle> records(static_cast<size_t>(count));
    for (ParticleSystemParticle& r : records)
    {
        r = ParticleSystemParticle{};
        r.position = Vector3f(unit(random), unit(random), unit(random));
        r.velocity = Vector3f(unit(random), unit(random), unit(random));
        r.size = 1.0f;
        r.color = ColorRGBA32(255, 255, 255, 255);
        // One draw serves both fields, so each particle starts with its whole life ahead of it.
        r.lifetime = r.startLifetime = life(random);
    }
    return records;
}

// A playing system in the active list whose modules add nothing to the step: no emission, no
// start delay.
ParticleSystem* NewSystem(int maxParticles)
{
    // The null pointer ends the variable list of component names and must stay last.
    GameObject* gameObject = CreateGameObject("ps", "Transform", "ParticleSystem", nullptr);
    ParticleSystem* system = gameObject->QueryComponent<ParticleSystem>();
    system->GetEmissionModule().SetEnabled(false);
    system->GetShapeModule().SetEnabled(false);
    // The cap is set to the number of particles the caller is about to load.
    system->GetInitialModule().SetMaxNumParticles(maxParticles);
    system->GetState().playing = true;
    // The active list is shared by the benchmarks in this process and is what they pass to
    // UpdateSystems. Each benchmark therefore destroys its systems at the end, so that they don't
    // add work to the next one.
    system->AddToActiveList();
    return system;
}

// The same particles in twelve plain vectors, stepped with the same cut of the frame.
struct PlainParticles
{
    // Index i means the same particle in all twelve vectors, so they must keep equal lengths.
    // Every resize or removal has to touch each of them.
    std::vector<Vector3f> position, velocity, animatedVelocity, axisOfRotation;
    std::vector<float> rotation, angularVelocity, size, lifetime, startLifetime, emitAccumulator;
    std::vector<ColorRGBA32> color;
    std::vector<std::uint32_t> randomValue;
    float accumulated = 0.0f;

    void Assign(const std::vector<ParticleSystemParticle>& records)
    {
        // Only position, velocity and lifetime are copied because Frame reads no others. The rest
        // are just sized, so that a removal moves as much data as a full particle would. After the
        // first iteration the vectors can grow back within the capacity they kept.
        const size_t n = records.size();
        position.resize(n), velocity.resize(n), animatedVelocity.resize(n), axisOfRotation.resize(n);
        rotation.resize(n), angularVelocity.resize(n), size.resize(n), lifetime.resize(n);
        startLifetime.resize(n), emitAccumulator.resize(n), color.resize(n), randomValue.resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            position[i] = records[i].position;
            velocity[i] = records[i].velocity;
            lifetime[i] = records[i].lifetime;
        }
        accumulated = 0.0f;
    }
    // Removes in constant time by moving the last particle into slot i, so order is not kept. When
    // i is already the last slot it copies onto itself and is popped. The vectors must not be
    // empty.
    void SwapRemove(size_t i)
    {
        const size_t last = position.size() - 1;
        position[i] = position[last], velocity[i] = velocity[last], animatedVelocity[i] = animatedVelocity[last];
        axisOfRotation[i] = axisOfRotation[last], rotation[i] = rotation[last];
        angularVelocity[i] = angularVelocity[last], size[i] = size[last], lifetime[i] = lifetime[last];
        startLifetime[i] = startLifetime[last], emitAccumulator[i] = emitAccumulator[last];
        color[i] = color[last], randomValue[i] = randomValue[last];
        position.pop_back(), velocity.pop_back(), animatedVelocity.pop_back(), axisOfRotation.pop_back();
        rotation.pop_back(), angularVelocity.pop_back(), size.pop_back(), lifetime.pop_back();
        startLifetime.pop_back(), emitAccumulator.pop_back(), color.pop_back(), randomValue.pop_back();
    }
    void Frame(float dt)
    {
        // Cuts a long frame into equal steps of at most 0.03 s. For dt = 1/30 the quotient is
        // 1.11, rounded up to 2, which gives steps of about 0.0167 s. dt must be positive, since a
        // step of 0 would never drain the accumulator.
        const float step = dt <= 0.03f ? dt : dt / std::ceil(dt / 0.03f);
        // Time left over by rounding is carried to the next frame, so a frame may run a step more
        // or less than its nominal count.
        accumulated += dt;
        while (accumulated >= step)
        {
            for (size_t i = 0; i < lifetime.size();)
            {
                lifetime[i] -= step;
                // The test is strict, so a particle with exactly 0 left survives this step. A
                // removed one is not moved first.
                if (lifetime[i] < 0.0f)
                {
                    // i stays where it is, because the particle just moved into this slot has not
                    // been stepped yet.
                    SwapRemove(i);
                    continue;
                }
                position[i] += step * velocity[i];
                ++i;
            }
            accumulated -= step;
        }
    }
};

// Target: step_over_plain at most 1.5 at N = 10000 (60 frames of 1/30 s, every module hook
// empty, against the plain loop over the same particles).
void BM_ParticleStep_IntegrateOnly(benchmark::State& state)
{
    InitializeOnce();
    const int n = static_cast<int>(state.range(0));
    // With lives of 0.5 to 3 s and a run of 2 s, about (2 - 0.5) / 2.5 = 60% of the particles
    // expire. Removal is thus part of what is measured: of 10000, some 4000 should be left.
    const std::vector<ParticleSystemParticle> records = MakeParticles(n, 5, 0.5f, 3.0f);
    ParticleSystem* system = NewSystem(n);
    PlainParticles plain;
    Clock::duration engine{}, baseline{};
    for (auto _ : state)
    {
        // Reloading the particles and clearing the leftover time happens outside the timers.
        // Without it, later iterations would step an already thinned set.
        system->SetParticles(records.data(), n);
        system->GetState().accumulatedTime = 0.0f;
        plain.Assign(records);
        Clock::time_point start = Clock::now();
        for (int frame = 0; frame < kFrames; ++frame)
            ParticleSystem::UpdateSystems(ParticleSystem::GetActiveList(), kFrame, false, nullptr);
        engine += Clock::now() - start;
        start = Clock::now();
        for (int frame = 0; frame < kFrames; ++frame)
            plain.Frame(kFrame);
        baseline += Clock::now() - start;
        // Marks the stepped positions as used, so the plain loop is not dropped as dead work.
        benchmark::DoNotOptimize(plain.position.data());
    }
    // The two remaining counts should lie close together; a gap would mean that the two sides did
    // different amounts of work.
    state.counters["left"] = system->GetParticleCount();
    state.counters["plain_left"] = static_cast<double>(plain.position.size());
    state.counters["step_over_plain"] = Seconds(baseline) > 0.0 ? Seconds(engine) / Seconds(baseline) : 0.0;
    DestroyObjectImmediate(system->GetGameObject());
}
BENCHMARK(BM_ParticleStep_IntegrateOnly)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The simulation-time modules, each switched on by its bit.
enum ModuleBits
{
    kVelocity = 1,
    kForce = 2,
    kLimit = 4,
    kRotation = 8,
    kRotationBySpeed = 16,
    kCollision = 32,
    // The sum of the six bits above, 1 + 2 + 4 + 8 + 16 + 32. A new module bit has to be added
    // here as well.
    kAllModules = 63,
};

// Two floors the particles fall through: below and above the spawn box.
struct CollisionPlanes
{
    // The member initializers create both objects before the constructor body places them.
    GameObject* below = CreateGameObject("below", "Transform", nullptr);
    GameObject* above = CreateGameObject("above", "Transform", nullptr);
    CollisionPlanes()
    {
        // The planes stand at y = -0.5 and 0.5, while MakeParticles spreads y from -1 to 1, so
        // particles start on both sides of each plane.
        below->QueryComponent<Transform>()->SetPosition(Vector3f(0, -0.5f, 0));
        above->QueryComponent<Transform>()->SetPosition(Vector3f(0, 0.5f, 0));
    }
    ~CollisionPlanes()
    {
        DestroyObjectImmediate(below);
        DestroyObjectImmediate(above);
    }
};

// Writes every switch, off as well as on, so the result depends only on bits. For example, 34
// turns on force and collision and turns the other four off.
void EnableModules(ParticleSystem& system, int bits)
{
    system.GetVelocityModule().SetEnabled((bits & kVelocity) != 0);
    system.GetForceModule().SetEnabled((bits & kForce) != 0);
    // This and the separate-axis setting are made whatever the bits say, so a module timed alone
    // runs in the same form as in the full set.
    system.GetForceModule().SetRandomizePerFrame(true);
    system.GetClampVelocityModule().SetEnabled((bits & kLimit) != 0);
    system.GetClampVelocityModule().SetSeparateAxis(true);
    system.GetRotationModule().SetEnabled((bits & kRotation) != 0);
    system.GetRotationBySpeedModule().SetEnabled((bits & kRotationBySpeed) != 0);
    system.GetCollisionModule().SetEnabled((bits & kCollision) != 0);
}

// Target: modules_over_integrate at most 4 at N = 10000 (60 frames of 1/30 s with the velocity,
// force (random per frame), per-axis speed limit, rotation, rotation-by-speed and collision (two
// planes) modules on, against the same frames with every hook empty).
void BM_ParticleStep(benchmark::State& state)
{
    InitializeOnce();
    const int n = static_cast<int>(state.range(0));
    const int bits = static_cast<int>(state.range(1));
    const std::vector<ParticleSystemParticle> records = MakeParticles(n, 5, 0.5f, 3.0f);
    // Declared before the systems are made and destroyed when the function returns. That is after
    // the explicit destruction below, so the collision module's planes outlive the system that
    // refers to them.
    CollisionPlanes planes;
    ParticleSystem* modules = NewSystem(n);
    EnableModules(*modules, bits);
    // The planes are assigned even when the collision bit is off; only the enabled flag differs
    // between the variants.
    modules->GetCollisionModule().SetPlane(0, planes.below->QueryComponent<Transform>());
    modules->GetCollisionModule().SetPlane(1, planes.above->QueryComponent<Transform>());
    ParticleSystem* plain = NewSystem(n);
    Clock::duration withModules{}, integrateOnly{};
    // Both systems remain in the active list for the whole benchmark, so the playing flags pick
    // the one to be timed. Loading, clearing the leftover time and setting the flags all come
    // before the clock is read.
    auto run = [&](ParticleSystem* system, ParticleSystem* idle, Clock::duration& total) {
        system->SetParticles(records.data(), n);
        system->GetState().accumulatedTime = 0.0f;
        idle->GetState().playing = false;
        system->GetState().playing = true;
        const Clock::time_point start = Clock::now();
        for (int frame = 0; frame < kFrames; ++frame)
            ParticleSystem::UpdateSystems(ParticleSystem::GetActiveList(), kFrame, false, nullptr);
        total += Clock::now() - start;
    };
    for (auto _ : state)
    {
        // Both runs load the same records in the same iteration, so the ratio compares equal
        // starting sets.
        run(modules, plain, withModules);
        run(plain, modules, integrateOnly);
    }
    state.counters["modules_over_integrate"] =
        Seconds(integrateOnly) > 0.0 ? Seconds(withModules) / Seconds(integrateOnly) : 0.0;
    DestroyObjectImmediate(modules->GetGameObject());
    DestroyObjectImmediate(plain->GetGameObject());
}
// All modules at three sizes, then each module alone at 10000 for its share.
BENCHMARK(BM_ParticleStep)
    ->ArgNames({"N", "modules"})
    ->Args({1000, kAllModules})
    ->Args({10000, kAllModules})
    ->Args({100000, kAllModules})
    ->Args({10000, kVelocity})
    ->Args({10000, kForce})
    ->Args({10000, kLimit})
    ->Args({10000, kRotation})
    ->Args({10000, kRotationBySpeed})
    ->Args({10000, kCollision})
    ->Unit(benchmark::kMillisecond);

constexpr int kCurveSamples = 10000;

// Builds either a three-key curve or one with a fourth key. The key values stay the same, and only
// the inner times and the number of keys passed on differ.
MinMaxCurve MakeCurve(bool fourKeys)
{
    MinMaxCurve curve;
    Keyframe keys[4] = {Keyframe(0.0f, 0.0f), Keyframe(0.4f, 1.0f), Keyframe(1.0f, 0.25f), Keyframe(1.0f, 0.25f)};
    keys[0].outSlope = 2.0f;
    keys[1].inSlope = 0.5f;
    keys[1].outSlope = -1.0f;
    keys[2].inSlope = -0.5f;
    // Three keys lie at 0, 0.4 and 1. Four lie at 0, 0.3, 0.7 and 1, which makes room for the last
    // key at time 1 without a duplicate.
    keys[1].time = fourKeys ? 0.3f : 0.4f;
    keys[2].time = fourKeys ? 0.7f : 1.0f;
    // With a count of 3 the fourth array element is never handed over.
    curve.GetMaxCurve().Assign(keys, fourKeys ? 4 : 3);
    curve.SetMinMaxState(MinMaxCurveState::Curve);
    curve.SetScalar(2.0f);
    // Called last, once the keys, state and scalar are in place, so that it builds from the final
    // settings.
    curve.BuildCurves();
    return curve;
}

std::vector<float> CurveTimes()
{
    // A fixed seed gives every curve benchmark the same sample times. Their random order keeps the
    // choice of segment from following a simple pattern.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<float> times(kCurveSamples);
    for (float& t : times)
        t = unit(random);
    return times;
}

// As a module walks its particles: the form is chosen once, then a loop for that form.
[[gnu::noinline]] float SumCurve(MinMaxCurve& curve, const std::vector<float>& times)
{
    float sum = 0.0f;
    // Testing once outside the loops keeps this branch out of the cost per sample. Both paths get
    // the same second argument, 0.5.
    if (curve.ArePolynomialsValid())
    {
        const MinMaxCurve& polynomials = curve;
        for (float t : times)
            sum += polynomials.EvaluatePolynomials(t, 0.5f);
    }
    else
    {
        for (float t : times)
            sum += curve.EvaluateSlow(t, 0.5f);
    }
    return sum;
}

// One cubic with the first segment's coefficients: the least any curve evaluation can cost.
[[gnu::noinline]] float SumHorner(const float* c, const std::vector<float>& times)
{
    // The coefficients run from the highest power down: c[0] belongs to the cube and c[3] is the
    // constant. With 1, 2, 3, 4 and t = 2 the steps are 4, 11 and 26. There is no segment choice
    // and no scaling by the curve's scalar.
    float sum = 0.0f;
    for (float t : times)
        sum += ((c[0] * t + c[1]) * t + c[2]) * t + c[3];
    return sum;
}

// Target: poly_over_horner at most 1.5 (a three-key curve through its polynomials against a
// bare cubic of the same coefficients, both timed in every iteration).
void BM_MinMaxCurve_Polynomial(benchmark::State& state)
{
    MinMaxCurve curve = MakeCurve(false);
    const std::vector<float> times = CurveTimes();
    // Points into the curve's own polynomial data, so curve must stay alive and must not be
    // rebuilt during the loop. The bare cubic applies this one segment at every time, even past
    // the key at 0.4.
    const float* coefficients = curve.GetMaxPolynomial().segments[0];
    Clock::duration poly{}, horner{};
    for (auto _ : state)
    {
        Clock::time_point start = Clock::now();
        // Without a use of the returned sum the compiler could discard the evaluation.
        benchmark::DoNotOptimize(SumCurve(curve, times));
        poly += Clock::now() - start;
        start = Clock::now();
        benchmark::DoNotOptimize(SumHorner(coefficients, times));
        horner += Clock::now() - start;
    }
    // Should read 1 here. A 0 would mean that SumCurve took its slow path, and the ratio would
    // then not describe the polynomials.
    state.counters["valid"] = curve.ArePolynomialsValid() ? 1 : 0;
    state.counters["poly_over_horner"] = Seconds(horner) > 0.0 ? Seconds(poly) / Seconds(horner) : 0.0;
    // Counts one set of samples per iteration although both loops fall within the measured time,
    // so the items rate is not the speed of the curve alone.
    state.SetItemsProcessed(state.iterations() * kCurveSamples);
}
BENCHMARK(BM_MinMaxCurve_Polynomial);

// The same curve with a fourth key takes the keyed path; keyed_over_poly is printed.
void BM_MinMaxCurve_Keyed(benchmark::State& state)
{
    // Both curves go through SumCurve, so the difference comes from the path chosen inside it.
    MinMaxCurve keyed = MakeCurve(true);
    MinMaxCurve polynomial = MakeCurve(false);
    const std::vector<float> times = CurveTimes();
    Clock::duration slow{}, poly{};
    for (auto _ : state)
    {
        Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(SumCurve(keyed, times));
        slow += Clock::now() - start;
        start = Clock::now();
        benchmark::DoNotOptimize(SumCurve(polynomial, times));
        poly += Clock::now() - start;
    }
    // The reverse of the polynomial benchmark: 0 is expected here, as it shows that the keyed path
    // was really taken.
    state.counters["valid"] = keyed.ArePolynomialsValid() ? 1 : 0;
    state.counters["keyed_over_poly"] = Seconds(poly) > 0.0 ? Seconds(slow) / Seconds(poly) : 0.0;
    state.SetItemsProcessed(state.iterations() * kCurveSamples);
}
BENCHMARK(BM_MinMaxCurve_Keyed);

// Target: speedup_over_inline at least 1.5 at 2 workers on a machine with 2 or more cores
// (64 systems of 2000 particles, five frames on the main thread against five with workers).
void BM_UpdateAllParticleSystems(benchmark::State& state)
{
    InitializeOnce();
    const int workers = static_cast<int>(state.range(0));
    constexpr int kSystems = 64;
    constexpr int kParticles = 2000;
    std::vector<ParticleSystem*> systems;
    std::vector<std::vector<ParticleSystemParticle>> records;
    for (int s = 0; s < kSystems; ++s)
    {
        systems.push_back(NewSystem(kParticles));
        // Each system gets its own seed, 100 to 163. Lives of 50 s or more cannot run out in five
        // frames of 1/30 s, so both passes step all 128000 particles throughout.
        records.push_back(MakeParticles(kParticles, 100 + s, 50.0f, 100.0f));
    }
    // Runs before each timed pass, so the threaded pass does not start from what the inline pass
    // left behind.
    auto reset = [&] {
        for (int s = 0; s < kSystems; ++s)
        {
            systems[s]->SetParticles(records[s].data(), kParticles);
            systems[s]->GetState().accumulatedTime = 0.0f;
        }
    };
    // Created once outside the loop, so starting it is not timed. It is passed on even with 0
    // workers, so that case compares the scheduler route with the null route.
    JobScheduler scheduler(workers, 4);
    Clock::duration inlineTime{}, threaded{};
    for (auto _ : state)
    {
        reset();
        Clock::time_point start = Clock::now();
        for (int frame = 0; frame < 5; ++frame)
            ParticleSystem::UpdateSystems(ParticleSystem::GetActiveList(), kFrame, false, nullptr);
        inlineTime += Clock::now() - start;
        reset();
        start = Clock::now();
        for (int frame = 0; frame < 5; ++frame)
            ParticleSystem::UpdateSystems(ParticleSystem::GetActiveList(), kFrame, false, &scheduler);
        threaded += Clock::now() - start;
    }
    state.counters["cores"] = GetProcessorCount();
    // Inline time stands on top here, so values above 1 mean the scheduler helped.
    state.counters["speedup_over_inline"] = Seconds(threaded) > 0.0 ? Seconds(inlineTime) / Seconds(threaded) : 0.0;
    for (ParticleSystem* system : systems)
        DestroyObjectImmediate(system->GetGameObject());
}
// Real time is used because processor time of the main thread would leave out what the workers do.
BENCHMARK(BM_UpdateAllParticleSystems)->Arg(0)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Target: subemitters_over_plain at most 2 at 0 workers (64 systems of 2000 particles, each
// with a death sub-emitter (a burst of 10) and a birth one (rate 10), five frames, against the
// same frames with the sub-emitter module off). The estimate's share is timed on its own over
// the same frames; the spawning share is the rest of the difference, the subs' own simulation
// included.
void BM_UpdateAllParticleSystems_SubEmitters(benchmark::State& state)
{
    InitializeOnce();
    const int workers = static_cast<int>(state.range(0));
    constexpr int kSystems = 64;
    constexpr int kParticles = 2000;
    std::vector<ParticleSystem*> parents, subs;
    std::vector<std::vector<ParticleSystemParticle>> records;
    for (int s = 0; s < kSystems; ++s)
    {
        // Every parent has its own two sub-emitters, so parents never share a target. That puts 3
        // * 64 = 192 systems in the active list.
        ParticleSystem* parent = NewSystem(kParticles);
        ParticleSystem* death = NewSystem(kParticles);
        ParticleSystem* birth = NewSystem(kParticles);
        // With a rate of 0, the single burst of 10 is the only emission configured for the death
        // system. NewSystem turned emission off, so it has to be turned on again here.
        death->SetEmissionRate(0.0f);
        death->GetEmissionModule().GetEmissionData().burstCount = 1;
        death->GetEmissionModule().GetEmissionData().burstParticleCount[0] = 10;
        death->GetEmissionModule().SetEnabled(true);
        birth->SetEmissionRate(10.0f);
        birth->GetEmissionModule().SetEnabled(true);
        for (ParticleSystem* sub : {death, birth})
        {
            sub->SetStartLifetime(1.0f);
            // Undoes the playing flag set by NewSystem, so the subs are not left playing as
            // independent emitters.
            sub->GetState().playing = false;
            subs.push_back(sub);
        }
        parent->GetSubModule().SetReference(SubEmitterKind::Death, death);
        parent->GetSubModule().SetReference(SubEmitterKind::Birth, birth);
        parents.push_back(parent);
        // Lives start at 0.05 s so that deaths occur within the five frames, about 0.167 s.
        // Roughly (0.167 - 0.05) / 0.95 = 12% of the parents' particles expire in that time.
        records.push_back(MakeParticles(kParticles, 300 + s, 0.05f, 1.0f));
    }
    auto reset = [&](bool withSubs) {
        // Removes what an earlier pass spawned; otherwise the pass without sub-emitters would
        // still simulate those particles.
        for (ParticleSystem* sub : subs)
            sub->Clear();
        for (int s = 0; s < kSystems; ++s)
        {
            parents[s]->GetSubModule().SetEnabled(withSubs);
            parents[s]->SetParticles(records[s].data(), kParticles);
            parents[s]->GetState().accumulatedTime = 0.0f;
        }
    };
    JobScheduler scheduler(workers, 4);
    // Unlike the benchmark above, 0 workers means a null scheduler here, so that case is the plain
    // single-threaded route.
    JobScheduler* jobs = workers > 0 ? &scheduler : nullptr;
    Clock::duration withSubs{}, plain{}, estimate{};
    double events = 0.0;
    for (auto _ : state)
    {
        reset(true);
        Clock::time_point start = Clock::now();
        for (int frame = 0; frame < 5; ++frame)
            ParticleSystem::UpdateSystems(ParticleSystem::GetActiveList(), kFrame, false, jobs);
        withSubs += Clock::now() - start;
        // This pass calls only the estimate and never UpdateSystems, which lets its cost be set
        // against the whole difference.
        reset(true);
        start = Clock::now();
        for (int frame = 0; frame < 5; ++frame)
            for (ParticleSystem* parent : parents)
                events += parent->EstimateSubEmitterEvents(kFrame, false);
        estimate += Clock::now() - start;
        reset(false);
        start = Clock::now();
        for (int frame = 0; frame < 5; ++frame)
            ParticleSystem::UpdateSystems(ParticleSystem::GetActiveList(), kFrame, false, jobs);
        plain += Clock::now() - start;
    }
    // Timing noise can make this zero or negative, and both shares are then reported as 0. With 3
    // s with subs, 2 s without and 0.25 s of estimates, the ratio is 1.5, the estimate share 0.25
    // and the spawn share 0.75.
    const double difference = Seconds(withSubs) - Seconds(plain);
    state.counters["subemitters_over_plain"] = Seconds(plain) > 0.0 ? Seconds(withSubs) / Seconds(plain) : 0.0;
    state.counters["estimate_share"] = difference > 0.0 ? Seconds(estimate) / difference : 0.0;
    state.counters["spawn_share"] = difference > 0.0 ? 1.0 - Seconds(estimate) / difference : 0.0;
    // The sum runs over all parents and five frames per iteration, so this is the estimate per
    // frame for the 64 parents together.
    state.counters["capacity_per_frame"] = events / (5.0 * static_cast<double>(state.iterations()));
    // Parents go first because they hold the references to the subs.
    for (ParticleSystem* system : parents)
        DestroyObjectImmediate(system->GetGameObject());
    for (ParticleSystem* system : subs)
        DestroyObjectImmediate(system->GetGameObject());
}
BENCHMARK(BM_UpdateAllParticleSystems_SubEmitters)
    ->Arg(0)
    ->Arg(2)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
} // namespace

BENCHMARK_MAIN();
