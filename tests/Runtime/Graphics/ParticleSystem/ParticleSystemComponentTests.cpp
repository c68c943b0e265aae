// The component: playback, Simulate, serialization and sub-emitters.
#include "Runtime/Serialize/TransferTestSupport.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/SceneTestSupport.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/RemapTransfer.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Graphics/ParticleSystem/ParticleTestSupport.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Thirty frames make one second, and the expected counts below rest on that: Frames(15) at a rate
// of 10 emits about five particles.
constexpr float kFrame = 1.0f / 30.0f;

// Adds a system factory and a hand-driven clock to the shared fixture. No time passes in a test
// unless it calls Frames, UpdateSystems or something like Simulate, so state can be checked
// exactly between steps.
class ParticleComponentTest : public ParticleObjectsTest
{
protected:
    // A system that emits at its origin at the given rate, its particles living lifetime seconds.
    ParticleSystem* NewSystem(float rate = 1.0f, float lifetime = 5.0f, const char* name = "ps")
    {
        Tovak::GameObject* gameObject = CreateGameObject(name, "Transform", "ParticleSystem", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        ParticleSystem* system = gameObject->QueryComponent<ParticleSystem>();
        // With the shape off, particles start at the origin itself, which lets later tests compare
        // spawn positions exactly instead of within a volume.
        system->GetShapeModule().SetEnabled(false);
        system->SetEmissionRate(rate);
        system->SetStartLifetime(lifetime);
        return system;
    }
    // Steps the whole active list, not one system. Systems left running by an earlier part of a
    // test advance too, so a part that must not disturb the next one stops its system first.
    static void Frames(int count, float dt = kFrame)
    {
        for (int i = 0; i < count; ++i)
            ParticleSystem::UpdateSystems(ParticleSystem::GetActiveList(), dt, false, nullptr);
    }
};
} // namespace

TEST_F(ParticleComponentTest, PlaybackStates)
{
    // Loaded into a playing world: plays at once, no delay, local space, a 5 s loop.
    SetIsWorldPlaying(true);
    // The world has to be playing just while the system is created. The flag is switched back on
    // the next line and the system still counts as playing.
    ParticleSystem* awake = NewSystem();
    SetIsWorldPlaying(false);
    EXPECT_TRUE(awake->GetState().playing);
    EXPECT_EQ(awake->GetState().delayRemaining, 0.0f);
    EXPECT_TRUE(awake->IsInActiveList());
    EXPECT_TRUE(awake->GetSettings().moveWithTransform);
    EXPECT_TRUE(awake->GetSettings().looping);
    EXPECT_EQ(awake->GetSettings().lengthInSec, 5.0f);
    awake->Stop();
    Frames(1);

    // Not playing world: listed but stopped.
    ParticleSystem* system = NewSystem(10.0f, 0.5f);
    EXPECT_TRUE(system->IsInActiveList());
    EXPECT_TRUE(system->IsStopped());
    EXPECT_FALSE(system->IsAlive());

    // Play, Pause, Play resumes at the paused time with the particles.
    system->Play();
    Frames(15);
    const float playedTo = system->GetState().time;
    const int count = system->GetParticleCount();
    // Fifteen steps of 1/30 s add up to 0.5 s with some rounding, hence the tolerance. About five
    // particles were emitted by then, and the oldest may just be reaching its 0.5 s lifetime, so
    // four are enough.
    EXPECT_NEAR(playedTo, 0.5f, 1e-4f);
    EXPECT_GE(count, 4);
    system->Pause();
    Frames(5);
    // Exact equality is meant here: a paused system must not advance at all, not even by a
    // rounding error.
    EXPECT_EQ(system->GetState().time, playedTo);
    EXPECT_EQ(system->GetParticleCount(), count);
    system->Play();
    EXPECT_EQ(system->GetState().time, playedTo);
    EXPECT_FALSE(system->GetState().restartOnPlay);
    Frames(1);
    EXPECT_GT(system->GetState().time, playedTo);
    system->Stop();
    // One second is twice the particle lifetime, so the stopped system has run empty before the
    // next case steps the list.
    Frames(30);

    // Play twice from Stopped: the second restarts the cycle at 0 and keeps the particles.
    ParticleSystem* twice = NewSystem(10.0f, 5.0f);
    twice->Play();
    Frames(15);
    const int before = twice->GetParticleCount();
    twice->Play();
    EXPECT_EQ(twice->GetState().time, 0.0f);
    EXPECT_EQ(twice->GetParticleCount(), before);

    // Stop: nothing new, alive until the last dies, playing false at the end of that frame.
    ParticleSystem* stopping = NewSystem(10.0f, 0.5f);
    stopping->Play();
    Frames(15);
    stopping->Stop();
    int last = stopping->GetParticleCount();
    // Without a living particle the loop below would be skipped and its checks would prove
    // nothing.
    ASSERT_GT(last, 0);
    // The newest particle has at most 0.5 s left, about 15 frames. The cap of 30 turns a system
    // that does not empty into a failed check after the loop instead of a hang.
    for (int frame = 0; frame < 30 && stopping->GetParticleCount() > 0; ++frame)
    {
        EXPECT_TRUE(stopping->IsAlive());
        EXPECT_TRUE(stopping->GetState().playing);
        Frames(1);
        EXPECT_LE(stopping->GetParticleCount(), last);
        last = stopping->GetParticleCount();
    }
    EXPECT_EQ(stopping->GetParticleCount(), 0);
    EXPECT_FALSE(stopping->GetState().playing);
    EXPECT_FALSE(stopping->IsAlive());

    // Emit on a stopped system: five next frame, no time emission after.
    ParticleSystem* emitted = NewSystem(10.0f, 5.0f);
    emitted->Emit(5);
    Frames(1);
    EXPECT_EQ(emitted->GetParticleCount(), 5);
    // One second is well inside the 5 s lifetime, so no death can hide new particles. Emission by
    // time at rate 10 would add about ten and break the count of five.
    Frames(30);
    EXPECT_EQ(emitted->GetParticleCount(), 5);

    // Clear: a paused system empties; a playing looping one empties and stays empty until a
    // restarting Play.
    ParticleSystem* cleared = NewSystem(10.0f, 5.0f);
    cleared->Play();
    Frames(10);
    cleared->Pause();
    cleared->Clear();
    EXPECT_EQ(cleared->GetParticleCount(), 0);
    ParticleSystem* running = NewSystem(10.0f, 5.0f);
    running->Play();
    Frames(10);
    running->Clear();
    EXPECT_EQ(running->GetParticleCount(), 0);
    EXPECT_TRUE(running->GetState().playing);
    // Clear takes the running system off the active list although playing stays true. Frames goes
    // through that list, so the system gets no steps until Play restarts it.
    EXPECT_FALSE(running->IsInActiveList());
    Frames(10);
    EXPECT_EQ(running->GetParticleCount(), 0);
    running->Play();
    Frames(10);
    EXPECT_GT(running->GetParticleCount(), 0);
}

