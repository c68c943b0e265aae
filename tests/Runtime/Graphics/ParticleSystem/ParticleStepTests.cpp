/*
 * Tests the particle step end to end: how a frame's delta is cut into steps, how particles are
 * born, age, collide, die and get sorted, and how mesh shapes place them. Most cases build a
 * system through the fixture, poke its state or modules directly, run a frame over the shared
 * active list and then compare a copied snapshot of the particles with hand-worked numbers.
 * Because that list is shared, a test that builds several systems in turn destroys the earlier
 * ones first wherever they would disturb the next check. The sort and mesh placement cases call
 * their functions directly, without running a frame.
 */
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/SceneTestSupport.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/VertexBufferData.h"
#include "Runtime/Graphics/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/SubModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemSort.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/Graphics/ParticleSystem/ParticleTestSupport.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestObjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
// Value-initialising the record zeroes the fields not assigned here, such as rotation and angular
// velocity. The lifetime is taken as given, so a negative value yields an already dead particle,
// which the SetParticles test relies on.
ParticleSystemParticle Record(const Vector3f& position, float lifetime, const Vector3f& velocity = Vector3f())
{
    ParticleSystemParticle r{};
    r.position = position;
    r.velocity = velocity;
    r.size = 1.0f;
    r.color = ColorRGBA32(255, 255, 255, 255);
    r.lifetime = lifetime;
    r.startLifetime = lifetime;
    return r;
}

// Shared fixture for the step tests. It switches off the emission and shape modules so that a
// particle count or position changes only through what the test itself asks for.
class ParticleStepTest : public ParticleObjectsTest
{
protected:
    // A playing system in the active list, with the given particles; it emits only on request
    // and starts particles where the initial module puts them.
    ParticleSystem* NewSystem(std::initializer_list<ParticleSystemParticle> particles = {})
    {
        // The names form a list ended by nullptr. The instance ID goes into m_Objects so that the
        // object can be cleaned up with the fixture's others.
        Tovak::GameObject* gameObject = CreateGameObject("ps", "Transform", "ParticleSystem", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        ParticleSystem* system = gameObject->QueryComponent<ParticleSystem>();
        // With emission off, new particles come from emitCount alone; with the shape off, they
        // keep the position and velocity that the initial module gave them. A test of either
        // module has to enable it again.
        system->GetEmissionModule().SetEnabled(false);
        system->GetShapeModule().SetEnabled(false);
        const std::vector<ParticleSystemParticle> records(particles);
        if (!records.empty())
            system->SetParticles(records.data(), static_cast<int>(records.size()));
        // Playing is set after the particles are stored, and the system must also be in the active
        // list, because Frame steps that list and not a particular system.
        system->GetState().playing = true;
        system->AddToActiveList();
        return system;
    }
    // Advances every system in the active list, so anything left over from an earlier part of a
    // test is stepped as well. Without a scheduler the work stays on the calling thread.
    static void Frame(float dt, JobScheduler* scheduler = nullptr)
    {
        ParticleSystem::UpdateSystems(ParticleSystem::GetActiveList(), dt, false, scheduler);
    }
    // Returns a copy sized by the current particle count. Later frames don't change it, so a test
    // can hold it while the system moves on, but it has to ask again to see new values.
    static std::vector<ParticleSystemParticle> Particles(ParticleSystem& system)
    {
        std::vector<ParticleSystemParticle> records(static_cast<size_t>(system.GetParticleCount()));
        system.GetParticles(records.data(), static_cast<int>(records.size()));
        return records;
    }
};
} // namespace

TEST_F(ParticleStepTest, ComponentShellAndStepCut)
{
    const RTTI* record = Object::ClassIDToRTTI(198);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->className, "ParticleSystem");
    EXPECT_EQ(Object::BaseClassIDOf(198), 2);
    EXPECT_FALSE(record->isAbstract);
    // The player loop reaches particle systems through this hook, so the pointer has to be
    // registered for systems to advance in a running player.
    EXPECT_EQ(GetPlayerLoopHooks().updateParticleSystems, &ParticleSystem::UpdateAllParticleSystems);

    // Built by hand instead of through NewSystem, which disables modules and sets playing, and
    // would therefore hide the creation defaults checked below.
    Tovak::GameObject* gameObject = CreateGameObject("ps", "Transform", "ParticleSystem", nullptr);
    m_Objects.push_back(gameObject->GetInstanceID());
    ParticleSystem* system = gameObject->QueryComponent<ParticleSystem>();
    EXPECT_EQ(system->GetSettings().lengthInSec, 5.0f);
    EXPECT_TRUE(system->GetSettings().looping);
    EXPECT_TRUE(system->GetSettings().moveWithTransform);
    EXPECT_TRUE(system->GetInitialModule().GetEnabled());
    EXPECT_TRUE(system->GetShapeModule().GetEnabled());
    EXPECT_TRUE(system->GetEmissionModule().GetEnabled());
    EXPECT_FALSE(system->GetSubModule().GetEnabled());
    EXPECT_EQ(system->GetInitialModule().GetMaxNumParticles(), 1000);
    EXPECT_EQ(system->GetJobDeltaTime(), 1.0f);
    EXPECT_TRUE(system->GetState().restartOnPlay);
    EXPECT_EQ(system->GetState().maxSize, 1.0f);

    struct Case
    {
        float dt;
        float step;
    };
    // The expected steps divide the delta evenly so that no step exceeds 0.03. For 0.1 that takes
    // four steps of 0.025, for 0.2 seven of about 0.0286, and 0.031, just over the limit, is
    // already halved to 0.0155. A delta of exactly 0.03 stays whole.
    const Case cases[] = {{0.01f, 0.01f}, {0.03f, 0.03f}, {0.1f, 0.025f}, {0.2f, 0.2f / 7}, {0.031f, 0.0155f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ParticleSystem::GetTimeStep(c.dt, false), c.step) << c.dt;
    // With the flag set, the step is the fixed delta time and the frame's delta of 0.2 is not
    // divided at all.
    m_Time->SetFixedDeltaTime(0.05f);
    EXPECT_FLOAT_EQ(ParticleSystem::GetTimeStep(0.2f, true), 0.05f);
}

