/*
 * Runs the demo level's physics and checks where things end up: falling cubes, a swinging
 * pendulum, a ledge hit by rays and a cart on wheels. The first test only inspects components and
 * needs no simulation; the others go through WithDemoLevel, which registers a physics manager,
 * builds the level and hands both to a callback. The callbacks pick objects out of the scene by
 * class ID and name, and those that simulate advance time themselves, one fixed step per call.
 * Every test runs in a forked child, since the engine and the manager table are shared by the
 * whole process.
 */
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/RaycastCollider.h"
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Input/TimeManager.h"
#include "tools/DataBuilder/BuilderObjectStore.h"
#include "tools/DataBuilder/DemoLevel.h"
#include "tools/DataBuilder/MainDataBuilder.h"
#include "tools/ForkedChild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
// The demo level built over a physics manager in the manager table, handed to check; with a
// diffuse shader the level also makes its meshes and drawn objects.
void WithDemoLevel(const std::function<void(DemoLevel&, PhysicsManager&)>& check, bool withMeshes = false)
{
    InitializeDataBuilderEngine();
    auto* manager = static_cast<PhysicsManager*>(
        CreateObjectOfClass(PhysicsManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    // The manager goes into the table before the level is created, so it is already there while
    // the level makes its bodies and colliders.
    SetManagerInContext(kPhysicsManager, manager);
    {
        // This scope ends the level, then the store, while the manager is still registered. Only
        // after that is the table entry cleared, the manager destroyed and the engine taken down.
        BuilderObjectStore store;
        DemoLevel level;
        if (withMeshes)
            level.SetBuiltins(static_cast<Shader*>(CreateObjectOfClass(Shader::GetClassIDStatic(), 0, kMemBaseObject,
                                                                       kCreateObjectDefault)),
                              nullptr);
        std::string error;
        // A failed creation is reported with EXPECT and skips the callback instead of returning,
        // so the teardown below still runs. An ASSERT inside a callback also returns from that
        // callback only.
        const bool created = level.Create(store, error);
        EXPECT_TRUE(created) << error;
        if (created)
            check(level, *manager);
    }
    SetManagerInContext(kPhysicsManager, nullptr);
    DestroySingleObject(manager);
    CleanupDataBuilderEngine();
}
} // namespace

TEST(DemoLevelPhysics, TheLevelHoldsAWalkerAndAPushedCube)
{
    EXPECT_IN_FORKED_CHILD({
        InitializeDataBuilderEngine();
        {
            BuilderObjectStore store;
            DemoLevel level;
            std::string error;
            ASSERT_TRUE(level.Create(store, error)) << error;
            int controllers = 0;
            int forces = 0;
            for (const auto& [id, object] : level.GetSceneObjects())
            {
                if (object->GetClassID() == CharacterController::GetClassIDStatic())
                {
                    ++controllers;
                    EXPECT_EQ(static_cast<CharacterController*>(object)->GetRadius(), 0.4f);
                }
                if (object->GetClassID() == ConstantForce::GetClassIDStatic())
                {
                    ++forces;
                    // The push is a constant 2 units straight down, so it adds to gravity.
                    EXPECT_EQ(static_cast<ConstantForce*>(object)->m_Force, Vector3f(0, -2, 0));
                }
            }
            EXPECT_EQ(controllers, 1);
            EXPECT_EQ(forces, 1);
        }
        CleanupDataBuilderEngine();
    });
}

TEST(DemoLevelPhysics, TheCubesFallAndRestOnTheFloor)
{
    EXPECT_IN_FORKED_CHILD({ WithDemoLevel([](DemoLevel& level, PhysicsManager& physics) {
        PhysicsManager* manager = &physics;
        {
            std::vector<Transform*> cubes;
            int boxes = 0;
            for (const auto& [id, object] : level.GetSceneObjects())
            {
                if (object->GetClassID() == BoxCollider::GetClassIDStatic())
                {
                    ++boxes;
                    // A collider without a shape would take no part in the simulation, so a
                    // missing one is reported here and not as a cube falling through the floor.
                    EXPECT_NE(static_cast<BoxCollider*>(object)->GetShape(), nullptr);
                }
                if (object->GetClassID() == Rigidbody::GetClassIDStatic() &&
                    std::string(static_cast<Rigidbody*>(object)->GetName()) == DemoLevel::kCubeName)
                    cubes.push_back(static_cast<Rigidbody*>(object)->GetBodyTransform());
            }
            // The floor, the three cubes, the pendulum and the cart.
            EXPECT_EQ(boxes, 6);
            ASSERT_EQ(cubes.size(), 3u);
            // With a step of 0.02 s, 40 steps are 0.8 s, enough for a free fall of about 3 units;
            // the check asks for more than 0.5.
            for (int step = 0; step < 40; ++step)
                manager->FixedSimulationStep();
            // cubes follows the order of the scene objects, and the index pairs it with
            // kCubePositions. If the level made its cubes in another order, heights would be
            // compared with the wrong start.
            for (int i = 0; i < 3; ++i)
                EXPECT_LT(cubes[i]->GetPosition().y, DemoLevel::kCubePositions[i].y - 0.5f) << i;
            // Continues the same run up to step 300, or 6 s at 0.02 s a step, to let the cubes
            // settle. A resting centre at 0.5 is half a unit cube above a floor whose top is at 0.
            for (int step = 40; step < 300; ++step)
                manager->FixedSimulationStep();
            for (Transform* cube : cubes)
                EXPECT_NEAR(cube->GetPosition().y, 0.5f, 0.02f) << cube->GetPosition().x << " " << cube->GetPosition().y;
            // The tilted cube lies flat: one of its axes is vertical.
            const Quaternionf rotation = cubes[1]->GetRotation();
            float vertical = 0.0f;
            // The largest vertical part of the three turned axes is 1 whichever face is down. The
            // limit of 0.999 allows a tilt of about 2.5 degrees; a cube balanced on an edge at 45
            // degrees would give 0.707.
            for (const Vector3f& axis : {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)})
                vertical = std::max(vertical, std::fabs(RotateVectorByQuaternion(rotation, axis).y));
            EXPECT_GT(vertical, 0.999f);
        }
    }); });
}