TEST_F(ParticleComponentTest, SimulateAndPrewarm)
{
    // Simulate(3) on a 5 s loop with 1 s particles: about the last second, paused at 3.
    ParticleSystem* system = NewSystem(10.0f, 1.0f);
    system->Simulate(3.0f);
    EXPECT_NEAR(system->GetState().time, 3.0f, 0.03f);
    EXPECT_FALSE(system->GetState().playing);
    EXPECT_FALSE(system->GetState().restartOnPlay);
    // The population settles at rate times lifetime, 10 × 1 s = 10, however long the simulation
    // runs. The margin of two allows for births and deaths at the edges of a step.
    EXPECT_NEAR(system->GetParticleCount(), 10, 2);
    std::vector<ParticleSystemParticle> records(static_cast<size_t>(system->GetParticleCount()));
    system->GetParticles(records.data(), static_cast<int>(records.size()));
    // lifetime counts down from startLifetime, so the difference is the particle's age. None may
    // be older than the 1 s it was given.
    for (const ParticleSystemParticle& r : records)
        EXPECT_LE(r.startLifetime - r.lifetime, 1.0f);

    // Past the end of a non-looping system: nothing, and the system Simulate started plays on.
    ParticleSystem* once = NewSystem(10.0f, 1.0f);
    once->GetSettings().looping = false;
    once->GetSettings().lengthInSec = 1.0f;
    // Emission ends at 1 s and the last particle dies at about 2 s, so nothing is left at 5 s.
    // Unlike the looping case above, the system is left playing.
    once->Simulate(5.0f);
    EXPECT_EQ(once->GetParticleCount(), 0);
    EXPECT_TRUE(once->GetState().playing);

    // Prewarm: nothing without looping; a full population before the first frame with it.
    ParticleSystem* flat = NewSystem(10.0f, 1.0f);
    flat->GetSettings().prewarm = true;
    flat->GetSettings().looping = false;
    flat->Play();
    EXPECT_EQ(flat->GetParticleCount(), 0);
    ParticleSystem* warm = NewSystem(10.0f, 1.0f);
    warm->GetSettings().prewarm = true;
    warm->Play();
    // This is checked before any frame has run, so the ten particles come from Play itself. Time
    // still reads 0 afterwards: the prewarmed past does not use up any of the cycle.
    EXPECT_NEAR(warm->GetParticleCount(), 10, 2);
    EXPECT_TRUE(warm->GetState().playing);
    EXPECT_EQ(warm->GetState().time, 0.0f);
    EXPECT_FALSE(warm->GetState().restartOnPlay);
}