TEST_F(ParticleStepTest, TinyFramesAndZeroSpeedLeaveSystemsUntouched)
{
    ParticleSystem* system = NewSystem({Record(Vector3f(5, 5, 5), 10.0f, Vector3f(1, 0, 0))});

    // The player loop's entry: a delta below 1e-4 does nothing at all.
    m_Time->SetCaptureFramerate(10);
    // A capture rate of 10 gives 0.1 s per frame, and 0.1 * 0.0009 = 9e-5, just under the 1e-4
    // threshold. The assertion after the update makes sure the delta really is that small before
    // anything is concluded from it.
    m_Time->SetTimeScale(0.0009f);
    m_Time->Update();
    ASSERT_NEAR(m_Time->GetDeltaTime(), 9e-5f, 1e-7f);
    ParticleSystem::UpdateAllParticleSystems();
    EXPECT_EQ(system->GetState().time, 0.0f);
    // The particle sits at (5, 5, 5), so any bounds computation would give a non-zero corner. Zero
    // here shows that none took place.
    EXPECT_EQ(system->GetState().bounds.GetMax(), Vector3f(0, 0, 0));
    // Below 1e-4 through UpdateSystems: prepared and ended, not simulated.
    Frame(9e-5f);
    EXPECT_EQ(system->GetState().time, 0.0f);
    EXPECT_EQ(Particles(*system)[0].position, Vector3f(5, 5, 5));

    // Speed 0: not even the bounds.
    system->GetSettings().speed = 0.0f;
    Frame(0.1f);
    EXPECT_EQ(system->GetState().time, 0.0f);
    // The skipped 0.1 s must not be saved up either; otherwise the system would jump ahead as soon
    // as its speed was raised again.
    EXPECT_EQ(system->GetState().accumulatedTime, 0.0f);
    EXPECT_EQ(system->GetState().bounds.GetMax(), Vector3f(0, 0, 0));
    EXPECT_EQ(Particles(*system)[0].position, Vector3f(5, 5, 5));

    // A negative speed counts as 0.
    system->GetSettings().speed = -2.0f;
    Frame(0.1f);
    EXPECT_EQ(system->GetState().time, 0.0f);

    // The loop's entry with a real delta simulates.
    system->GetSettings().speed = 1.0f;
    // The capture rate of 10 still applies, so the delta is now 0.1 s. At a velocity of 1 along x
    // the particle goes from 5 to 5.1.
    m_Time->SetTimeScale(1.0f);
    m_Time->Update();
    ParticleSystem::UpdateAllParticleSystems();
    EXPECT_NEAR(system->GetState().time, 0.1f, 1e-6f);
    EXPECT_NEAR(Particles(*system)[0].position.x, 5.1f, 1e-5f);
}

TEST_F(ParticleStepTest, FramesAreCutIntoStepsAndTheRestIsCarried)
{
    ParticleSystem* quick = NewSystem();
    Frame(0.1f);
    // Four steps of 0.025: the whole frame simulated, nothing carried.
    EXPECT_NEAR(quick->GetState().time, 0.1f, 1e-6f);
    // Compared with one step and not with zero, which leaves room for rounding in the repeated
    // subtraction. No planned step may be left over once the frame is done.
    EXPECT_LT(quick->GetState().accumulatedTime, 0.025f);
    EXPECT_EQ(quick->GetState().stepsRemaining, 0);
    DestroyAll();

    // A 0.5 s delay and frames of 0.2 s: nothing for two frames, then three steps of 0.2 / 7
    // with about 0.0143 carried, then seven steps.
    ParticleSystem* delayed = NewSystem();
    ParticleSystemState& state = delayed->GetState();
    // The delay is consumed by whole frames first: 0.5 - 0.2 = 0.3, then 0.3 - 0.2 = 0.1. In the
    // third frame the last 0.1 s of delay is used up and the other 0.1 s is simulated.
    state.delayRemaining = 0.5f;
    const float step = 0.2f / 7.0f;
    Frame(0.2f);
    EXPECT_EQ(state.time, 0.0f);
    EXPECT_NEAR(state.delayRemaining, 0.3f, 1e-6f);
    // Time spent waiting must not pile up as accumulated time, or the system would catch up on its
    // own delay once it started.
    EXPECT_EQ(state.accumulatedTime, 0.0f);
    Frame(0.2f);
    EXPECT_EQ(state.time, 0.0f);
    EXPECT_NEAR(state.delayRemaining, 0.1f, 1e-6f);
    Frame(0.2f);
    EXPECT_EQ(state.delayRemaining, 0.0f);
    // Of the 0.1 s left after the delay, three steps of about 0.0286 fit, which makes 0.0857 and
    // leaves 0.0143.
    EXPECT_NEAR(state.time, 3 * step, 1e-6f);
    EXPECT_NEAR(state.accumulatedTime, 0.1f - 3 * step, 1e-6f);
    Frame(0.2f);
    // The carried 0.0143 plus 0.2 is 0.2143, or seven and a half steps. Seven are run, which makes
    // ten in all, and the same 0.0143 is carried again.
    EXPECT_NEAR(state.time, 10 * step, 1e-5f);
    EXPECT_NEAR(state.accumulatedTime, 0.1f - 3 * step, 1e-5f);
}

