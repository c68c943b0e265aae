#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "tools/DataBuilder/BuilderObjectStore.h"
#include "tools/DataBuilder/DemoLevel.h"
#include "tools/DataBuilder/MainDataBuilder.h"
#include "tools/ForkedChild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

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
    EXPECT_IN_FORKED_CHILD({
        InitializeDataBuilderEngine();
        auto* manager = static_cast<PhysicsManager*>(
            CreateObjectOfClass(PhysicsManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerInContext(kPhysicsManager, manager);
        {
            BuilderObjectStore store;
            DemoLevel level;
            std::string error;
            ASSERT_TRUE(level.Create(store, error)) << error;
            std::vector<Transform*> cubes;
            int boxes = 0;
            for (const auto& [id, object] : level.GetSceneObjects())
            {
                if (object->GetClassID() == BoxCollider::GetClassIDStatic())
                {
                    ++boxes;
                    EXPECT_NE(static_cast<BoxCollider*>(object)->GetShape(), nullptr);
                }
                if (object->GetClassID() == Rigidbody::GetClassIDStatic())
                    cubes.push_back(static_cast<Rigidbody*>(object)->GetBodyTransform());
            }
            EXPECT_EQ(boxes, 4);
            ASSERT_EQ(cubes.size(), 3u);
            for (int step = 0; step < 40; ++step)
                manager->FixedSimulationStep();
            for (int i = 0; i < 3; ++i)
                EXPECT_LT(cubes[i]->GetPosition().y, DemoLevel::kCubePositions[i].y - 0.5f) << i;
            for (int step = 40; step < 300; ++step)
                manager->FixedSimulationStep();
            for (Transform* cube : cubes)
                EXPECT_NEAR(cube->GetPosition().y, 0.5f, 0.02f) << cube->GetPosition().x << " " << cube->GetPosition().y;
            // The tilted cube lies flat: one of its axes is vertical.
            const Quaternionf rotation = cubes[1]->GetRotation();
            float vertical = 0.0f;
            for (const Vector3f& axis : {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)})
                vertical = std::max(vertical, std::fabs(RotateVectorByQuaternion(rotation, axis).y));
            EXPECT_GT(vertical, 0.999f);
        }
        SetManagerInContext(kPhysicsManager, nullptr);
        DestroySingleObject(manager);
        CleanupDataBuilderEngine();
    });
}