TEST_F(ParticleComponentTest, TransferOrderClampsAndRemap)
{
    ParticleSystem* source = NewSystem();
    ParticleSystem* birth = NewSystem(1.0f, 1.0f, "birth");
    ParticleSystem* death = NewSystem(1.0f, 1.0f, "death");
    ParticleSystem* collision = NewSystem(1.0f, 1.0f, "collision");
    SubModule& subs = source->GetSubModule();
    subs.SetEnabled(true);
    // Three different systems are used, so a reference read or visited under the wrong kind would
    // be noticed.
    subs.SetReference(SubEmitterKind::Birth, birth);
    subs.SetReference(SubEmitterKind::Death, death);
    subs.SetReference(SubEmitterKind::Collision, collision);
    source->GetSizeModule().SetEnabled(true);
    source->GetCollisionModule().SetEnabled(true);
    source->GetVelocityModule().SetEnabled(true);
    source->GetSettings().randomSeed = 42;

    // The type tree: the settings, then the fifteen modules by name and type.
    TypeTree tree;
    TypeTreeTransfer treeTransfer(tree, 0, source, static_cast<int>(sizeof(ParticleSystem)));
    source->TransferTypeTree(treeTransfer);
    EXPECT_EQ(tree.m_Type, "ParticleSystem");
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        if (child.m_Name != "m_GameObject")
            names.push_back(child.m_Name + ":" + child.m_Type);
    // The comparison covers names, types and order together. Moving, renaming or retyping a
    // transferred field changes the stored layout and fails here, even if reading and writing
    // still agree with each other.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "lengthInSec:float", "startDelay:float", "speed:float", "randomSeed:UInt32", "looping:bool",
                         "prewarm:bool", "playOnAwake:bool", "moveWithTransform:bool", "InitialModule:InitialModule",
                         "ShapeModule:ShapeModule", "EmissionModule:EmissionModule", "SizeModule:SizeModule",
                         "RotationModule:RotationModule", "ColorModule:ColorModule", "UVModule:UVModule",
                         "VelocityModule:VelocityModule", "ForceModule:ForceModule",
                         "ClampVelocityModule:ClampVelocityModule", "SizeBySpeedModule:SizeBySpeedModule",
                         "RotationBySpeedModule:RotationBySpeedModule", "ColorBySpeedModule:ColorBySpeedModule",
                         "CollisionModule:CollisionModule", "SubModule:SubModule"}));
    const TypeTree* sub = TypeTree::FindChildByPath(tree, "SubModule.subEmitterDeath");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->m_Type, "PPtr<ParticleSystem>");

    // Round trip: what is read writes the same bytes.
    const std::vector<uint8_t> bytes = WriteObject(*source);
    ParticleSystem* copy = NewSystem();
    ReadObject(bytes, *copy);
    // Equal bytes show that the read took in what the write put out. A field missing from both
    // sides would still pass, which is why the reference, the enabled flag and the seed are
    // checked by value as well.
    EXPECT_EQ(WriteObject(*copy), bytes);
    EXPECT_EQ(copy->GetSubModule().GetSubEmitter(SubEmitterKind::Death), death);
    EXPECT_TRUE(copy->GetCollisionModule().GetEnabled());
    EXPECT_EQ(copy->GetSettings().randomSeed, 42u);

    // The remap pass visits the three sub-emitters last, in kind order.
    RecordingIDFunctor functor;
    RemapTransfer remap(functor, true);
    source->TransferRemap(remap);
    // The iterators below step back three from the end, which is undefined on a shorter list, so
    // this check must stop the test. Other references may come earlier in the pass; just the tail
    // is compared.
    ASSERT_GE(functor.seen.size(), 3u);
    EXPECT_EQ(std::vector<int>(functor.seen.end() - 3, functor.seen.end()),
              (std::vector<int>{birth->GetInstanceID(), death->GetInstanceID(), collision->GetInstanceID()}));

    // Load clamps; an initial module stored disabled loads and writes back enabled.
    ParticleSystem* bad = NewSystem();
    // The settings are written directly, so the out-of-range values go into the stored bytes as
    // they are. The load has to raise the length of 0 to 0.1 and bring the negative speed and
    // delay to 0.
    bad->GetSettings().lengthInSec = 0.0f;
    bad->GetSettings().speed = -1.0f;
    bad->GetSettings().startDelay = -2.0f;
    bad->GetInitialModule().SetEnabled(false);
    bad->GetInitialModule().SetMaxNumParticles(-5);
    const std::vector<uint8_t> stored = WriteObject(*bad);
    ParticleSystem* loaded = NewSystem();
    // The target's module is switched off first, so finding it enabled after the read shows that
    // the load turned it on and not that it was on from the start.
    loaded->GetInitialModule().SetEnabled(false);
    ReadObject(stored, *loaded);
    EXPECT_EQ(loaded->GetSettings().lengthInSec, 0.1f);
    EXPECT_EQ(loaded->GetSettings().speed, 0.0f);
    EXPECT_EQ(loaded->GetSettings().startDelay, 0.0f);
    EXPECT_TRUE(loaded->GetInitialModule().GetEnabled());
    EXPECT_EQ(loaded->GetInitialModule().GetMaxNumParticles(), 0) << "module Validate runs after its read";
}

namespace
{
// bytes with the one stored copy of from replaced by to: how a hostile file differs from a
// written one.
template <class T>
std::vector<uint8_t> WithStored(std::vector<uint8_t> bytes, T from, T to)
{
    std::vector<uint8_t> pattern(sizeof(T)), replacement(sizeof(T));
    std::memcpy(pattern.data(), &from, sizeof(T));
    std::memcpy(replacement.data(), &to, sizeof(T));
    auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
    EXPECT_NE(at, bytes.end());
    EXPECT_EQ(std::search(at + 1, bytes.end(), pattern.begin(), pattern.end()), bytes.end()) << "not unique";
    if (at != bytes.end())
        std::copy(replacement.begin(), replacement.end(), at);
    return bytes;
}
} // namespace