TEST_F(ParticleStepTest, CyclesWrapOnceAndNonLoopingSystemsEnd)
{
    ParticleSystem* looping = NewSystem();
    looping->GetSettings().lengthInSec = 0.1f;
    // One step of 0.03 takes the time to 0.12, past the 0.1 cycle, and wrapping subtracts the
    // length to give 0.02.
    looping->GetState().time = 0.09f;
    Frame(0.03f);
    EXPECT_NEAR(looping->GetState().time, 0.02f, 1e-6f);
    // A step longer than the cycle still wraps only once.
    looping->GetState().time = 0.09f;
    // Here 0.09 + 0.02 = 0.11, and a single subtraction of 0.01 leaves 0.1, still far beyond the
    // cycle. A modulo would give a value below 0.01 and fail the check.
    looping->GetSettings().lengthInSec = 0.01f;
    Frame(0.02f);
    EXPECT_NEAR(looping->GetState().time, 0.1f, 1e-6f);
    DestroyAll();

    // The particle lives 2.45 s against a cycle of 2 s, so there is a stretch in which emission
    // has ended but the system still has something to simulate.
    ParticleSystem* once = NewSystem({Record(Vector3f(), 2.45f)});
    once->GetSettings().lengthInSec = 2.0f;
    once->GetSettings().looping = false;
    ParticleSystemState& state = once->GetState();
    int frames = 0;
    // The frame cap keeps a system that never stops from hanging the test; the frame count check
    // below would then fail instead.
    while (!state.stopEmitting && frames < 40)
    {
        Frame(0.1f);
        ++frames;
    }
    EXPECT_TRUE(state.stopEmitting);
    EXPECT_TRUE(state.restartOnPlay);
    // An exact comparison: the time is held at the cycle length when emission ends and doesn't
    // keep the overshoot of the last step. It must still be 2 after the remaining particle has
    // died.
    EXPECT_EQ(state.time, 2.0f);
    // Twenty frames of 0.1 s make up the 2 s cycle. One more is allowed because the summed float
    // steps may land just short of it.
    EXPECT_GE(frames, 20);
    EXPECT_LE(frames, 21);
    // The particle lives on; the system plays until it is gone, then leaves the list.
    EXPECT_TRUE(state.playing);
    EXPECT_EQ(once->GetParticleCount(), 1);
    EXPECT_TRUE(once->IsInActiveList());
    while (once->GetParticleCount() > 0 && frames < 60)
    {
        Frame(0.1f);
        ++frames;
    }
    EXPECT_EQ(once->GetParticleCount(), 0);
    EXPECT_FALSE(state.playing);
    EXPECT_FALSE(once->IsInActiveList());
    EXPECT_EQ(state.time, 2.0f);
}

TEST_F(ParticleStepTest, DeathsMoveTheLastParticleIntoTheHole)
{
    // The first particle has 0.01 s left and dies within the 0.02 s frame, while the other two
    // outlive it easily. Their x values serve as names for seeing which one ends up where.
    ParticleSystem* system =
        NewSystem({Record(Vector3f(0, 0, 0), 0.01f), Record(Vector3f(1, 0, 0), 5.0f), Record(Vector3f(2, 0, 0), 5.0f)});
    Frame(0.02f);
    const std::vector<ParticleSystemParticle> after = Particles(*system);
    ASSERT_EQ(after.size(), 2u);
    // The last particle, x = 2, now fills index 0 and the middle one has not moved. Removal
    // therefore costs one copy but doesn't keep the order, so an index can't identify a particle
    // across steps.
    EXPECT_EQ(after[0].position.x, 2.0f);
    EXPECT_EQ(after[1].position.x, 1.0f);
    EXPECT_NEAR(after[0].lifetime, 4.98f, 1e-6f);

    // Integration: position by velocity plus animated velocity, rotation by angular velocity
    // (which the initial module clears every step).
    ParticleSystemParticle moving = Record(Vector3f(0, 0, 0), 5.0f, Vector3f(0, 2, 0));
    // If this value reached the integration, the rotation would become 3 * 0.02 = 0.06. The zero
    // expected below shows that the clearing happens before the rotation is advanced.
    moving.angularVelocity = 3.0f;
    system->SetParticles(&moving, 1);
    Frame(0.02f);
    const ParticleSystemParticle moved = Particles(*system)[0];
    EXPECT_NEAR(moved.position.y, 0.04f, 1e-6f);
    EXPECT_EQ(moved.rotation, 0.0f);
    EXPECT_EQ(moved.angularVelocity, 0.0f);
}

TEST_F(ParticleStepTest, RequestsBeyondTheLimitAreDropped)
{
    struct Case
    {
        int existing;
        int limit;
        int requested;
        int expected;
    };
    // The rows cover a request cut at the limit, a negative limit that acts as zero, existing
    // particles trimmed from five to two, an empty request, and one that fits: 3 + 4 = 7.
    const Case cases[] = {{0, 10, 12, 10}, {0, -5, 3, 0}, {5, 2, 1, 2}, {0, 1000, 0, 0}, {3, 1000, 4, 7}};
    for (const Case& c : cases)
    {
        ParticleSystem* system = NewSystem();
        std::vector<ParticleSystemParticle> records(static_cast<size_t>(c.existing), Record(Vector3f(), 10.0f));
        system->SetParticles(records.data(), c.existing);
        system->GetInitialModule().SetMaxNumParticles(c.limit);
        system->GetState().emitCount = c.requested;
        Frame(0.02f);
        EXPECT_EQ(system->GetParticleCount(), c.expected) << c.existing << " " << c.limit << " " << c.requested;
        // The request is cleared even when part of it was dropped. The second frame then adds
        // nothing, so the excess is lost and not made up later.
        EXPECT_EQ(system->GetState().emitCount, 0);
        Frame(0.02f);
        EXPECT_EQ(system->GetParticleCount(), c.expected);
        DestroyAll();
    }

    // New particles get the initial module's start values: one unit along the matrix's z axis.
    ParticleSystem* system = NewSystem();
    system->GetState().emitCount = 2;
    Frame(0.02f);
    const std::vector<ParticleSystemParticle> born = Particles(*system);
    ASSERT_EQ(born.size(), 2u);
    for (const ParticleSystemParticle& p : born)
    {
        EXPECT_EQ(p.startLifetime, 1.0f);
        EXPECT_EQ(p.size, 1.0f);
        EXPECT_EQ(p.color, ColorRGBA32(255, 255, 255, 255));
        EXPECT_EQ(p.rotation, 1.0f);
        EXPECT_EQ(p.velocity, Vector3f(0, 0, 1));
    }
    // Particles born in the same step must draw separate random values; a shared one would make
    // them vary in lockstep.
    EXPECT_NE(born[0].randomValue, born[1].randomValue);
}

