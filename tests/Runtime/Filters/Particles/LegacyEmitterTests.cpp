// The legacy emitters and animator: emission counts and capacity, spaces, the script copies,
// mesh placements and bad meshes, the generator's draw order, and the animator's steps.
#include "Runtime/Graphics/ParticleSystem/ParticleTestSupport.h"

#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Graphics/ParticleSystem/ParticleRandom.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "TestSupport/LogCapture.h"

#include <cmath>
#include <vector>

namespace
{
// Checks the legacy emitters and animator by stepping small scenes and reading the particle array
// back. NewEmitter and NewMeshEmitter build a game object with its settings pinned, so that counts
// and values can be worked out by hand, and Frames then drives the emitter with a chosen step. The
// emitter fills the array and the animator, when the object has one, moves, ages and removes what
// is in it. Tests that involve the shared clock set m_Time first, since UpdateAllParticleSystems
// takes its delta from there. The autodestruct test also has to run the delayed calls before an
// object goes.
class LegacyEmitterTest : public ParticleObjectsTest
{
protected:
    // An active game object with an ellipsoid emitter (a point emitter at rest unless changed)
    // and, when asked, an animator.
    EllipsoidParticleEmitter* NewEmitter(bool withAnimator, float emission = 10.0f, float energy = 1.0f)
    {
        Tovak::GameObject* gameObject =
            withAnimator ? CreateGameObject("emitter", "Transform", "EllipsoidParticleEmitter", "ParticleAnimator", nullptr)
                         : CreateGameObject("emitter", "Transform", "EllipsoidParticleEmitter", nullptr);
        // The ID is kept rather than the pointer, because the autodestruct test destroys one of
        // these objects while its entry is still in the list.
        m_Objects.push_back(gameObject->GetInstanceID());
        auto* emitter = gameObject->QueryComponent<EllipsoidParticleEmitter>();
        // A zero ellipsoid puts births at the emitter's origin, equal minimum and maximum leave no
        // random span, and a zero velocity scale keeps a moved emitter from passing on speed.
        // Tests loosen only the setting they are about.
        emitter->m_Ellipsoid = Vector3f(0, 0, 0);
        emitter->m_MinEmission = emitter->m_MaxEmission = emission;
        emitter->m_MinEnergy = emitter->m_MaxEnergy = energy;
        emitter->m_EmitterVelocityScale = 0.0f;
        return emitter;
    }
    static ParticleAnimator* AnimatorOf(ParticleEmitter& emitter)
    {
        // Null when the emitter was made without an animator, so only emitters from
        // NewEmitter(true) belong here.
        return emitter.GetGameObject()->QueryComponent<ParticleAnimator>();
    }
    static Transform& TransformOf(Tovak::Component& component)
    {
        return *component.GetGameObject()->QueryComponent<Transform>();
    }
    // The step goes straight to the emitter, so a test can pick frame lengths such as 2 s without
    // setting up m_Time.
    static void Frames(ParticleEmitter& emitter, int count, float dt = 1.0f / 30.0f)
    {
        for (int i = 0; i < count; ++i)
            emitter.UpdateParticleSystem(dt);
    }
    // A mesh of the given points (no normals) and one sub-mesh of indices.
    Mesh* NewMesh(const std::vector<Vector3f>& points, const std::vector<std::uint16_t>& indices, bool strip)
    {
        Mesh* mesh = NewTestObject<Mesh>();
        m_Objects.push_back(mesh->GetInstanceID());
        mesh->SetVertices(points.data(), static_cast<std::uint32_t>(points.size()));
        // The same indices mean different triangles as a strip and as a list, so the caller
        // chooses; the unusable mesh cases rely on both.
        mesh->SetTrianglesU16(indices.data(), static_cast<std::uint32_t>(indices.size()), 0, strip);
        return mesh;
    }
    MeshParticleEmitter* NewMeshEmitter(Mesh* mesh)
    {
        Tovak::GameObject* gameObject = CreateGameObject("mesh emitter", "Transform", "MeshParticleEmitter", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        auto* emitter = gameObject->QueryComponent<MeshParticleEmitter>();
        emitter->SetMesh(PPtr<Mesh>(mesh));
        // A fixed positive energy tells a placed particle from a zeroed one, which the mesh test
        // uses to recognise a failed placement.
        emitter->m_MinEnergy = emitter->m_MaxEnergy = 5.0f;
        return emitter;
    }
};
} // namespace

TEST_F(LegacyEmitterTest, EmissionCountsStayWithinTheReservedCapacity)
{
    // The 0.4 a second rows show that fractions carry over between frames: 70 frames are 2.33 s
    // and 0.93 of a particle, so 0; 80 frames are 2.67 s and 1.07, so 1; 160 frames are 5.33 s and
    // 2.13, so 2.
    struct Case
    {
        const char* label;
        float emission;
        float energy;
        bool oneShot;
        int frames;
        float dt;
        // No animator is present, so nothing dies and the final count is also the total emitted.
        int expected;
    };
    const Case cases[] = {
        {"no emission", 0.0f, 1.0f, false, 30, 1.0f / 30.0f, 0},
        {"0.4 a second, before 2.5 s", 0.4f, 100.0f, false, 70, 1.0f / 30.0f, 0},
        {"0.4 a second, after 2.5 s", 0.4f, 100.0f, false, 80, 1.0f / 30.0f, 1},
        {"0.4 a second, after 5 s", 0.4f, 100.0f, false, 160, 1.0f / 30.0f, 2},
        // maxEnergy × maxEmission = 30, plus 0.99999994 in float: 31 reserved. Two-second frames
        // ask for 60, then 60 more.
        {"capacity", 30.0f, 1.0f, false, 2, 2.0f, 31},
        {"one shot", 50.0f, 1.0f, true, 1, 1.0f / 30.0f, 50},
        {"one shot, later frames", 50.0f, 1.0f, true, 10, 1.0f / 30.0f, 50},
    };
    for (const Case& c : cases)
    {
        // A new emitter for each case, so no fraction of a particle and no finished burst carries
        // over from the case before.
        EllipsoidParticleEmitter* emitter = NewEmitter(false, c.emission, c.energy);
        emitter->SetOneShot(c.oneShot);
        Frames(*emitter, c.frames, c.dt);
        EXPECT_EQ(emitter->GetParticleCount(), c.expected) << c.label;
        EXPECT_LE(emitter->GetParticleCount(), emitter->GetParticles().capacity()) << c.label;
    }
    EllipsoidParticleEmitter* reserved = NewEmitter(false, 30.0f, 1.0f);
    // One frame of 1/30 s asks for about one particle, yet the room for all 31 is there
    // afterwards: the reserve follows the settings, not the current count.
    Frames(*reserved, 1);
    EXPECT_EQ(reserved->GetParticles().capacity(), 31);

    // A file's negative or NaN settings load as 0: no conversion of them is undefined.
    EllipsoidParticleEmitter* bad = NewEmitter(false);
    bad->m_MaxEnergy = -5.0f;
    bad->m_MaxEmission = std::nanf("");
    // Written out and read back into the same object, so it is the transfer that has to turn both
    // values into 0; the plain assignments above leave them bad.
    ReadObject(WriteObject(*bad, kIgnoreOwnershipLinks), *bad, kIgnoreOwnershipLinks);
    EXPECT_EQ(bad->m_MaxEnergy, 0.0f);
    EXPECT_EQ(bad->m_MaxEmission, 0.0f);
}

TEST_F(LegacyEmitterTest, WithoutAnAnimatorParticlesStayAndAOneShotRepeatsOnlyWhenEmpty)
{
    EllipsoidParticleEmitter* still = NewEmitter(false, 30.0f, 1.0f);
    Frames(*still, 3);
    ASSERT_GT(still->GetParticleCount(), 0);
    // A copy, not a reference: the later frames work on the same array, and a reference would
    // compare the particle with itself.
    const Particle first = still->GetParticles()[0];
    const Vector3f maxBefore = still->GetInfo().bounds.m_Max;
    // Set only after the first particles exist. Later births get the upward velocity, while the
    // first particle must show no movement, since nothing but the animator advances positions and
    // energies.
    still->m_LocalVelocity = Vector3f(0, 1, 0);
    Frames(*still, 30);
    EXPECT_EQ(still->GetParticles()[0].position, first.position);
    EXPECT_EQ(still->GetParticles()[0].energy, first.energy);
    // The bounds may grow with the new particles but must not shrink. Equality is allowed because
    // the upward spread of a birth is random.
    EXPECT_GE(still->GetInfo().bounds.m_Max.y, maxBefore.y);

    EllipsoidParticleEmitter* shot = NewEmitter(true, 50.0f, 0.5f);
    shot->SetOneShot(true);
    Frames(*shot, 1);
    EXPECT_EQ(shot->GetParticleCount(), 50);
    // Six frames in all are 0.2 s, less than the 0.5 s of energy. The count of 50 here means that
    // the burst was not repeated while particles were alive.
    Frames(*shot, 5);
    EXPECT_EQ(shot->GetParticleCount(), 50);
    Frames(*shot, 15); // 0.7 s: all died, and the frame that found the array empty bursts again
    EXPECT_EQ(shot->GetParticleCount(), 50);
    // A newborn holds slightly more than its set energy: by the sum checked in the ellipsoid test,
    // 0.5 + 1/30 + 0.001 is about 0.534 for a 1/30 s delta. The 0.05 margin covers that.
    EXPECT_LT(shot->GetParticles()[0].energy, 0.5f + 0.05f);

    // A delta below 1e-4 neither emits nor ages.
    m_Time->SetCaptureFramerate(10);
    // A capture rate of 10 gives frames of 0.1 s, and 0.1 × 0.0009 is 0.00009, just under the
    // limit. Update must follow, so that the new delta is in place before the emitters ask for it.
    m_Time->SetTimeScale(0.0009f);
    m_Time->Update();
    const float energy = shot->GetParticles()[0].energy;
    const int count = shot->GetParticleCount();
    ParticleEmitter::UpdateAllParticleSystems();
    EXPECT_EQ(shot->GetParticles()[0].energy, energy);
    EXPECT_EQ(shot->GetParticleCount(), count);
    m_Time->SetTimeScale(1.0f);
    m_Time->Update();
    // The same call with the delta back at 0.1 s does age the particle, so the unchanged values
    // above came from the small delta and not from an idle emitter.
    ParticleEmitter::UpdateAllParticleSystems();
    EXPECT_LT(shot->GetParticles()[0].energy, energy);
}

TEST_F(LegacyEmitterTest, WorldParticlesStayBehindAndInheritTheEmitterVelocityLocalOnesMoveWithIt)
{
    // One particle a second and steps of one second give one birth per frame, so index 0 is the
    // birth before the move and index 1 the birth after it.
    EllipsoidParticleEmitter* world = NewEmitter(false, 1.0f, 10.0f);
    world->m_EmitterVelocityScale = 0.05f;
    // This frame has to run before the move: the emitter's velocity comes from its change of
    // position between two updates, here 1 unit in 1 s.
    Frames(*world, 1, 1.0f);
    ASSERT_EQ(world->GetParticleCount(), 1);
    // One unit a second to the right: the next particle gets 5 % of that.
    TransformOf(*world).SetPosition(Vector3f(1, 0, 0));
    Frames(*world, 1, 1.0f);
    ASSERT_EQ(world->GetParticleCount(), 2);
    EXPECT_EQ(world->GetParticles()[0].position, Vector3f(0, 0, 0));
    // 1 unit a second × 0.05. Only the velocity is checked, because the birth position is spread
    // at random along the emitter's move.
    EXPECT_NEAR(world->GetParticles()[1].velocity.x, 0.05f, 1e-6f);

    EllipsoidParticleEmitter* local = NewEmitter(false, 1.0f, 10.0f);
    // Local space has to be chosen before the first birth, as the checks below read position and
    // velocity in the emitter's own axes.
    local->SetUseWorldSpace(false);
    TransformOf(*local).SetPosition(Vector3f(10, 0, 0));
    local->m_WorldVelocity = Vector3f(0, 0, 2);
    TransformOf(*local).SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.57079632679f));
    Frames(*local, 1, 1.0f);
    ASSERT_EQ(local->GetParticleCount(), 1);
    // Born in the emitter's space, near its origin, not at its world position.
    EXPECT_LT(Magnitude(local->GetParticles()[0].position), 1.0f);
    // World +z is local −x under a quarter turn about y.
    EXPECT_NEAR(local->GetParticles()[0].velocity.x, -2.0f, 1e-5f);
}