// Every way a count reaches a system, from a file or a caller, stays within what a device can
// hold before anything is reserved.
TEST_F(ParticleComponentTest, ParticleCountsStayWithinTheirBounds)
{
    constexpr int kLimit = InitialModule::kMaxParticleLimit;
    constexpr float kRate = EmissionModule::kMaxRate;
    // The bytes of these placeholders must occur once in a written system; a common value such as
    // 0 or 1 would match other fields too. They also have to pass the setters unchanged, otherwise
    // the search would not find them.
    constexpr int kPlaceholderLimit = 98765;
    constexpr float kPlaceholderRate = 12345.5f;
    // Writes an ordinary system, patches the limit and rate in its bytes and reads the result into
    // the target. That gets around the setters, so the bound has to come from the load.
    auto loaded = [&](ParticleSystem& into, int limit, float rate) {
        ParticleSystem* stored = NewSystem(kPlaceholderRate);
        stored->GetInitialModule().SetMaxNumParticles(kPlaceholderLimit);
        std::vector<uint8_t> bytes = WriteObject(*stored);
        bytes = WithStored(bytes, kPlaceholderLimit, limit);
        bytes = WithStored(bytes, kPlaceholderRate, rate);
        ReadObject(bytes, into);
    };
    // Asks for the emission count over one interval directly, with a fresh carry state and a zero
    // vector. No frame runs, so nothing is reserved even if the count comes out too large.
    auto count = [](ParticleSystem& system, float t0, float t1) {
        ParticleSystemEmissionState carry;
        return static_cast<double>(EmissionModule::GetEmissionCount(carry, system.GetEmissionModule().GetEmissionData(),
                                                                    Vector3f(), t0, t1, t1 - t0, 5.0f)
                                       .count);
    };
    // One row of the table: run drives a fresh system through one entry and returns the number
    // that must not exceed bound. A double holds both the int counts and the float rates without
    // loss.
    struct Case
    {
        const char* entry;
        std::function<double(ParticleSystem&)> run; // the count the entry leads to
        double bound;
    };
    const Case cases[] = {
        {"a stored maxNumParticles of 404 million",
         [&](ParticleSystem& s) {
             loaded(s, 404000000, 10.0f);
             return static_cast<double>(s.GetInitialModule().GetMaxNumParticles());
         },
         kLimit},
        {"a stored emission rate of 1e30",
         [&](ParticleSystem& s) {
             loaded(s, 100, 1e30f);
             return static_cast<double>(s.GetEmissionModule().GetEmissionData().rate.GetScalar());
         },
         kRate},
        {"a rate curve whose keys are huge",
         [&](ParticleSystem& s) {
             MinMaxCurve& rate = s.GetEmissionModule().GetEmissionData().rate;
             // The scalar stays at its allowed maximum, so the excess comes from the keys alone
             // and has to be caught where the count is computed.
             Keyframe keys[2] = {Keyframe(0.0f, 1e24f), Keyframe(1.0f, 1e24f)};
             rate.GetMaxCurve().Assign(keys, 2);
             rate.SetMinMaxState(MinMaxCurveState::Curve);
             rate.SetScalar(kRate);
             rate.BuildCurves();
             return count(s, 0.0f, 1.0f);
         },
         kLimit},
        {"four full bursts in one interval",
         [&](ParticleSystem& s) {
             ParticleSystemEmissionData& data = s.GetEmissionModule().GetEmissionData();
             data.burstCount = 4;
             for (int i = 0; i < 4; ++i)
                 data.burstParticleCount[i] = 65535, data.burstTime[i] = 0.0f;
             // With no emission by time, the bursts alone make up the count: 4 × 65535 = 262140
             // before the bound is applied.
             s.SetEmissionRate(0.0f);
             return count(s, 0.0f, 0.1f);
         },
         kLimit},
        {"the emissionRate setter",
         [&](ParticleSystem& s) {
             s.SetEmissionRate(1e30f);
             return static_cast<double>(s.GetEmissionModule().GetEmissionData().rate.GetScalar());
         },
         kRate},
        {"Emit",
         [&](ParticleSystem& s) {
             s.Emit(INT_MAX);
             // The second call matters: adding INT_MAX to a pending count with plain int
             // arithmetic would overflow, so the sum has to be bounded without passing through
             // such a value.
             s.Emit(INT_MAX);
             return static_cast<double>(s.GetState().emitCount);
         },
         kLimit},
        {"SetParticles",
         [&](ParticleSystem& s) {
             std::vector<ParticleSystemParticle> records(kLimit + 50000, ParticleSystemParticle{});
             for (ParticleSystemParticle& r : records)
                 r.lifetime = r.startLifetime = 1.0f;
             s.SetParticles(records.data(), static_cast<int>(records.size()));
             return static_cast<double>(s.GetParticleCount());
         },
         kLimit},
        {"the limit setter",
         [&](ParticleSystem& s) {
             s.GetInitialModule().SetMaxNumParticles(404000000);
             return static_cast<double>(s.GetInitialModule().GetMaxNumParticles());
         },
         kLimit},
        {"a prewarm reaching back a lifetime of 7.8e31 s",
         [&](ParticleSystem& s) {
             s.GetSettings().prewarm = true;
             s.SetStartLifetime(7.8e31f);
             s.GetInitialModule().SetMaxNumParticles(50);
             s.Simulate(0.5f);
             // Wrapping a time that reaches back 7.8e31 s could leave it outside the cycle or not
             // a number. Both comparisons are false for NaN, so that fails here as well.
             EXPECT_TRUE(s.GetState().time >= 0.0f && s.GetState().time < s.GetSettings().lengthInSec);
             return static_cast<double>(s.GetParticleCount());
         },
         50},
        {"the steps one frame of a speed of 1e30 takes",
         [&](ParticleSystem& s) {
             // Emission is off so that the particle set below remains number 0, the one whose
             // position is read.
             s.GetEmissionModule().SetEnabled(false);
             s.GetSettings().speed = 1e30f;
             ParticleSystemParticle one{};
             one.velocity = Vector3f(1.0f, 0.0f, 0.0f);
             one.lifetime = one.startLifetime = 1e6f;
             s.SetParticles(&one, 1);
             s.Play();
             Frames(1);
             // The particle moves at 1 unit per second, so its x is the time simulated, and
             // dividing by the step length gives the number of steps. The bound is 10000 steps,
             // with half a step left for rounding.
             const float step = ParticleSystem::GetTimeStep(1e30f * kFrame, false);
             return static_cast<double>(s.GetParticles().position[0].x / step);
         },
         10000.5},
        {"frames of a stored limit of 404 million and a rate of 1e30",
         [&](ParticleSystem& s) {
             loaded(s, 404000000, 1e30f);
             // Today's code would reserve 404 million particles here: not run past a failed bound.
             if (s.GetInitialModule().GetMaxNumParticles() > kLimit)
                 return static_cast<double>(s.GetInitialModule().GetMaxNumParticles());
             s.Play();
             Frames(2);
             return static_cast<double>(s.GetParticleCount());
         },
         kLimit},
    };
    for (const Case& c : cases)
    {
        ParticleSystem* system = NewSystem();
        EXPECT_LE(c.run(*system), c.bound) << c.entry;
        // Frames steps everything on the active list, so the systems of this row, including those
        // made by loaded, must be gone before the next row runs.
        DestroyAll();
    }
}

