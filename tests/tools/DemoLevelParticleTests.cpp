#include "Runtime/Graphics/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "tools/DataBuilder/BuilderObjectStore.h"
#include "tools/DataBuilder/DemoLevel.h"
#include "tools/DataBuilder/MainDataBuilder.h"
#include "tools/ForkedChild.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

TEST(DemoLevelParticles, SparksPopIntoTheirDeathSubEmitter)
{
    EXPECT_IN_FORKED_CHILD({
        InitializeDataBuilderEngine();
        {
            BuilderObjectStore store;
            DemoLevel level;
            std::string error;
            ASSERT_TRUE(level.Create(store, error)) << error;
            ParticleSystem* sparks = nullptr;
            ParticleSystem* pop = nullptr;
            for (const auto& [id, object] : level.GetSceneObjects())
            {
                if (object->GetClassID() != ParticleSystem::GetClassIDStatic())
                    continue;
                auto* system = static_cast<ParticleSystem*>(object);
                const std::string name = system->GetGameObject()->GetName();
                (name == "Sparks" ? sparks : pop) = system;
            }
            ASSERT_NE(sparks, nullptr);
            ASSERT_NE(pop, nullptr);
            EXPECT_STREQ(pop->GetGameObject()->GetName(), "Sparks Pop");
            EXPECT_EQ(pop->GetGameObject()->QueryComponent<Transform>()->GetParent(),
                      sparks->GetGameObject()->QueryComponent<Transform>());

            Transform& place = *sparks->GetGameObject()->QueryComponent<Transform>();
            EXPECT_LT(Magnitude(place.GetPosition() - Vector3f(4.25f, -1.0f, -1.0f)), 1e-5f);
            const Vector3f forward = RotateVectorByQuaternion(place.GetRotation(), Vector3f(0, 0, 1));
            EXPECT_LT(Magnitude(forward - Vector3f(0, 1, 0)), 1e-5f) << "the cone points up";
            const ParticleSystemSettings& settings = sparks->GetSettings();
            EXPECT_EQ(settings.lengthInSec, 5.0f);
            EXPECT_TRUE(settings.looping && settings.playOnAwake && settings.moveWithTransform);
            EXPECT_EQ(settings.randomSeed, 7u);
            EXPECT_EQ(sparks->GetInitialModule().GetMaxNumParticles(), 100);
            EXPECT_EQ(sparks->GetStartColor(), ColorRGBAf(ColorRGBA32(255, 170, 50, 255)));
            EXPECT_EQ(sparks->GetShapeModule().GetType(), ShapeType::Cone);
            EXPECT_EQ(sparks->GetShapeModule().GetAngle(), 10.0f);
            EXPECT_EQ(sparks->GetEmissionModule().GetEmissionData().rate.GetScalar(), 30.0f);
            EXPECT_TRUE(sparks->GetColorModule().GetEnabled());
            EXPECT_EQ(sparks->GetSubModule().GetSubEmitter(SubEmitterKind::Death), pop);
            EXPECT_FALSE(pop->GetSettings().playOnAwake);
            EXPECT_EQ(pop->GetEmissionModule().GetEmissionData().burstCount, 1);
            EXPECT_EQ(pop->GetEmissionModule().GetEmissionData().burstParticleCount[0], 3);
            EXPECT_EQ(pop->GetShapeModule().GetType(), ShapeType::Sphere);
            // The sparks' renderer draws the pops too: billboards, sort mode 0, one material slot.
            auto* renderer = sparks->GetGameObject()->QueryComponent<ParticleSystemRenderer>();
            ASSERT_NE(renderer, nullptr);
            EXPECT_EQ(renderer->GetRenderMode(), ParticleSystemRenderMode::Billboard);
            EXPECT_EQ(renderer->GetMaxParticleSize(), 0.5f);
            EXPECT_EQ(renderer->GetSortMode(), 0);
            EXPECT_EQ(renderer->GetMaterialCount(), 1);
            EXPECT_EQ(pop->GetGameObject()->QueryComponent<ParticleSystemRenderer>(), nullptr);

            // Two seconds of frames: a second's worth of sparks alive, pops from the first deaths.
            sparks->Play();
            for (int frame = 0; frame < 60; ++frame)
                ParticleSystem::UpdateSystems(ParticleSystem::GetActiveList(), 1.0f / 30.0f, false, nullptr);
            EXPECT_GE(sparks->GetParticleCount(), 25);
            EXPECT_LE(sparks->GetParticleCount(), 35);
            EXPECT_GT(pop->GetParticleCount(), 0);
            EXPECT_TRUE(pop->GetState().isSubEmitter);
        }
        CleanupDataBuilderEngine();
    });
}