TEST_F(ParticleStepTest, SetParticlesDropsTheDeadAndBoundsHoldHalfADiagonal)
{
    ParticleSystem* system = NewSystem();
    // Dead and living records alternate, so the check covers both the filtering and the order of
    // the survivors: lifetimes 1 and 2 stay in sequence.
    const ParticleSystemParticle records[] = {Record(Vector3f(1, 0, 0), 1.0f), Record(Vector3f(2, 0, 0), -1.0f),
                                              Record(Vector3f(3, 0, 0), 2.0f), Record(Vector3f(4, 0, 0), -0.5f)};
    system->SetParticles(records, 4);
    std::vector<ParticleSystemParticle> kept = Particles(*system);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].lifetime, 1.0f);
    EXPECT_EQ(kept[1].lifetime, 2.0f);
    // Copied out with the optional arrays' creation values.
    EXPECT_EQ(kept[0].axisOfRotation, Vector3f(0, 0, 0));

    const ParticleSystemParticle single = Record(Vector3f(0, 0, 0), 10.0f);
    system->SetParticles(&single, 1);
    Frame(0.02f);
    // Half the diagonal of a unit square is about 0.7071, but the expected margin is 0.71. With a
    // tolerance of 1e-6 the more exact figure would fail, so the rounded factor is part of what
    // this test holds in place.
    EXPECT_NEAR(system->GetState().bounds.GetMin().x, -0.71f, 1e-6f);
    EXPECT_NEAR(system->GetState().bounds.GetMax().z, 0.71f, 1e-6f);

    // Without particles both corners are zero.
    system->SetParticles(nullptr, 0);
    Frame(0.02f);
    EXPECT_EQ(system->GetState().bounds.GetMin(), Vector3f(0, 0, 0));
    EXPECT_EQ(system->GetState().bounds.GetMax(), Vector3f(0, 0, 0));
}

// The emission module through the step: rate particles spread over the frame, the limit read at
// every spawn, distance emission only while playing and emitting.
TEST_F(ParticleStepTest, TheEmissionModuleFeedsTheStep)
{
    ParticleSystem* system = NewSystem();
    system->GetEmissionModule().SetEnabled(true);
    system->GetEmissionModule().GetEmissionData().rate.SetScalar(10.0f);
    system->GetEmissionModule().GetEmissionData().rate.BuildCurves();
    // A lifetime of 10 s outlasts the whole second simulated here, so the count reflects births
    // only.
    system->GetInitialModule().GetLifeTimeCurve().SetScalar(10.0f);
    system->GetInitialModule().GetLifeTimeCurve().BuildCurves();
    for (int frame = 0; frame < 10; ++frame)
        Frame(0.1f);
    // Ten frames of 0.1 s at a rate of 10 per second give ten particles. One either way is
    // allowed, since the last fraction of a particle may fall on either side of the final step.
    EXPECT_NEAR(system->GetParticleCount(), 10, 1);
    // Rate particles of one step have lived different shares of it: distinct lifetimes.
    const std::vector<ParticleSystemParticle> born = Particles(*system);
    EXPECT_NE(born.front().lifetime, born.back().lifetime);

    // Lowering the limit cuts the storage at the next spawn.
    system->GetInitialModule().SetMaxNumParticles(4);
    // At this rate about one particle is due in each frame, so two frames are enough to include a
    // spawn. The trimming hangs on that spawn, not on setting the limit.
    for (int frame = 0; frame < 2; ++frame)
        Frame(0.1f);
    EXPECT_EQ(system->GetParticleCount(), 4);
    DestroyAll();

    // Distance emission in world space: nothing while stopped, rate 2 per unit while moving.
    ParticleSystem* mover = NewSystem();
    mover->GetSettings().moveWithTransform = false;
    mover->GetEmissionModule().SetEnabled(true);
    mover->GetEmissionModule().GetEmissionData().type = EmissionType::Distance;
    mover->GetEmissionModule().GetEmissionData().rate.SetScalar(2.0f);
    mover->GetEmissionModule().GetEmissionData().rate.BuildCurves();
    Transform* transform = mover->GetGameObject()->QueryComponent<Transform>();
    // The transform moves five units while the system is stopped. At rate 2 that would make ten
    // particles if distance counted without playing.
    mover->GetState().playing = false;
    for (int frame = 1; frame <= 5; ++frame)
    {
        transform->SetPosition(Vector3f(static_cast<float>(frame), 0, 0));
        Frame(0.1f);
    }
    EXPECT_EQ(mover->GetParticleCount(), 0);
    mover->GetState().playing = true;
    // Distance is measured from oldPosition, so it is set to the current place at x = 5 before
    // emission begins. This way the first playing frame covers one unit.
    mover->GetState().oldPosition = transform->GetPosition();
    for (int frame = 6; frame <= 8; ++frame)
    {
        transform->SetPosition(Vector3f(static_cast<float>(frame), 0, 0));
        Frame(0.1f);
    }
    // Three frames of one unit at rate 2 give six particles. They live for 1 s by default and only
    // 0.3 s passes, so none has died yet.
    EXPECT_NEAR(mover->GetParticleCount(), 6, 1);
}

TEST_F(ParticleStepTest, CollisionPlanesTable)
{
    Tovak::GameObject* floor = CreateGameObject("floor", "Transform", nullptr);
    m_Objects.push_back(floor->GetInstanceID());
    Transform* floorTransform = floor->QueryComponent<Transform>();
    struct Case
    {
        float dampen;
        float bounce;
        float energyLoss;
        float minKillSpeed;
        int type;
        float expectedY;  // velocity after the step, when it lives
        bool dies;
    };
    // In order: full bounce, half bounce, half dampening, total energy loss, a kill by speed, and
    // the other collision type. In the fifth row, dampening by 0.9 leaves a speed of about 1,
    // below the minimum of 2, so the particle dies. In the last row the planes have no effect and
    // the particle falls on at -10.
    const Case cases[] = {
        {0.0f, 1.0f, 0.0f, 0.0f, 0, 10.0f, false}, {0.0f, 0.5f, 0.0f, 0.0f, 0, 5.0f, false},
        {0.5f, 1.0f, 0.0f, 0.0f, 0, 5.0f, false},  {0.0f, 1.0f, 1.0f, 0.0f, 0, 0.0f, true},
        {0.9f, 1.0f, 0.0f, 2.0f, 0, 0.0f, true},   {0.0f, 1.0f, 0.0f, 0.0f, 1, -10.0f, false},
    };
    for (const Case& c : cases)
    {
        ParticleSystem* system = NewSystem();
        system->GetSettings().moveWithTransform = false;
        CollisionModule& collision = system->GetCollisionModule();
        collision.SetEnabled(true);
        // Slot 1 is used with slot 0 left empty, so the plane count of 1 below also shows that
        // empty slots are skipped.
        collision.SetPlane(1, floorTransform);
        collision.SetDampen(c.dampen);
        collision.SetBounce(c.bounce);
        collision.SetEnergyLossOnCollision(c.energyLoss);
        collision.SetMinKillSpeed(c.minKillSpeed);
        collision.SetType(c.type);
        collision.Validate();
        // Falling at 10 units per second, 0.1 units above the floor, for a step of 0.02 s.
        const ParticleSystemParticle falling = Record(Vector3f(0, 0.1f, 0), 5.0f, Vector3f(0, -10, 0));
        system->SetParticles(&falling, 1);
        system->GetState().accumulatedTime = 0.0f;
        Frame(0.02f);
        EXPECT_EQ(collision.GetPlaneCount(), 1);
        ASSERT_EQ(system->GetParticleCount(), c.dies ? 0 : 1) << c.dampen << " " << c.energyLoss;
        // A dead particle leaves no record to read, so the velocity and position checks apply to
        // survivors alone.
        if (c.dies)
            continue;
        const ParticleSystemParticle after = Particles(*system)[0];
        EXPECT_NEAR(after.velocity.y, c.expectedY, 1e-4f);
        if (c.type == 0 && c.bounce == 1.0f && c.dampen == 0.0f)
        {
            // Unhindered, the particle would reach 0.1 - 10 * 0.02 = -0.1. Reflected at the floor,
            // it comes out at 0.1, the height it started from.
            EXPECT_NEAR(after.position.y, 0.1f, 1e-5f); // mirrored above the floor
        }
        // Removes just this system, because the floor object is shared by all the rows and must
        // outlive the loop body.
        DestroyObjectImmediate(system->GetGameObject());
    }
}