TEST_F(LegacyEmitterTest, ScriptCopiesConvertAndKeepTheBounds)
{
    EllipsoidParticleEmitter* emitter = NewEmitter(false);
    // No births of its own, so the array holds just what the script calls put there.
    emitter->SetEmit(false);
    ScriptParticle in[3] = {};
    // The middle particle has no energy and is dropped on the way in. The two kept ones close up,
    // so the particle from x = 20 ends at index 1.
    const float energies[3] = {1.0f, 0.0f, 2.0f};
    for (int i = 0; i < 3; ++i)
    {
        in[i].position = Vector3f(static_cast<float>(i) * 10.0f, 0, 0);
        in[i].energy = energies[i];
        in[i].startEnergy = 0.5f;
        in[i].rotation = 90.0f;
        in[i].color = ColorRGBAf(2.0f, -1.0f, 0.5f, 1.0f);
    }
    emitter->WriteParticles(in, 3);
    ASSERT_EQ(emitter->GetParticleCount(), 2);
    EXPECT_EQ(emitter->GetParticles()[1].position, Vector3f(20, 0, 0));
    EXPECT_EQ(emitter->GetParticles()[0].startEnergy, 1.0f); // max(start, energy)
    // The bounds are computed from the kept particles, at x = 0 and x = 20, without waiting for an
    // update.
    EXPECT_EQ(emitter->GetInfo().bounds.m_Max.x, 20.0f);
    EXPECT_EQ(emitter->GetInfo().bounds.m_Min.x, 0.0f);
    // Channels are clamped to 0..1 before they become bytes: 2 gives 255, −1 gives 0, and 0.5 ×
    // 255 = 127.5 rounds to 128.
    EXPECT_EQ(emitter->GetParticles()[0].color, ColorRGBA32(255, 0, 128, 255));

    ScriptParticle out[2] = {};
    LogCapture log;
    emitter->ReadParticles(out, 0, 2);
    EXPECT_EQ(log.Entries().size(), 0u);
    // Scripts see degrees while the array holds radians, so the value has been converted twice and
    // is compared with a tolerance.
    EXPECT_NEAR(out[0].rotation, 90.0f, 1e-4f);
    // The colour went through a byte, so 0.5 comes back as 128/255, about 0.502.
    EXPECT_NEAR(out[0].color.b, 128.0f / 255.0f, 1e-6f);
    // Starting at 1 and asking for 2 would end at 3, past the two particles held, so the request
    // is reported. The read before it, from 0 to 2, fits exactly and logs nothing.
    emitter->ReadParticles(out, 1, 2);
    EXPECT_EQ(log.Count("Reading out of bounds particles"), 1u);

    std::vector<ScriptParticle> many(20000);
    // Each gets some energy, so that the count falls because of the limit and not because dead
    // particles were dropped.
    for (ScriptParticle& p : many)
        p.energy = 1.0f;
    emitter->WriteParticles(many.data(), 20000);
    EXPECT_EQ(log.Count("You are assigning more than 16250 particles"), 1u);
    EXPECT_EQ(emitter->GetParticleCount(), kMaxLegacyParticles);
    // With the array full, a single emit is ignored and the count stays at the limit.
    emitter->EmitParticle(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f, 1.0f, ColorRGBA32(), 0.0f, 0.0f);
    EXPECT_EQ(emitter->GetParticleCount(), kMaxLegacyParticles);
    emitter->ClearParticles();
    // The direct emit takes degrees too, 180 becoming π, and uses the given energy of 4 as the
    // start energy.
    emitter->EmitParticle(Vector3f(1, 2, 3), Vector3f(0, 0, 0), 1.0f, 4.0f, ColorRGBA32(), 180.0f, 0.0f);
    EXPECT_EQ(emitter->GetParticleCount(), 1);
    EXPECT_NEAR(emitter->GetParticles()[0].rotation, 3.1415927f, 1e-6f);
    EXPECT_EQ(emitter->GetParticles()[0].startEnergy, 4.0f);
}