TEST(DemoLevelPhysics, ThePendulumSwingsThroughTheBottomAndBackWithItsPeriod)
{
    EXPECT_IN_FORKED_CHILD({ WithDemoLevel([](DemoLevel& level, PhysicsManager& physics) {
        PhysicsManager* manager = &physics;
        {
            Rigidbody* body = nullptr;
            for (const auto& [id, object] : level.GetSceneObjects())
                if (object->GetClassID() == Rigidbody::GetClassIDStatic() &&
                    std::string(static_cast<Rigidbody*>(object)->GetName()) == DemoLevel::kPendulumName)
                    body = static_cast<Rigidbody*>(object);
            ASSERT_NE(body, nullptr);
            Transform* pendulum = body->GetBodyTransform();
            // Sideways offset from the pivot: crossings of the bottom, one each half period.
            // The fixed step the physics manager takes without a time manager.
            const float step = GetTimeManagerPtr() != nullptr ? GetTimeManagerPtr()->GetFixedDeltaTime() : 0.02f;
            std::vector<float> crossings;
            float previous = pendulum->GetPosition().x - DemoLevel::kPendulumPivot.x;
            float lastPeak = 0.0f;
            for (int i = 1; i <= 400; ++i)
            {
                manager->FixedSimulationStep();
                const float offset = pendulum->GetPosition().x - DemoLevel::kPendulumPivot.x;
                // A crossing is a change of sign, with an offset of exactly 0 counted on the
                // negative side. Its time is the end of the step, so it can be late by up to one
                // step.
                if ((offset > 0.0f) != (previous > 0.0f))
                    crossings.push_back(i * step);
                // Two crossings mean the cube is back on its starting side, and the third one
                // closes this window. The maximum is of the signed offset, so it relies on a start
                // at positive x.
                if (crossings.size() == 2)
                    lastPeak = std::max(lastPeak, offset);
                previous = offset;
                // The pivot holds.
                const Vector3f anchor = pendulum->TransformPoint(Vector3f(0, DemoLevel::kPendulumArm, 0));
                // The point one arm above the cube's centre, in the cube's own space, must stay at
                // the pivot through every step; a joint that stretches or lets go stops the test
                // at that step.
                ASSERT_LT(Magnitude(anchor - DemoLevel::kPendulumPivot), 0.05f) << i;
            }
            // The period needs two crossings, but the third is required as well: without it the
            // return swing might be cut short and lastPeak would not yet be its peak.
            ASSERT_GE(crossings.size(), 3u);
            // A period of 2.6 s crosses at about 0.65, 1.95 and 3.25 s, and the first two differ
            // by half a period. Step rounding moves the result by at most 0.04 s, which the limits
            // below leave room for.
            const float period = 2.0f * (crossings[1] - crossings[0]);
            // About 2.6 s with the cube's own inertia (1/6 about its centre) at 45 degrees; a unit
            // tensor would swing in about 3.05 s.
            EXPECT_GT(period, 2.5f);
            EXPECT_LT(period, 2.75f);
            // Back on the starting side, a little lower than it started.
            const float start = DemoLevel::kPendulumArm * std::sin(DemoLevel::kPendulumDegrees * 3.1415927f / 180.0f);
            EXPECT_LT(lastPeak, start);
            EXPECT_GT(lastPeak, 0.8f * start);
        }
    }); });
}