TEST_F(ParticleStepTest, CollisionPlanesPackAndFollowTheSystemsSpace)
{
    Tovak::GameObject* a = CreateGameObject("a", "Transform", nullptr);
    Tovak::GameObject* b = CreateGameObject("b", "Transform", nullptr);
    m_Objects.push_back(a->GetInstanceID());
    m_Objects.push_back(b->GetInstanceID());
    b->QueryComponent<Transform>()->SetPosition(Vector3f(0, -1, 0));
    ParticleSystem* system = NewSystem();
    // The planes lie at world heights 0 and -1 and the system at 5. In the system's local space
    // they are therefore at -5 and -6, which gives the distances 5 and 6 expected below.
    system->GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(0, 5, 0));
    CollisionModule& collision = system->GetCollisionModule();
    collision.SetEnabled(true);
    collision.SetPlane(0, a->QueryComponent<Transform>());
    collision.SetPlane(2, b->QueryComponent<Transform>());
    // Resting on the plane: no collision; the planes sit 5 and 6 units below in local space.
    const ParticleSystemParticle resting = Record(Vector3f(0, -5, 0), 5.0f);
    system->SetParticles(&resting, 1);
    Frame(0.02f);
    // Slots 0 and 2 were filled, yet the planes are read back at 0 and 1: they are packed without
    // gaps, so a plane's index need not match its slot.
    ASSERT_EQ(collision.GetPlaneCount(), 2);
    EXPECT_NEAR(collision.GetPlane(0).distance, 5.0f, 1e-5f);
    EXPECT_NEAR(collision.GetPlane(1).distance, 6.0f, 1e-5f);
    EXPECT_EQ(Particles(*system)[0].position, Vector3f(0, -5, 0));
    EXPECT_EQ(Particles(*system)[0].velocity, Vector3f(0, 0, 0));
}

TEST_F(ParticleStepTest, InactiveSystemsGetNoJobAndKeepTheirState)
{
    ParticleSystem* system = NewSystem({Record(Vector3f(), 10.0f, Vector3f(1, 0, 0))});
    system->GetState().emitCount = 3;
    system->GetGameObject()->Deactivate(kNormalDeactivate);
    system->GetGameObject()->SetActiveFlag(false);
    // Put into the list again after deactivation, so that the frame really meets an inactive
    // system and the result doesn't merely come from its absence.
    system->AddToActiveList();
    Frame(0.1f);
    EXPECT_EQ(system->GetState().time, 0.0f);
    // The pending request survives the skipped frame and stays available for when the system
    // becomes active again.
    EXPECT_EQ(system->GetState().emitCount, 3);
    EXPECT_EQ(system->GetParticleCount(), 1);
    EXPECT_TRUE(system->IsInActiveList());
}

TEST_F(ParticleStepTest, SortModesOrderByLifetime)
{
    // The x position names each particle, since sorting changes the indices. The lifetimes for x =
    // 0 to 3 are 3, 1, 5 and 2.
    for (int mode : {0, 1, 2, 3})
    {
        ParticleSystem* system = NewSystem({Record(Vector3f(0, 0, 0), 3.0f), Record(Vector3f(1, 0, 0), 1.0f),
                                            Record(Vector3f(2, 0, 0), 5.0f), Record(Vector3f(3, 0, 0), 2.0f)});
        // The frame takes the mode from the renderer.
        system->GetGameObject()->QueryComponent<ParticleSystemRenderer>()->SetSortMode(mode);
        Frame(0.02f);
        std::vector<float> order;
        for (const ParticleSystemParticle& p : Particles(*system))
            order.push_back(p.position.x);
        // Mode 2 puts the longest remaining lifetime first (5, 3, 2, 1) and mode 3 the shortest
        // (1, 2, 3, 5). Modes 0 and 1 are expected to leave these particles, which all have z = 0,
        // in the given order.
        const std::vector<float> expected = mode == 2   ? std::vector<float>{2, 0, 3, 1}
                                            : mode == 3 ? std::vector<float>{1, 3, 0, 2}
                                                        : std::vector<float>{0, 1, 2, 3};
        EXPECT_EQ(order, expected) << mode;
        DestroyAll();
    }
}