TEST_F(ParticleComponentTest, SubEmittersTable)
{
    // A death burst of 10 at 0: ten at the dying particle's world position, along its velocity.
    ParticleSystem* parent = NewSystem(0.0f);
    parent->GetSettings().moveWithTransform = false;
    ParticleSystem* pop = NewSystem(0.0f, 5.0f, "pop");
    pop->GetSettings().moveWithTransform = false;
    pop->GetEmissionModule().GetEmissionData().burstCount = 1;
    pop->GetEmissionModule().GetEmissionData().burstParticleCount[0] = 10;
    // A start speed of 0 keeps the spawned particles where they appear, so their positions can be
    // compared exactly after the frame.
    pop->SetStartSpeed(0.0f);
    parent->GetSubModule().SetEnabled(true);
    parent->GetSubModule().SetReference(SubEmitterKind::Death, pop);
    parent->Play();
    ParticleSystemParticle dying{};
    dying.position = Vector3f(1, 2, 3);
    dying.velocity = Vector3f(0, 0, 5);
    dying.size = 1.0f;
    // A life of 0.01 s is shorter than the 1/30 s frame, so one frame is enough for the death and
    // its burst.
    dying.lifetime = dying.startLifetime = 0.01f;
    parent->SetParticles(&dying, 1);
    Frames(1);
    EXPECT_EQ(parent->GetParticleCount(), 0);
    ASSERT_EQ(pop->GetParticleCount(), 10);
    EXPECT_TRUE(pop->GetState().isSubEmitter);
    // Play was not called on pop: becoming a sub-emitter of a playing parent sets it running.
    // stopEmitting stays true for such a system, which is what makes the Play below have no
    // effect.
    EXPECT_TRUE(pop->GetState().playing);
    std::vector<ParticleSystemParticle> spawned(10);
    pop->GetParticles(spawned.data(), 10);
    for (const ParticleSystemParticle& r : spawned)
        EXPECT_EQ(r.position, Vector3f(1, 2, 3));
    // Play on a sub-emitter is ignored.
    pop->Play();
    EXPECT_TRUE(pop->GetState().stopEmitting);

    // Without bursts a death spawns nothing; a local parent's particles die at world positions.
    pop->Clear();
    pop->GetEmissionModule().GetEmissionData().burstCount = 0;
    parent->SetParticles(&dying, 1);
    Frames(1);
    EXPECT_EQ(pop->GetParticleCount(), 0);
    pop->GetEmissionModule().GetEmissionData().burstCount = 1;
    parent->GetSettings().moveWithTransform = true;
    parent->GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(10, 0, 0));
    // At the local origin, the particle's world position is the transform's, (10, 0, 0). Had the
    // local position been passed on, the burst would appear at (0, 0, 0).
    dying.position = Vector3f();
    parent->SetParticles(&dying, 1);
    Frames(1);
    ASSERT_EQ(pop->GetParticleCount(), 10);
    pop->GetParticles(spawned.data(), 10);
    EXPECT_EQ(spawned[0].position, Vector3f(10, 0, 0));

    // Birth at rate 10: about ten per second of parent life; a non-looping sub of length 0.5
    // only for the first half second; none when the sub's particles die within the frame.
    struct BirthCase
    {
        bool looping;
        float lifetime;
        int low, high;
    };
    // Thirty frames are one second. The looping sub gets about 10, the one ending at 0.5 s about
    // 5, both with a margin of two; a lifetime of 0.01 s ends within the frame of birth and leaves
    // none.
    for (const BirthCase& c : {BirthCase{true, 5.0f, 8, 12}, BirthCase{false, 5.0f, 3, 7}, BirthCase{true, 0.01f, 0, 0}})
    {
        ParticleSystem* owner = NewSystem(0.0f);
        ParticleSystem* trail = NewSystem(10.0f, c.lifetime, "trail");
        trail->GetSettings().looping = c.looping;
        trail->GetSettings().lengthInSec = 0.5f;
        owner->GetSubModule().SetEnabled(true);
        owner->GetSubModule().SetReference(SubEmitterKind::Birth, trail);
        owner->Play();
        ParticleSystemParticle living = dying;
        // Three seconds outlast the one second simulated, so the owner's particle feeds its trail
        // through the whole run.
        living.lifetime = living.startLifetime = 3.0f;
        owner->SetParticles(&living, 1);
        Frames(30);
        EXPECT_GE(trail->GetParticleCount(), c.low) << c.looping << " " << c.lifetime;
        EXPECT_LE(trail->GetParticleCount(), c.high) << c.looping << " " << c.lifetime;
        // The owner's particle is still alive here, and later rows step it too. Switching the
        // module off stops it from feeding its trail any further.
        owner->GetSubModule().SetEnabled(false);
    }
}