// The ledge collider needs a mesh, so this test passes true for withMeshes, which gives the level
// a shader. The rays run without any simulation step.
TEST(DemoLevelPhysics, TheLedgeMeshColliderAndTheProbeSegmentStandAside)
{
    EXPECT_IN_FORKED_CHILD({ WithDemoLevel([](DemoLevel& level, PhysicsManager& physics) {
        MeshCollider* ledge = nullptr;
        RaycastCollider* probe = nullptr;
        for (const auto& [id, object] : level.GetSceneObjects())
        {
            if (object->GetClassID() == MeshCollider::GetClassIDStatic())
                ledge = static_cast<MeshCollider*>(object);
            if (object->GetClassID() == RaycastCollider::GetClassIDStatic())
                probe = static_cast<RaycastCollider*>(object);
        }
        ASSERT_NE(ledge, nullptr);
        ASSERT_NE(probe, nullptr);
        // Scaled: a private copy of the cube mesh, cooked to its (4, 1, 4) size.
        ASSERT_NE(ledge->GetShape(), nullptr);
        EXPECT_FALSE(ledge->UsesSharedMeshData());
        ASSERT_NE(probe->GetShape(), nullptr);
        // The probe's segment is held as a capsule shape, and its height is the length of the
        // segment.
        EXPECT_FLOAT_EQ(probe->GetShape()->isCapsule()->getHeight(), 2.0f);
        RaycastHit hit;
        // The offset of 1.5 in x and z is chosen to prove the scale: an unscaled unit cube reaches
        // only 0.5 from its centre, the scaled one reaches 2. The second ray, one unit further at
        // 2.5, must miss.
        const Vector3f above = DemoLevel::kLedgePosition + Vector3f(1.5f, 5.0f, 1.5f);
        ASSERT_TRUE(physics.Raycast(Ray(above, Vector3f(0, -1, 0)), 100.0f, hit, 0xffffffffu));
        EXPECT_EQ(hit.collider, ledge);
        EXPECT_NEAR(hit.point.y, 0.5f, 1e-4f);
        // Outside the scaled top there is nothing.
        EXPECT_FALSE(physics.Raycast(Ray(above + Vector3f(1.0f, 0, 0), Vector3f(0, -1, 0)), 100.0f, hit, 0xffffffffu));
    }, true); });
}

TEST(DemoLevelPhysics, TheCartRestsOnItsFourWheels)
{
    EXPECT_IN_FORKED_CHILD({ WithDemoLevel([](DemoLevel& level, PhysicsManager& physics) {
        PhysicsManager* manager = &physics;
        {
            Transform* cart = nullptr;
            std::vector<WheelCollider*> wheels;
            for (const auto& [id, object] : level.GetSceneObjects())
            {
                if (object->GetClassID() == WheelCollider::GetClassIDStatic())
                    wheels.push_back(static_cast<WheelCollider*>(object));
                if (object->GetClassID() == Rigidbody::GetClassIDStatic() &&
                    std::string(static_cast<Rigidbody*>(object)->GetName()) == DemoLevel::kCartName)
                    cart = static_cast<Rigidbody*>(object)->GetBodyTransform();
            }
            ASSERT_NE(cart, nullptr);
            ASSERT_EQ(wheels.size(), 4u);
            // At 0.02 s a step this is 3 s, time for the springs to stop bouncing before the
            // height is read.
            for (int step = 0; step < 150; ++step)
                manager->FixedSimulationStep();
            // 98 N on each spring of 3000: 0.1 + 0.033 of compression, the wheel centres 0.5 -
            // 0.133 above the floor and the box's centre 0.15 above them.
            EXPECT_NEAR(cart->GetPosition().y, 0.517f, 0.03f);
            for (WheelCollider* wheel : wheels)
            {
                WheelHit hit;
                // The right height alone could come from the box resting on something; a ground
                // hit on each wheel, with the floor as its collider, shows that the wheels carry
                // the cart.
                ASSERT_TRUE(wheel->GetGroundHit(hit));
                EXPECT_EQ(std::string(hit.collider->GetName()), DemoLevel::kFloorName);
            }
        }
    }); });
}