TEST(ParticleSort, KeysAreClampedAndTheWholeStorageFollows)
{
    // 40000 * 1e6 is 4e10, far outside the range of a 32-bit int, where a plain float conversion
    // is undefined in C++. Such values have to be held at the nearest end of the range, and NaN
    // needs a key of its own, here 0.
    EXPECT_EQ(ParticleSortKeyFromScaled(40000.0f * 1e6f), 0x7FFFFFFF);
    // Written as a subtraction because 2147483648 doesn't fit in an int literal, so negating it
    // would not give an int.
    EXPECT_EQ(ParticleSortKeyFromScaled(-40000.0f * 1e6f), -2147483647 - 1);
    EXPECT_EQ(ParticleSortKeyFromScaled(std::numeric_limits<float>::quiet_NaN()), 0);
    // Keys are cut toward zero and not rounded down, which would give -3.
    EXPECT_EQ(ParticleSortKeyFromScaled(-2.9f), -2);
    // This is the largest float below 2 to the power of 31, so it must pass through unchanged and
    // not be caught by the clamp.
    EXPECT_EQ(ParticleSortKeyFromScaled(2147483520.0f), 2147483520);

    // View depth: the third row of the matrix; ascending puts the farthest (most negative) first.
    ParticleSystemParticles p;
    // The two depths of a million run into the clamp at either end, and the NaN with its key of 0
    // belongs between -1 and 0.5.
    const float depths[] = {-1.0f, 1e6f, std::numeric_limits<float>::quiet_NaN(), -1e6f, 0.5f};
    p.Resize(5);
    p.CreateAxisOfRotation();
    for (int i = 0; i < 5; ++i)
    {
        p.position[i] = Vector3f(0, 0, depths[i]);
        // Lifetime and axis both carry the original index. After the sort they must still agree at
        // every position, which fails if one array is left behind or permuted differently.
        p.lifetime[i] = static_cast<float>(i);
        p.axisOfRotation[i] = Vector3f(static_cast<float>(i), 0, 0);
    }
    SortParticlesByKey(p, Matrix4x4f::identity, ParticleSortKey::ViewDepth);
    const float expected[] = {-1e6f, -1.0f, 0.0f /* NaN, key 0 */, 0.5f, 1e6f};
    for (int i = 0; i < 5; ++i)
    {
        // NaN is not equal to itself, so this slot can't go through the equality check.
        if (i == 2)
            EXPECT_TRUE(std::isnan(p.position[i].z));
        else
            EXPECT_EQ(p.position[i].z, expected[i]) << i;
        // Every array moved with its particle.
        EXPECT_EQ(p.axisOfRotation[i].x, p.lifetime[i]);
    }

    // Long random permutations come out ordered.
    std::mt19937 random(3);
    ParticleSystemParticles many;
    many.Resize(500);
    for (int i = 0; i < 500; ++i)
    {
        many.lifetime[i] = std::uniform_real_distribution<float>(0.0f, 100.0f)(random);
        many.size[i] = many.lifetime[i];
    }
    SortParticlesByKey(many, Matrix4x4f::identity, ParticleSortKey::OldestFirst);
    for (int i = 1; i < 500; ++i)
    {
        // The order holds for the integer keys, not for the lifetimes themselves. Two lifetimes
        // less than 1/40000 apart can share a key and come out either way round, so the scaled and
        // truncated values are compared.
        EXPECT_LE(static_cast<int>(40000 * many.lifetime[i - 1]), static_cast<int>(40000 * many.lifetime[i]));
        EXPECT_EQ(many.size[i], many.lifetime[i]);
    }
}

namespace
{
// Adds a reproducible simulation that can run with or without a scheduler. Comparing the returned
// bytes shows whether spreading the systems over threads changes any result.
class ParticleThreadedStepTest : public ParticleStepTest
{
public:
    // Sixteen systems of different particles and sort modes, ten frames; their storage as bytes.
    std::vector<unsigned char> SimulateSixteen(JobScheduler* scheduler)
    {
        std::vector<ParticleSystem*> systems;
        // The generator is created anew with a fixed seed on each call, so every run starts from
        // the same particles.
        std::mt19937 random(11);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        for (int s = 0; s < 16; ++s)
        {
            ParticleSystem* system = NewSystem();
            std::vector<ParticleSystemParticle> records;
            // The counts run from 200 to 350, which gives the jobs unequal sizes. Lifetimes fall
            // between 0.05 and 1.05 s while the run lasts a third of a second, so some particles
            // die on the way and the removal path is exercised too.
            for (int i = 0; i < 200 + 10 * s; ++i)
                records.push_back(Record(Vector3f(unit(random), unit(random), unit(random)),
                                         0.05f + 0.5f * (unit(random) + 1.0f),
                                         Vector3f(unit(random), unit(random), unit(random))));
            system->SetParticles(records.data(), static_cast<int>(records.size()));
            system->GetState().sortMode = s % 4;
            // Fixed seeds: a zero seed draws the next value of a process-wide counter at load.
            system->GetInitialModule().SeedGenerator(100u + static_cast<unsigned>(s));
            system->GetShapeModule().SeedGenerator(100u + static_cast<unsigned>(s));
            systems.push_back(system);
        }
        for (int frame = 0; frame < 10; ++frame)
        {
            // Requests are used up by each frame, so they are set again before the next one, with
            // a different number for each system.
            for (size_t s = 0; s < systems.size(); ++s)
                systems[s]->GetState().emitCount = static_cast<int>(s) + frame;
            Frame(1.0f / 30.0f, scheduler);
        }
        std::vector<unsigned char> bytes;
        for (ParticleSystem* system : systems)
        {
            const std::vector<ParticleSystemParticle> records = Particles(*system);
            // Bytes are stricter than float comparison: 0 and -0 differ, and a difference in the
            // last bit counts. The bounds are appended after each system's particles, so they have
            // to match as well.
            const auto* raw = reinterpret_cast<const unsigned char*>(records.data());
            bytes.insert(bytes.end(), raw, raw + records.size() * sizeof(ParticleSystemParticle));
            const auto* state = reinterpret_cast<const unsigned char*>(&system->GetState().bounds);
            bytes.insert(bytes.end(), state, state + sizeof(MinMaxAABB));
        }
        // Empties the active list for the next run; Frame would otherwise step these systems
        // together with the new ones.
        DestroyAll();
        return bytes;
    }
};
} // namespace

TEST_F(ParticleThreadedStepTest, WorkersGiveTheSameBytesAsTheMainThread)
{
    // The run without a scheduler is the reference. It must hold some bytes, or the comparisons
    // below would prove nothing.
    const std::vector<unsigned char> inline_ = SimulateSixteen(nullptr);
    ASSERT_FALSE(inline_.empty());
    // One scheduler at a time: their workers share one wake-up semaphore.
    {
        JobScheduler workers(4, 4);
        EXPECT_EQ(inline_, SimulateSixteen(&workers));
    }

    // No free job group: every job runs on the main thread, with the same results.
    LogCapture log;
    JobScheduler busy(2, 1);
    // Takes the scheduler's single job group and keeps it for the whole simulation, so that no
    // frame can get one. The check on the result makes sure the group was really obtained.
    const int held = busy.AcquireJobGroup(1);
    ASSERT_GE(held, 0);
    const std::vector<unsigned char> refused = SimulateSixteen(&busy);
    busy.WaitForGroup(held);
    EXPECT_EQ(inline_, refused);
    // The fallback must leave a message in the log. Without this check the test would also pass if
    // the jobs had somehow been given a group after all.
    EXPECT_GE(log.CountInConsole("JobScheduler: too many job groups"), 1);
}