TEST_F(LegacyEmitterTest, TheEllipsoidDrawsInTheListedOrder)
{
    EllipsoidParticleEmitter* emitter = NewEmitter(false);
    emitter->m_Ellipsoid = Vector3f(1, 2, 3);
    emitter->m_MinEmitterRange = 0.5f;
    emitter->m_MinEnergy = 1.0f;
    emitter->m_MaxEnergy = 2.0f;
    emitter->m_MinSize = 0.1f;
    emitter->m_MaxSize = 0.3f;
    emitter->SetEmit(false);
    // The generator is static and shared by the ellipsoid emitters, so it is seeded directly
    // before Emit; a draw in between would shift the values that follow.
    EllipsoidParticleEmitter::ReseedRandomGenerator(3);
    emitter->Emit(3, 0.0f);
    ASSERT_EQ(emitter->GetParticleCount(), 3);
    const float dt = m_Time->GetDeltaTime();
    // A second generator with the same seed repeats the emitter's draws. Each draw must be made in
    // the same order, including those whose result is unused, or this particle and the later ones
    // would no longer match.
    RandomGenerator random(3);
    for (int i = 0; i < 3; ++i)
    {
        const float energy = RandomRangeFloat(random, 1.0f, 2.0f);
        RandomFraction(random); // the spread along the frame (no velocity here)
        RandomFraction(random); // the spread along the emitter's move (none)
        const Vector3f sphere = RandomPointOnUnitSphere(random);
        // The minimum range of 0.5 goes under the cube root, so shells run from about 0.794 to 1.
        // The root evens out the density by volume, where a plain radius would crowd the centre.
        const float shell = std::cbrt(RandomRangeFloat(random, 0.5f, 1.0f));
        RandomPointInsideUnitSphere(random);   // random velocity (zero scale)
        RandomFraction(random);                // angular velocity (zero range)
        const float size = RandomRangeFloat(random, 0.1f, 0.3f);
        const Particle& p = emitter->GetParticles()[i];
        EXPECT_EQ(p.startEnergy, energy) << i;
        // The start energy is the drawn value itself, while the remaining energy gets the frame's
        // delta and 0.001 on top.
        EXPECT_FLOAT_EQ(p.energy, energy + dt + 0.001f) << i;
        // The unit direction is scaled by the shell and then per axis by the ellipsoid's 1, 2 and
        // 3. The emitter stands unrotated at the origin, so this is the world position as well.
        EXPECT_NEAR(p.position.x, sphere.x * shell, 1e-6f) << i;
        EXPECT_NEAR(p.position.y, sphere.y * 2.0f * shell, 1e-6f) << i;
        EXPECT_NEAR(p.position.z, sphere.z * 3.0f * shell, 1e-6f) << i;
        EXPECT_EQ(p.size, size) << i;
        EXPECT_EQ(p.color, ColorRGBA32(255, 255, 255, 255));
    }
}