TEST_F(ParticleComponentTest, SubEmitterLoopsEndAndAreReportedOnce)
{
    // The capture has to exist before the first Simulate, which is the call that reports the loop.
    LogCapture log;
    ParticleSystem* a = NewSystem(10.0f, 1.0f, "A");
    ParticleSystem* b = NewSystem(10.0f, 1.0f, "B");
    a->GetSubModule().SetEnabled(true);
    a->GetSubModule().SetReference(SubEmitterKind::Death, b);
    b->GetSubModule().SetEnabled(true);
    b->GetSubModule().SetReference(SubEmitterKind::Death, a);
    // The chain runs from A to B and back to A, so the reference held by B is the one ignored and
    // named in the message. The second call meets the same loop and must stay silent.
    a->Simulate(2.0f);
    a->Simulate(2.0f);
    EXPECT_EQ(log.CountInConsole("Particle system 'B': sub-emitter chain loops back; the looping reference is ignored."),
              1);

    // A system naming itself keeps its own emission.
    ParticleSystem* self = NewSystem(10.0f, 1.0f, "Self");
    self->GetSubModule().SetEnabled(true);
    self->GetSubModule().SetReference(SubEmitterKind::Death, self);
    self->Play();
    Frames(30);
    // A sub-emitter has stopEmitting set, as pop does above. The ignored self-reference must not
    // turn the system into one, so after a second at rate 10 it holds about ten particles of its
    // own.
    EXPECT_FALSE(self->GetState().stopEmitting);
    EXPECT_GT(self->GetParticleCount(), 5);
    EXPECT_EQ(log.CountInConsole("Particle system 'Self': sub-emitter chain loops back"), 1);
}

TEST_F(ParticleComponentTest, TheOwnerGetsARendererWithOneMaterialSlot)
{
    // Without default resources the built-in material is missing: the one slot holds none.
    LogCapture log;
    ParticleSystem* system = NewSystem();
    auto* renderer = system->GetGameObject()->QueryComponent<ParticleSystemRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetMaterialCount(), 1);
    EXPECT_TRUE(renderer->GetMaterial(0).IsNull());
    EXPECT_EQ(log.CountInConsole("Can't add component"), 0);
    // A second reset keeps the one renderer.
    system->ResetForOwner();
    int renderers = 0;
    Tovak::GameObject& owner = *system->GetGameObject();
    // Counted by class ID over all components, since QueryComponent returns a single one and would
    // not reveal a second renderer. The comparison adds 1 for a match and 0 otherwise.
    for (int i = 0; i < owner.GetComponentCount(); ++i)
        renderers += owner.GetComponentClassIDAtIndex(i) == ParticleSystemRenderer::GetClassIDStatic();
    EXPECT_EQ(renderers, 1);

    // The frame hands the bounds on in world space and takes the sort mode from the renderer.
    renderer->SetSortMode(2);
    system->GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(5, 0, 0));
    ParticleSystemParticle p{};
    p.size = 1.0f;
    p.position = Vector3f(1, 0, 0);
    p.lifetime = p.startLifetime = 5.0f;
    system->SetParticles(&p, 1);
    // Emission is off so that the bounds come from the one particle alone. It sits at local x = 1
    // under a transform at x = 5, which gives a world centre of 6.
    system->GetEmissionModule().SetEnabled(false);
    system->Play();
    Frames(1);
    EXPECT_EQ(system->GetState().sortMode, 2);
    EXPECT_NEAR(renderer->GetParticleWorldAABB().m_Center.x, 6.0f, 1e-4f);
    EXPECT_TRUE(renderer->IsInPendingUpdateList());
}

TEST_F(ParticleComponentTest, SubEmitterListsAndSharedSubs)
{
    // Kind order, none for an empty reference; the earlier of two equal entries is cleared.
    ParticleSystem* parent = NewSystem(0.0f);
    ParticleSystem* shared = NewSystem(0.0f, 5.0f, "shared");
    SubModule& subs = parent->GetSubModule();
    subs.SetReference(SubEmitterKind::Birth, shared);
    subs.SetReference(SubEmitterKind::Death, shared);
    // The list holds the references even though the module is still off; the event estimate below
    // is what takes the switch into account. RemoveDuplicates then works on this local list, and
    // both references still act in the second half of the test.
    SubModule::SubEmitters list = parent->GetSubEmitters();
    EXPECT_EQ(list, (SubModule::SubEmitters{shared, shared, nullptr}));
    SubModule::RemoveDuplicates(list);
    EXPECT_EQ(list, (SubModule::SubEmitters{nullptr, shared, nullptr}));
    EXPECT_EQ(parent->EstimateSubEmitterEvents(kFrame, false), 0) << "the module is off";

    // One system as birth and death sub-emitter receives both kinds of events.
    shared->SetEmissionRate(10.0f);
    shared->GetEmissionModule().GetEmissionData().burstCount = 1;
    shared->GetEmissionModule().GetEmissionData().burstParticleCount[0] = 100;
    subs.SetEnabled(true);
    parent->Play();
    ParticleSystemParticle p{};
    p.size = 1.0f;
    // At rate 10, half a second of life gives about 5 birth particles and the death adds 100, so
    // 105 are expected with a margin of two. The shared system's 5 s lifetime keeps them all until
    // the count is read.
    p.lifetime = p.startLifetime = 0.5f;
    parent->SetParticles(&p, 1);
    Frames(30);
    EXPECT_EQ(parent->GetParticleCount(), 0);
    // About five from the half second of birth, a hundred from the death burst.
    EXPECT_GE(shared->GetParticleCount(), 103);
    EXPECT_LE(shared->GetParticleCount(), 107);

    // A fixed delta of 0 set by a script is kept at 0.0001: the estimate has a step and ends.
    m_Time->SetFixedDeltaTime(0.0f);
    EXPECT_EQ(m_Time->GetFixedDeltaTime(), 0.0001f);
    parent->SetParticles(&p, 1);
    EXPECT_GT(parent->EstimateSubEmitterEvents(kFrame, true), 0);
    // No check follows: the case passes when the update returns. With a step of 0.0001 a frame of
    // 1/30 s holds about 333 steps, while a step of 0 would not get through it.
    ParticleSystem::UpdateSystems(ParticleSystem::GetActiveList(), kFrame, true, nullptr);
}