namespace
{
// Triangle B (0 2 3, area 1) listed before triangle A (0 1 2, area 4), both facing +z, with a
// colour per vertex.
Mesh* NewShapeMesh(bool normals, bool colors, bool strip = false)
{
    Mesh* mesh = NewTestObject<Mesh>();
    const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(0, 2, 0), Vector3f(-1, 0, 0)};
    mesh->SetVertices(positions, 4);
    if (normals)
    {
        const std::vector<Vector3f> up(4, Vector3f(0, 0, 1));
        mesh->SetNormals(up.data(), 4);
    }
    if (colors)
    {
        const ColorRGBA32 c[4] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255),
                                  ColorRGBA32(0, 0, 255, 255), ColorRGBA32(255, 255, 255, 128)};
        mesh->SetColors32(c, 4);
    }
    // As a strip: windows (3 2 0) and, swapped, (0 2 1): the same two triangles.
    const std::uint16_t list[6] = {0, 2, 3, 0, 1, 2};
    const std::uint16_t stripIndices[4] = {3, 2, 0, 1};
    if (strip)
        mesh->SetTrianglesU16(stripIndices, 4, 0, true);
    else
        mesh->SetTrianglesU16(list, 6, 0, false);
    return mesh;
}

// Tells whether a point lies in the triangle (0, 0), (4, 0), (0, 2), whose long edge is x / 4 + y
// / 2 = 1. The slack of 1e-5 absorbs rounding from blending the corners, while z must be exactly
// 0.
bool OnTriangleA(const Vector3f& p)
{
    return p.z == 0.0f && p.x >= -1e-5f && p.y >= -1e-5f && p.x / 4.0f + p.y / 2.0f <= 1.0f + 1e-5f;
}

// The same test for the triangle on the negative side, with corners (0, 0), (0, 2) and (-1, 0) and
// the long edge -x + y / 2 = 1. Both tests accept points on the side x = 0, which the triangles
// share.
bool OnTriangleB(const Vector3f& p)
{
    return p.z == 0.0f && p.x <= 1e-5f && p.y >= -1e-5f && -p.x + p.y / 2.0f <= 1.0f + 1e-5f;
}
} // namespace