TEST_F(LegacyEmitterTest, MeshPlacementsAndUnusableMeshes)
{
    // Systematic: vertices in order across frames, wrapping.
    Mesh* three = NewMesh({Vector3f(1, 0, 0), Vector3f(2, 0, 0), Vector3f(3, 0, 0)}, {0, 1, 2}, false);
    MeshParticleEmitter* walker = NewMeshEmitter(three);
    walker->m_Systematic = true;
    walker->SetEmit(false);
    walker->Emit(2, 0.0f);
    // A second call, to show that the vertex index outlives the first: the calls take vertices 0,
    // 1 and then 2, 0, which leaves index 1 as the next.
    walker->Emit(2, 0.0f);
    ASSERT_EQ(walker->GetParticleCount(), 4);
    const float xs[4] = {1, 2, 3, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(walker->GetParticles()[i].position.x, xs[i]) << i;
    EXPECT_EQ(walker->GetSystematicIndex(), 1);

    // Triangles: every particle inside the triangle's span.
    MeshParticleEmitter* surface = NewMeshEmitter(three);
    // The three points lie on the x axis, so a point mixed from them has an x between 1 and 3,
    // whatever the weights.
    surface->m_InterpolateTriangles = true;
    surface->SetEmit(false);
    surface->Emit(20, 0.0f);
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_GE(surface->GetParticles()[i].position.x, 1.0f - 1e-5f);
        EXPECT_LE(surface->GetParticles()[i].position.x, 3.0f + 1e-5f);
        EXPECT_GT(surface->GetParticles()[i].energy, 0.0f);
    }

    // Meshes the placement cannot use leave zeroed particles, and the call ends.
    struct Case
    {
        const char* label;
        std::vector<std::uint16_t> indices;
        bool strip;
    };
    // Two indices make no triangle in either layout. In the strip 0 0 1 1 2 2 each run of three
    // repeats an index, so a search for a proper triangle would never succeed. Index 7 has no
    // vertex among the three.
    const Case cases[] = {{"strip of two", {0, 1}, true},
                          {"degenerate strip", {0, 0, 1, 1, 2, 2}, true},
                          {"index past the vertices", {0, 1, 7}, false},
                          {"list of two", {0, 1}, false}};
    LogCapture quiet; // the mesh may report indices it refuses
    for (const Case& c : cases)
    {
        MeshParticleEmitter* emitter =
            NewMeshEmitter(NewMesh({Vector3f(1, 0, 0), Vector3f(2, 0, 0), Vector3f(3, 0, 0)}, c.indices, c.strip));
        emitter->m_InterpolateTriangles = true;
        emitter->SetEmit(false);
        // The five particles are still added and counted when placement fails; it is their
        // contents that stay zero.
        emitter->Emit(5, 0.0f);
        ASSERT_EQ(emitter->GetParticleCount(), 5) << c.label;
        // Slot 4 is the last one. Its zero energy differs from the 5 set by NewMeshEmitter, and
        // its zero position from the vertices, whose x starts at 1.
        EXPECT_EQ(emitter->GetParticles()[4].energy, 0.0f) << c.label;
        EXPECT_EQ(emitter->GetParticles()[4].position, Vector3f(0, 0, 0)) << c.label;
    }
}