TEST_F(ParticleComponentTest, RendererFieldsMeshAndAxisWalk)
{
    ParticleSystem* system = NewSystem();
    auto* renderer = system->GetGameObject()->QueryComponent<ParticleSystemRenderer>();
    ASSERT_NE(renderer, nullptr);
    // The ID is given as a number and not through GetClassIDStatic, so a change of the number
    // itself is caught.
    EXPECT_EQ(Object::ClassIDToRTTI(199)->className, "ParticleSystemRenderer");
    EXPECT_EQ(Object::BaseClassIDOf(199), 25);
    TypeTree tree;
    TypeTreeTransfer treeTransfer(tree, 0, renderer, static_cast<int>(sizeof(ParticleSystemRenderer)));
    renderer->TransferTypeTree(treeTransfer);
    std::vector<std::string> tail;
    for (const TypeTree& child : tree.m_Children)
        tail.push_back(child.m_Name);
    // The renderer's own eight fields come last, after those of its base. The check must stop the
    // test on a shorter list, because the erase below steps back eight from the end.
    ASSERT_GE(tail.size(), 8u);
    tail.erase(tail.begin(), tail.end() - 8);
    EXPECT_EQ(tail, (std::vector<std::string>{"m_RenderMode", "m_MaxParticleSize", "m_CameraVelocityScale",
                                              "m_VelocityScale", "m_LengthScale", "m_SortingFudge", "m_SortMode",
                                              "m_Mesh"}));
    EXPECT_EQ(renderer->GetMaxParticleSize(), 0.5f);
    EXPECT_EQ(renderer->GetLengthScale(), 2.0f);
    // NaN is in the list because a plain test for less than 0 is false for it and would let it
    // through. The consistency check has to bring both values to 0.
    for (float bad : {-1.0f, std::nanf("")})
    {
        renderer->SetMaxParticleSize(bad);
        renderer->CheckConsistency();
        EXPECT_EQ(renderer->GetMaxParticleSize(), 0.0f);
    }

    // The cached indices: a list copied, a strip turned into a list, several sub-meshes none.
    Mesh* mesh = NewTestObject<Mesh>();
    m_Objects.push_back(mesh->GetInstanceID());
    const Vector3f points[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
    mesh->SetVertices(points, 4);
    // Five strip indices form three overlapping triangles. The repeated 2 makes the last two
    // degenerate, so a single triangle must remain in the list.
    const std::uint16_t strip[5] = {0, 1, 2, 2, 3};
    mesh->SetTrianglesU16(strip, 5, 0, true);
    renderer->SetMesh(mesh);
    renderer->UpdateCachedMesh();
    EXPECT_EQ(renderer->GetCachedMesh(), mesh);
    // Windows (0 1 2), odd (1 2 2) dropped, (2 2 3) dropped.
    EXPECT_EQ(renderer->GetCachedIndices(), (std::vector<std::uint16_t>{0, 1, 2}));
    const std::uint16_t list[6] = {0, 1, 2, 2, 1, 3};
    mesh->SetTrianglesU16(list, 6, 0, false);
    // The mesh is the same object as before with new triangles, so the update has to copy the
    // indices again and not stop at an unchanged pointer.
    renderer->UpdateCachedMesh();
    EXPECT_EQ(renderer->GetCachedIndices(), (std::vector<std::uint16_t>(list, list + 6)));
    mesh->SetSubMeshCount(2);
    renderer->UpdateCachedMesh();
    EXPECT_EQ(renderer->GetCachedMesh(), nullptr);
    EXPECT_TRUE(renderer->GetCachedIndices().empty());

    // The local box: the world box through the root's position and rotation only.
    Transform& place = *system->GetGameObject()->QueryComponent<Transform>();
    place.SetPosition(Vector3f(1, 2, 3));
    place.SetLocalScale(Vector3f(4, 4, 4));
    // The world centre (2, 2, 3) less the position (1, 2, 3) gives (1, 0, 0). The scale of 4 must
    // have no effect; dividing by it would give 0.25 and shrink the extents.
    renderer->SetParticleWorldAABB(AABB(Vector3f(2, 2, 3), Vector3f(1, 2, 3)));
    EXPECT_EQ(renderer->GetParticleLocalAABB().m_Center, Vector3f(1, 0, 0));
    EXPECT_EQ(renderer->GetParticleLocalAABB().m_Extent, Vector3f(1, 2, 3));
    // A quarter turn about z: world +x is the root's −y, and the extents swap x and y.
    place.SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), 1.57079632679f));
    const AABB turned = renderer->GetParticleLocalAABB();
    EXPECT_NEAR(turned.m_Center.x, 0.0f, 1e-5f);
    EXPECT_NEAR(turned.m_Center.y, -1.0f, 1e-5f);
    EXPECT_NEAR(turned.m_Extent.x, 2.0f, 1e-5f);
    EXPECT_NEAR(turned.m_Extent.y, 1.0f, 1e-5f);
    EXPECT_NEAR(turned.m_Extent.z, 3.0f, 1e-5f);

    // With its system the update makes the renderer visible; without one it only leaves the
    // pending list.
    renderer->SetVisible(false);
    renderer->UpdateRenderer();
    EXPECT_TRUE(renderer->GetVisible());
    Tovak::GameObject* lone = CreateGameObject("lone", "Transform", "ParticleSystemRenderer", nullptr);
    m_Objects.push_back(lone->GetInstanceID());
    auto* loneRenderer = lone->QueryComponent<ParticleSystemRenderer>();
    EXPECT_FALSE(loneRenderer->GetVisible());
    // Setting the box is what puts this renderer on the pending list, which the assertion below
    // confirms. It also leaves non-zero extents that the reset at the end has to clear.
    loneRenderer->SetParticleWorldAABB(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    ASSERT_TRUE(loneRenderer->IsInPendingUpdateList());
    loneRenderer->UpdateRenderer();
    EXPECT_FALSE(loneRenderer->GetVisible());
    EXPECT_FALSE(loneRenderer->IsInPendingUpdateList());

    // Round trip of every field, the mesh reference included; a reset brings the defaults back.
    renderer->SetRenderMode(ParticleSystemRenderMode::VerticalBillboard);
    renderer->SetMaxParticleSize(0.25f);
    renderer->SetCameraVelocityScale(0.5f);
    renderer->SetVelocityScale(1.5f);
    renderer->SetLengthScale(3.0f);
    renderer->SetSortingFudge(4.0f);
    renderer->SetSortMode(2);
    renderer->SetMesh(mesh);
    // The same flag goes to both writes and the read, because the bytes can match just when all
    // three cover the same fields.
    const std::vector<uint8_t> rendererBytes = WriteObject(*renderer, kIgnoreOwnershipLinks);
    ReadObject(rendererBytes, *loneRenderer, kIgnoreOwnershipLinks);
    EXPECT_EQ(WriteObject(*loneRenderer, kIgnoreOwnershipLinks), rendererBytes);
    EXPECT_EQ(loneRenderer->GetRenderMode(), ParticleSystemRenderMode::VerticalBillboard);
    EXPECT_EQ(loneRenderer->GetLengthScale(), 3.0f);
    EXPECT_EQ(loneRenderer->GetSortingFudge(), 4.0f);
    EXPECT_EQ(loneRenderer->GetSortMode(), 2);
    EXPECT_EQ(loneRenderer->GetMesh(), PPtr<Mesh>(mesh));
    loneRenderer->ResetDefaults();
    EXPECT_EQ(loneRenderer->GetRenderMode(), ParticleSystemRenderMode::Billboard);
    EXPECT_EQ(loneRenderer->GetMaxParticleSize(), 0.5f);
    EXPECT_TRUE(loneRenderer->GetMesh().IsNull());
    EXPECT_EQ(loneRenderer->GetParticleWorldAABB().m_Extent, Vector3f(0, 0, 0));

    // The axis walk: the system, its renderer-less subs once each, loops ended; a sub with a
    // renderer of its own (and what lies below it) is left alone.
    ParticleSystem* bare = NewSystem(1.0f, 1.0f, "bare");
    ParticleSystem* drawn = NewSystem(1.0f, 1.0f, "drawn");
    ParticleSystem* below = NewSystem(1.0f, 1.0f, "below");
    // NewSystem leaves a renderer on the owner, so it is removed from these two to make them
    // renderer-less. It goes at once, so the walk below no longer finds it.
    DestroyObjectImmediate(bare->GetGameObject()->QueryComponent<ParticleSystemRenderer>());
    DestroyObjectImmediate(below->GetGameObject()->QueryComponent<ParticleSystemRenderer>());
    system->GetSubModule().SetReference(SubEmitterKind::Birth, bare);
    system->GetSubModule().SetReference(SubEmitterKind::Death, drawn);
    // Closes a loop from system to bare and back, so the walk has to remember where it has been in
    // order to end.
    bare->GetSubModule().SetReference(SubEmitterKind::Death, system);
    drawn->GetSubModule().SetReference(SubEmitterKind::Death, below);
    // The modules were not switched on for these references, yet bare gets its axis array: the
    // walk follows the references themselves. below has no renderer either but is reached just
    // through drawn, where the walk stops.
    ParticleSystemRenderer::EnsureAxisOfRotation(*system);
    EXPECT_TRUE(system->GetParticles().usesAxisOfRotation);
    EXPECT_TRUE(bare->GetParticles().usesAxisOfRotation);
    EXPECT_FALSE(drawn->GetParticles().usesAxisOfRotation);
    EXPECT_FALSE(below->GetParticles().usesAxisOfRotation);
}