TEST_F(ParticleStepTest, MeshShapePlacements)
{
    ParticleSystem* system = NewSystem();
    ShapeModule& shape = system->GetShapeModule();
    shape.SetType(ShapeType::Mesh);
    // Settings and state are local and are handed straight to the shape module, so no frame runs
    // and the module's disabled flag on the system plays no part.
    ParticleSystemSettings settings;
    ParticleSystemState state;
    constexpr int kCount = 3000;
    ParticleSystemParticles p;
    // Resets all particles before each placement, so nothing carries over from the previous mode.
    // The start speed is 3 along y, which makes a new direction with the same speed easy to
    // recognise. Passing a zero emitter lets positions be compared with the mesh directly.
    auto start = [&](const Vector3f& emitter = Vector3f(7, 7, 7)) {
        p.Resize(kCount);
        for (int i = 0; i < kCount; ++i)
        {
            p.position[i] = emitter;
            p.velocity[i] = Vector3f(0, 3, 0);
            p.color[i] = ColorRGBA32(255, 255, 255, 255);
        }
        shape.Start(settings, state, p, Matrix4x4f::identity, 0);
    };

    // No mesh: the initial placement stays.
    shape.SetMesh(*system);
    start();
    EXPECT_EQ(p.position[0], Vector3f(7, 7, 7));
    EXPECT_EQ(p.velocity[0], Vector3f(0, 3, 0));

    Mesh* mesh = NewShapeMesh(true, true);
    m_Objects.push_back(mesh->GetInstanceID());
    shape.SetMeshReference(mesh);
    // Setting the reference comes first, and this call then resolves it and builds the triangle
    // table. The same pair is repeated for each new mesh below.
    shape.SetMesh(*system);
    ASSERT_EQ(shape.GetResolvedMesh(), mesh);
    ASSERT_EQ(shape.GetTriangleTable().size(), 2u);
    // The table is ordered by area, largest first: the triangle 0 1 2 was listed second in the
    // mesh but stands at index 0.
    EXPECT_EQ(shape.GetTriangleTable()[0].area, 4.0f);
    EXPECT_EQ(shape.GetTriangleTable()[1].area, 1.0f);
    EXPECT_EQ(shape.GetTriangleTable()[0].indices[1], 1);
    EXPECT_EQ(shape.GetTriangleTable()[0].indices[2], 2);
    EXPECT_EQ(shape.GetTriangleAreaSum(), 5.0f);

    // Vertex: only vertices, aimed along the normal with the start speed, in the vertex colour.
    shape.SetPlacementMode(MeshPlacement::Vertex);
    start(Vector3f());
    int seen[4] = {};
    for (int i = 0; i < kCount; ++i)
    {
        int k = 0;
        while (k < 4 && p.position[i] != mesh->GetVertexData().GetVector3Channel(kShaderChannelVertex)[k])
            ++k;
        // Stops the test when no vertex matches, before k is used as an index into the
        // four-element arrays.
        ASSERT_LT(k, 4) << i;
        ++seen[k];
        ASSERT_EQ(p.velocity[i], Vector3f(0, 0, 3));
        const ColorRGBA32 expected[4] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255),
                                         ColorRGBA32(0, 0, 255, 255), ColorRGBA32(255, 255, 255, 128)};
        ASSERT_EQ(p.color[i], expected[k]);
    }
    // An even choice would give about 750 of the 3000 particles to each vertex. Half of that is
    // required, which leaves plenty of room for chance.
    for (int k = 0; k < 4; ++k)
        EXPECT_GT(seen[k], kCount / 8);

    // Edge: every point on an edge of one triangle; all three edges of the large one occur.
    shape.SetPlacementMode(MeshPlacement::Edge);
    start(Vector3f());
    int edges[3] = {};
    for (int i = 0; i < kCount; ++i)
    {
        const Vector3f q = p.position[i];
        ASSERT_TRUE(OnTriangleA(q) || OnTriangleB(q)) << i;
        const bool onBase = std::fabs(q.y) < 1e-5f;
        const bool onSide = std::fabs(q.x) < 1e-5f;
        const bool onLongA = std::fabs(q.x / 4.0f + q.y / 2.0f - 1.0f) < 1e-5f;
        const bool onLongB = std::fabs(-q.x + q.y / 2.0f - 1.0f) < 1e-5f;
        ASSERT_TRUE(onBase || onSide || onLongA || onLongB) << i;
        // Points with positive x belong to the large triangle and lie on its base or its long
        // edge. The side x = 0 is shared by both triangles, so the third counter may be fed by
        // either; points with negative x are not counted.
        if (q.x > 1e-5f)
            ++edges[onBase ? 0 : 1];
        else if (onSide && q.y > 1e-5f)
            ++edges[2];
    }
    EXPECT_GT(edges[0], 0);
    EXPECT_GT(edges[1], 0);
    EXPECT_GT(edges[2], 0);

    // Triangle: inside, about four in five in the large triangle, colours blended in floats.
    shape.SetPlacementMode(MeshPlacement::Triangle);
    start(Vector3f());
    int inA = 0;
    for (int i = 0; i < kCount; ++i)
    {
        ASSERT_TRUE(OnTriangleA(p.position[i]) || OnTriangleB(p.position[i])) << i;
        if (p.position[i].x > 0.0f)
            ++inA;
    }
    // The areas 4 and 1 call for 2400 of 3000 particles in the large triangle. The margin of 150
    // is almost seven standard deviations, so an area-weighted choice fits easily while an even
    // one, at 1500, does not.
    EXPECT_NEAR(inA, kCount * 4 / 5, kCount / 20);

    // A strip sub-mesh gives the same table.
    Mesh* stripMesh = NewShapeMesh(false, false, true);
    m_Objects.push_back(stripMesh->GetInstanceID());
    shape.SetMeshReference(stripMesh);
    shape.SetMesh(*system);
    ASSERT_EQ(shape.GetTriangleTable().size(), 2u);
    EXPECT_EQ(shape.GetTriangleAreaSum(), 5.0f);
    // Switching meshes has to take the module off the old mesh's user list, or that mesh would go
    // on notifying a module that no longer uses it.
    EXPECT_TRUE(mesh->GetObjectUsers().IsEmpty()) << "the old mesh's list is left";
    // No normals: no direction, so no speed, unless the direction is random.
    start(Vector3f());
    // The mesh has neither normals nor colours. The velocity drops to zero, but the colour stays
    // as it was set, so a missing colour channel is simply passed over.
    EXPECT_EQ(p.velocity[0], Vector3f(0, 0, 0));
    EXPECT_EQ(p.color[0], ColorRGBA32(255, 255, 255, 255));
    shape.SetRandomDirection(true);
    start(Vector3f());
    EXPECT_NEAR(Magnitude(p.velocity[0]), 3.0f, 1e-5f);
    shape.SetRandomDirection(false);

    // The mesh's messages: a change rebuilds the table, a deletion forgets the mesh.
    const Vector3f bigger[4] = {Vector3f(0, 0, 0), Vector3f(8, 0, 0), Vector3f(0, 2, 0), Vector3f(-1, 0, 0)};
    // Doubling the base raises the large area from 4 to 8, and 8 + 1 = 9. SetMesh is not called
    // here, so the new sum can only come from the mesh's own notification.
    stripMesh->SetVertices(bigger, 4);
    EXPECT_EQ(shape.GetTriangleAreaSum(), 9.0f);
    DestroyObjectImmediate(stripMesh);
    EXPECT_EQ(shape.GetResolvedMesh(), nullptr);
    start();
    EXPECT_EQ(p.position[0], Vector3f(7, 7, 7));

    // An index past the vertices (as a damaged file holds) is skipped.
    Mesh* damaged = NewTestObject<Mesh>();
    m_Objects.push_back(damaged->GetInstanceID());
    std::vector<Vector3f> ten(10, Vector3f(1, 1, 0));
    ten[0] = Vector3f(0, 0, 0);
    ten[1] = Vector3f(1, 0, 0);
    ten[2] = Vector3f(0, 1, 0);
    damaged->SetVertices(ten.data(), 10);
    // The indices are assigned while ten vertices exist, so 9 is valid at that moment. Cutting the
    // mesh to three vertices afterwards leaves the second triangle pointing past the end.
    const std::uint16_t far[6] = {0, 1, 2, 0, 1, 9};
    damaged->SetTrianglesU16(far, 6, 0, false);
    damaged->ResizeVertices(3, damaged->GetAvailableChannels());
    shape.SetMeshReference(damaged);
    shape.SetMesh(*system);
    // Only the triangle 0 1 2 remains, with an area of 0.5. Reading index 9 anyway would go beyond
    // the vertex data.
    ASSERT_EQ(shape.GetTriangleTable().size(), 1u);
    EXPECT_EQ(shape.GetTriangleAreaSum(), 0.5f);

    // Vertices without triangles: points and edges keep the emitter, vertices are still picked.
    Mesh* loose = NewTestObject<Mesh>();
    m_Objects.push_back(loose->GetInstanceID());
    loose->SetVertices(ten.data(), 3);
    shape.SetMeshReference(loose);
    shape.SetMesh(*system);
    // The placement mode is still Triangle here, so an empty table must lead to an early exit and
    // not to a choice among zero triangles.
    EXPECT_TRUE(shape.GetTriangleTable().empty());
    start();
    EXPECT_EQ(p.position[0], Vector3f(7, 7, 7));
    EXPECT_EQ(p.velocity[0], Vector3f(0, 3, 0));
    shape.SetPlacementMode(MeshPlacement::Vertex);
    start();
    for (int i = 0; i < 50; ++i)
    {
        // The chosen vertex is added to the emitter position, so subtracting the emitter gives it
        // back. All the values are small whole numbers, so 7 + 1 - 7 is exactly 1 in floats and
        // equality can be used.
        const Vector3f offset = p.position[i] - Vector3f(7, 7, 7);
        EXPECT_TRUE(offset == ten[0] || offset == ten[1] || offset == ten[2]) << i;
    }
}