TEST_F(LegacyEmitterTest, AnimatorStepsDampGrowAndColour)
{
    struct Case
    {
        const char* label;
        float damping;
        float sizeGrow;
        float fps;
        float expectedSpeed; // after one second
        float expectedSize;
    };
    // Damping is the share of speed left after a second, applied as a power of the step: ten steps
    // of 0.5^(1/10) and sixty of 0.5^(1/60) both turn 4 into 2. Growth uses 1 + sizeGrow as its
    // base, so −1 gives 0 and −3 gives −2. A negative base with a fractional power would be NaN,
    // and is expected to act as 0.
    const Case cases[] = {
        {"damping 1", 1.0f, 0.0f, 30.0f, 4.0f, 1.0f},
        {"damping 0.5 at 10 fps", 0.5f, 0.0f, 10.0f, 2.0f, 1.0f},
        {"damping 0.5 at 60 fps", 0.5f, 0.0f, 60.0f, 2.0f, 1.0f},
        {"size grow -1", 1.0f, -1.0f, 30.0f, 4.0f, 0.0f},
        {"negative bases", -1.0f, -3.0f, 30.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // Zero emission leaves the hand-made particle alone in the array, and 10 s of energy
        // outlasts the one second simulated.
        EllipsoidParticleEmitter* emitter = NewEmitter(true, 0.0f, 10.0f);
        emitter->m_MaxSize = 0.75f;
        ParticleAnimator* animator = AnimatorOf(*emitter);
        animator->m_Damping = c.damping;
        animator->m_SizeGrow = c.sizeGrow;
        emitter->EmitParticle(Vector3f(0, 0, 0), Vector3f(4, 0, 0), 1.0f, 10.0f, ColorRGBA32(), 0.0f, 0.0f);
        const int frames = static_cast<int>(c.fps);
        Frames(*emitter, frames, 1.0f / c.fps);
        const Particle& p = emitter->GetParticles()[0];
        EXPECT_NEAR(Magnitude(p.velocity), c.expectedSpeed, 1e-4f) << c.label;
        EXPECT_NEAR(p.size, c.expectedSize, 1e-5f) << c.label;
        // A NaN speed would spread into the position and from there into the bounds, so these are
        // checked as well.
        EXPECT_TRUE(std::isfinite(p.position.x) && std::isfinite(emitter->GetInfo().bounds.m_Max.x)) << c.label;
        if (c.sizeGrow < 0.0f)
        {
            // For shrinking particles the reported maximum is the emitter's m_MaxSize, even though
            // this particle was born with size 1.
            EXPECT_EQ(emitter->GetInfo().maxParticleSize, 0.75f) << c.label;
        }
    }

    // Colour: near key 0 at birth, near key 4 just before death; a dying particle is removed and
    // the last one, moved into its slot, is processed in the same step.
    EllipsoidParticleEmitter* emitter = NewEmitter(true, 0.0f, 1.0f);
    ParticleAnimator* animator = AnimatorOf(*emitter);
    animator->m_ColorAnimation[0] = ColorRGBA32(255, 0, 0, 255);
    animator->m_ColorAnimation[4] = ColorRGBA32(0, 0, 255, 255);
    // Energy 0.01 is less than the 0.02 step, so this one dies at index 0 and the second particle
    // takes its slot.
    emitter->EmitParticle(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f, 0.01f, ColorRGBA32(), 0.0f, 0.0f);
    emitter->EmitParticle(Vector3f(5, 0, 0), Vector3f(1, 0, 0), 1.0f, 1.0f, ColorRGBA32(), 0.0f, 0.0f);
    // One step of extra energy: after the 0.02 step exactly the start energy of 1 is left, which
    // is age 0 and colour key 0.
    emitter->GetParticles()[1].energy = 1.0f + 0.02f;
    Frames(*emitter, 1, 0.02f);
    ASSERT_EQ(emitter->GetParticleCount(), 1);
    // 5 + 1 × 0.02. The moved particle was stepped once, neither skipped nor stepped twice.
    EXPECT_NEAR(emitter->GetParticles()[0].position.x, 5.02f, 1e-5f);
    EXPECT_GE(emitter->GetParticles()[0].color.r, 250);
    // After the step 0.0001 of the start energy of 1 remains, almost the full age, so the colour
    // is nearly key 4.
    emitter->GetParticles()[0].energy = 0.02f + 1e-4f;
    Frames(*emitter, 1, 0.02f);
    EXPECT_GE(emitter->GetParticles()[0].color.b, 250);

    // Stop simulation freezes them.
    animator->m_StopSimulation = true;
    const Particle frozen = emitter->GetParticles()[0];
    // Ten frames are a third of a second, far more than the 0.0001 of energy left. The particle
    // would be gone if it still aged.
    Frames(*emitter, 10);
    EXPECT_EQ(emitter->GetParticles()[0].position, frozen.position);
    EXPECT_EQ(emitter->GetParticles()[0].energy, frozen.energy);
}

TEST_F(LegacyEmitterTest, AutodestructWaitsForAnimatedParticlesAndPlayMode)
{
    DelayedCallManager* delayed = NewTestObject<DelayedCallManager>();
    SetManagerInContext(kDelayedCallManager, delayed);
    // The destruction is queued, so stepping the emitter is not enough; each check on an object's
    // survival has to call this first.
    auto run = [&] { delayed->Update(kRunFixedFrameRate | kRunDynamicFrameRate); };

    // Never emitted: nothing goes.
    SetIsWorldPlaying(true);
    EllipsoidParticleEmitter* idle = NewEmitter(true);
    const int idleID = idle->GetGameObject()->GetInstanceID();
    idle->SetEmit(false);
    AnimatorOf(*idle)->SetAutodestruct(true);
    // State 1 means switched on but still waiting. It becomes 2 once the animator has handled
    // particles, so an emitter that never emitted is kept.
    EXPECT_EQ(AnimatorOf(*idle)->GetAutodestructState(), 1);
    Frames(*idle, 3);
    run();
    EXPECT_NE(FindObjectByInstanceId(idleID), nullptr);

    // A one-shot burst: once it died the game object goes, with no second burst.
    EllipsoidParticleEmitter* shot = NewEmitter(true, 20.0f, 0.1f);
    // The ID is read while the object exists. After the delayed calls the pointer is dead, and
    // only a lookup by ID can tell that the object went.
    const int shotID = shot->GetGameObject()->GetInstanceID();
    shot->SetOneShot(true);
    AnimatorOf(*shot)->SetAutodestruct(true);
    Frames(*shot, 1);
    ASSERT_EQ(shot->GetParticleCount(), 20);
    Frames(*shot, 1);
    EXPECT_EQ(AnimatorOf(*shot)->GetAutodestructState(), 2);
    // Seven frames are 0.23 s, past the 0.1 s of energy. A one-shot emitter would normally burst
    // again on finding the array empty, so the count of 0 shows that autodestruct holds that back.
    Frames(*shot, 5);
    EXPECT_EQ(shot->GetParticleCount(), 0);
    run();
    EXPECT_EQ(FindObjectByInstanceId(shotID), nullptr);

    // Outside play mode autodestruct never destroys.
    SetIsWorldPlaying(false);
    EllipsoidParticleEmitter* edit = NewEmitter(true, 20.0f, 0.1f);
    const int editID = edit->GetGameObject()->GetInstanceID();
    edit->SetOneShot(true);
    AnimatorOf(*edit)->SetAutodestruct(true);
    // Ten frames are long enough for the 0.1 s burst to die, so only the play mode flag keeps this
    // object.
    Frames(*edit, 10);
    run();
    EXPECT_NE(FindObjectByInstanceId(editID), nullptr);
    // The context entry is cleared before the manager is destroyed, so that it never points at a
    // deleted object.
    SetManagerInContext(kDelayedCallManager, nullptr);
    DestroySingleObject(delayed);
}
